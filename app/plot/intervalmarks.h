#pragma once
// Interval marks of the curve viewers and the edits made between them: the
// mark a right click puts or removes, cutting the marked pairs out of every
// curve, smoothing inside the pairs, and the averages of equally labelled
// pairs. The marks are LABELINTERV objects in a curve's label list (record 0
// is the list's null record); pairs are the marks (1, 2), (3, 4) … in
// position order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DATA;
class DATAFLOAT;
class LABELINTERV;
class LINK;
class PLANSHET;

// A curve that holds its points itself rather than reading a source series.
bool IsOwnCurve(DATAFLOAT& curve);

// The marks of a curve's label list after sorting it, in position order.
std::vector<LABELINTERV*> SortedMarks(DATAFLOAT& curve);

// Removes the first mark of target within 4 points of the axis-frame
// abscissa x (points); false when none lies there.
bool RemoveMarkNear(DATAFLOAT& target, PLANSHET& surface, int x);

// A right click at the axis-frame abscissa x (points) on target: removes the
// first mark within 4 points, else adds a mark numbered by *counter there.
// fallback: the target is the time or depth curve, not a picked curve.
// True when a mark was added.
bool ToggleMark(DATAFLOAT& target, PLANSHET& surface, int x, bool fallback, uint32_t& counter);

// How a mark is drawn: its pen's colour, width and style.
struct MarkPen {
    int32_t colour = 0;
    int32_t width = 1;
    int32_t style = 1;
};
// Appends a mark at position to target's label list, named
// "<target>&интервал<n>" with n taken from counter (then incremented), with
// its pen "<mark>&pencil" drawn as look says. Null when target has no label
// list.
LABELINTERV* AddMark(DATAFLOAT& target, float position, uint32_t& counter, const MarkPen& look);
// Removes every mark of the curve's label list.
void DeleteMarks(DATAFLOAT& curve);

// Cuts each marked pair of axis out of every curve: the elements from the one
// at the first mark to the one at the second go, later elements move back by
// the pair's length, and later pairs are taken at their moved positions. A
// curve is cut only over the part of a pair it holds. Every mark is deleted.
// False (and nothing changed) unless the axis holds an even number of marks,
// at least 2. rows: multi-channel series cut the same way.
bool CutMarkedPairs(DATAFLOAT& axis, const std::vector<DATAFLOAT*>& curves,
                    const std::vector<DATA*>& rows = {});

// The count a text gives the smoothing: a whole number above 0, else none.
std::optional<unsigned> SmoothingCount(const std::string& text);
// A forward moving average of n points over curve inside each pair of marks
// of axis (the element at a pair's second mark kept); only the elements the
// curve holds take part in a mean. False when the marks are not paired.
bool SmoothMarkedPairs(const DATAFLOAT& axis, DATAFLOAT& curve, unsigned n);

// The lines of one curve's averages of equally labelled pairs: one value a
// group, in the order of the groups' first marks; an empty line before a
// value below the one before it. Paired marks are deleted; an unpaired one
// stays out of its group. True when a value was written.
bool AppendMarkAverages(DATAFLOAT& curve, bool threeDecimals, std::string& out);
// The section heading of a curve's averages: "[ГК]", "[Температура]",
// "[ТемператураДавления]", "[Давление]" or "[name]".
std::string AverageHeading(const std::string& baseName);
