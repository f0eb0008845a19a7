#pragma once
// The column view of a coil series: a float curve that stores nothing and
// shows, over time, one channel of every row of a multi-channel series.
// Its hooks reach the source through the curve's owner words; the channel
// and the value cells the hooks hand out live in the curve's own block, so
// two windows never share a channel or overwrite each other's answers.

#include <cstddef>
#include <cstdint>
#include <vector>

class DATA;
class DATAFLOAT;
class DATAFLOATDIM;
struct POSITIONPHYS;

// The unset value of a channel.
inline constexpr uint32_t kUnsetWord = 0xFFFFFFFFu;

// Installs the nine hooks on view, with source as the coil series and
// channel 0, and the strip reader that draws it straight from the source's
// rows.
void InstallCoilColumn(DATA* view, DATAFLOATDIM* source);
// The coil series a column view shows, null for a curve that is no column
// view.
DATAFLOATDIM* CoilColumnSource(DATA* view);
// The channel a column view shows; 0 for a curve without the hooks.
int CoilColumnChannel(DATA* view);
void SetCoilColumnChannel(DATA* view, int channel);

// Adds to points what a column view of channel shows for rows appended to
// a coil series in this order (records of rowBytes bytes, as the series
// stores them), where the rows were made, away from the window's thread.
// points starts with one point for record 0, which the view fills itself.
// Nothing is added when the rows hold no such channel.
void AppendCoilColumnPoints(const unsigned char* rows, size_t bytes, unsigned long rowBytes,
                            int channel, std::vector<POSITIONPHYS>& points);
// Keeps points of AppendCoilColumnPoints with the view, which draws them instead
// of reading every row of its strip into a buffer of its own, while its
// source's rows and its channel stay as they were. False, and nothing kept,
// when the view reads its rows otherwise, shows another channel or has
// another count of records.
bool KeepCoilColumnPoints(DATAFLOAT* view, int channel, std::vector<POSITIONPHYS>&& points);

// The accessors, answering by value. Extremes of a column without set
// values are -3.4e38 (maximum) and +3.4e38 (minimum); every other answer
// without a value is the unset word (as float bits for indices and values).
unsigned long ChannelNumbElements(DATA* view);
float ChannelMinValue(DATA* view);
float ChannelMaxValue(DATA* view);
float ChannelMinIndex(DATA* view);
float ChannelMaxIndex(DATA* view);
uint32_t ChannelGetDataAt(DATA* view, float x);  // the value's bits
uint32_t ChannelGetData(DATA* view, unsigned long i);
unsigned long ChannelGetIndexOf(DATA* view, float x);
float ChannelGetIndex(DATA* view, unsigned long i);
