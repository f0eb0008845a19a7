#pragma once
// Linking a survey recorded against time to depth: a depth table (depth in
// metres against time in minutes) turns each sample's time into the depth
// the tool stood at, inside the interval the user marked on the time series.

#include <cstdint>
#include <functional>
#include <optional>

class DATA;
class DATAFLOAT;
class SurveyWindowParts;

struct DepthInterval {
    float lo = 0;
    float hi = 0;
};

// The interval of the time series to link: the last complete pair of
// interval labels (after sorting its label list); without such a pair the
// whole series. Always limited to the series' own index range. Nothing when
// the series holds no record.
std::optional<DepthInterval> LinkInterval(DATA* timeSeries);

// Re-indexes one series from time to depth: records before the depth table
// or the interval are removed, records after either are removed, every
// other record's index becomes the depth at its time (interpolated in the
// table; a record whose time falls in a gap of the table is removed). The
// series is then sorted by depth, keeping the order of equal depths, and of
// each run of equal depths only the first record stays. Record 0 is never
// touched. walked(n) reports n more records done.
void LinkSeriesToDepth(DATA* series, DATAFLOAT& depth, DepthInterval interval,
                       const std::function<void(unsigned long)>& walked = {});

// Removes every record whose index equals that of the record before it (the
// series sorted), so the first of each run stays.
void DropRepeatedIndexes(DATA* series);

// "Г" of a survey window: a depth table through the record dialog, then the
// plot's indices aligned to it.
void AddSurveyDepth(SurveyWindowParts& window);
// "ПГ" of a survey window: every curve of the plot re-indexed from time to
// depth inside the interval marked on the time series, the depth table and
// the interval labels gone, the plot fitted and the time rows out of the
// value list; nothing is linked without a depth table or a time series. The
// window stays disabled while its curves are rewritten.
void LinkSurveyToDepth(SurveyWindowParts& window);
