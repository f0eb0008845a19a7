#pragma once
// The channel curves of the defectoscope viewer: float curves that hold no
// points and show, element by element, one channel of a multi-channel
// series ("A1" a channel of "БД", "A2", "I1", "H1", "I2", "H2" of "МД").
// Element i of such a curve is element i of its source with the same index;
// its value is channel c of that row. Everything is read from the source at
// every call, so a channel change or an edit of the source shows at the next
// paint.
//
// Each curve keeps its source and its channel in a block of its own (freed
// with the curve): the channel is either a fixed number or the viewer's
// channel box, read through a pointer into the viewer that owns the curve,
// so two windows never show each other's channel, and the answers the hooks
// hand out live in that block, so one curve's call never overwrites
// another's. A curve without a value to give (no source, a channel outside
// the row, an element past the end) answers the no-value marker.

#include <cstdint>

class DATA;
class DATAFLOAT;
class DATAFLOATDIM;

// Installs the hooks on curve; its channel is *channel at every call (the
// owner keeps the int alive while the curve lives).
void InstallChannelCurve(DATAFLOAT* curve, DATAFLOATDIM* source, const int* channel);
// The same with a fixed channel.
void InstallFixedChannelCurve(DATAFLOAT* curve, DATAFLOATDIM* source, int channel);

// Makes copy a channel curve of source showing the channel original shows
// (its box, followed as it changes, or its fixed number). False, and copy
// untouched, when original is no channel curve.
bool CopyChannelCurve(DATAFLOAT* copy, DATA* original, DATAFLOATDIM* source);

// The source of a channel curve; null for any other series.
DATAFLOATDIM* ChannelCurveSource(DATA* curve);
// The channel a channel curve shows now; -1 for any other series.
int ChannelCurveChannel(DATA* curve);
