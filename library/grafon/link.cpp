/*
 * Keeps labels attached to float index values and finds the label that applies at a given value.
 * Slot 0 is a fallback returned when a lookup fails; the records proper start at 1, and their
 * labels belong to the list. Lookups by value halve the range and so need ascending indexes, which
 * appending does not ensure: call Sorting first if records came out of order. The positions of the
 * smallest and largest index are tracked alongside and bound these lookups.
 */
#include "grafon/link.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "grafon/data.h"

bool (*LINK::DrawLabel)(OBJ* label) = nullptr;

namespace {

bool IndexLess(float a, float b) {
    // NaN sorts before the numbers and equal to itself. Plain < would break the strict ordering
    // that stable_sort requires.
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a < b;
}

void Release(OBJ* label) {
    if (!label) return;
    label->Owner(nullptr);
    delete label;
}

}  // namespace

LINK::LINK(const std::string& name, OBJ* parent) : OBJ(name, parent) {
    TypeObj(kClassName);
    // Creates slot 0, so the lookups can return its address without checking for an empty list.
    NullValue(nullptr);
}

LINK::~LINK() {
    // Starts at 1 because the fallback label is not owned here.
    for (size_t i = 1; i < records_.size(); ++i) Release(records_[i].label);
}

float LINK::IndexOf(long record) const {
    // The sign is tested before the cast, as -1 marks a missing extreme and would turn into a huge
    // position.
    if (record < 0 || static_cast<unsigned long>(record) >= records_.size()) return DATA::NoValue();
    return records_[record].index;
}

// The pointer leads into the record itself and holds until the records move. Without a maximum it
// leads to a cell shared with MinIndex, reset on each such call.
float* LINK::MaxIndex() {
    if (max_ >= 0 && static_cast<unsigned long>(max_) < records_.size())
        return &records_[max_].index;
    indexCell_ = DATA::NoValue();
    return &indexCell_;
}

float* LINK::MinIndex() {
    if (min_ >= 0 && static_cast<unsigned long>(min_) < records_.size())
        return &records_[min_].index;
    indexCell_ = DATA::NoValue();
    return &indexCell_;
}

// Takes record i into the extremes. The first one becomes both; later a value must lie strictly
// outside to replace one, so on a tie the earlier record stays.
void LINK::Track(unsigned long i, float v) {
    if (min_ == -1 && max_ == -1) {
        min_ = max_ = static_cast<long>(i);
    } else if (v < IndexOf(min_)) {
        min_ = static_cast<long>(i);
    } else if (v > IndexOf(max_)) {
        max_ = static_cast<long>(i);
    }
}

void LINK::Recompute() {
    // Extremes are stored as positions, so they must be found anew once erasing or sorting has
    // moved the records.
    min_ = max_ = -1;
    for (unsigned long i = 1; i < records_.size(); ++i)
        if (Counts(i)) Track(i, records_[i].index);
}

bool LINK::InLabelledRange(float x) const {
    // A NaN lies outside as well.
    return min_ >= 0 && max_ >= 0 && x >= IndexOf(min_) && x <= IndexOf(max_);
}

void LINK::NullValue(OBJ* label) {
    if (records_.empty())
        records_.push_back({DATA::NoValue(), label});
    else
        records_[0].label = label;
}

unsigned long LINK::SetLabel(OBJ* label, unsigned long i) {
    // Slot 0 is reserved, and for the largest position i + 1 would wrap to 0. Returning 0 tells
    // the caller that nothing was stored.
    if (i == 0 || i == ~0UL) return 0;
    // Setting position 5 in a list of 3 records adds slots 3 to 5, with no index and no label.
    if (i >= records_.size()) records_.resize(i + 1, LinkRecord{DATA::NoValue(), nullptr});
    OBJ*& field = records_[i].label;
    if (field != label) {
        // A replaced label loses its owner but is not deleted, unlike in DelLabel. Setting the
        // same label again changes nothing.
        if (field) field->Owner(nullptr);
        field = label;
        if (label) label->Owner(this);
    }
    return i;
}

unsigned long LINK::SetLabel(OBJ* label, float index) {
    records_.push_back({index, label});
    const unsigned long i = records_.size() - 1;
    if (label) {
        label->Owner(this);
        // Records appended without a label do not widen the range in which lookups succeed.
        Track(i, index);
    }
    return i;
}

void LINK::SetIndex(float index, unsigned long i) {
    if (i == 0 || i >= records_.size()) return;
    records_[i].index = index;
    Track(i, index);
}

float LINK::GetIndex(unsigned long i) const {
    return i < records_.size() ? records_[i].index : DATA::NoValue();
}

OBJ** LINK::GetLabel(unsigned long i) {
    return i < records_.size() ? &records_[i].label : &records_[0].label;
}

// Returns the label of the last record not above x. With indexes 10, 20, 30 in slots 1 to 3, x =
// 25 probes slot 2 and stops, as 20 is below and 30 above. Values outside the labelled range get
// slot 0.
OBJ** LINK::GetLabel(float x) {
    if (!InLabelledRange(x)) return &records_[0].label;
    const unsigned long count = records_.size();
    unsigned long lo = 0, hi = count, k = 0;
    while (hi > lo) {
        k = (lo + hi) / 2;
        const float a = records_[k].index;
        if (a == x) break;
        if (a < x && k + 1 < count && records_[k + 1].index > x) break;
        if (a >= x)
            hi = k;
        else
            lo = k + 1;
    }
    return &records_[k].label;
}

// Searches like GetLabel but returns the position, with 0 for a value outside the range. It also
// checks the following record for an exact match: for 30 in the list 10, 20, 30 the probe at slot
// 2 returns 3.
unsigned long LINK::GetIndex(float x) const {
    const unsigned long count = records_.size();
    if (count <= 1 || !InLabelledRange(x)) return 0;
    unsigned long lo = 0, hi = count, k = 0;
    while (hi > lo) {
        k = (lo + hi) / 2;
        const float a = records_[k].index;
        if (a == x) return k;
        if (k + 1 < count) {
            const float b = records_[k + 1].index;
            if (b == x) return k + 1;
            if (a < x && b > x) return k;
        }
        if (a >= x)
            hi = k;
        else
            lo = k + 1;
    }
    return k;
}

void LINK::DelLabel(unsigned long first, unsigned long last) {
    if (last < first) std::swap(first, last);
    // Refuses the whole request if it touches slot 0 or runs past the end.
    if (first == 0 || last > records_.size() - 1) return;
    for (unsigned long i = first; i <= last; ++i) {
        // Records hold bare pointers, so erasing them would not delete the labels.
        Release(records_[i].label);
        records_[i].label = nullptr;
    }
    records_.erase(records_.begin() + static_cast<long>(first),
                   records_.begin() + static_cast<long>(last) + 1);
    records_.shrink_to_fit();
    Recompute();
}

void LINK::DelLabel(float from, float to) {
    if (!InLabelledRange(from) || !InLabelledRange(to)) return;
    // Each bound maps to the record at or below it: with 10, 20, 30 the range 15 to 25 removes 10
    // and 20.
    DelLabel(GetIndex(from), GetIndex(to));
}

void LINK::Sorting(const char*) {
    if (records_.size() > 2)
        std::stable_sort(
            records_.begin() + 1, records_.end(),
            [](const LinkRecord& a, const LinkRecord& b) { return IndexLess(a.index, b.index); });
    Recompute();
}

bool LINK::Draw() {
    // With no drawing hook installed there is nothing to do, which counts as success.
    if (!DrawLabel) return true;
    // Walk a snapshot, so a label that changes the list while it draws
    // cannot invalidate the walk.
    std::vector<OBJ*> labels;
    for (size_t i = 1; i < records_.size(); ++i)
        if (records_[i].label) labels.push_back(records_[i].label);
    for (OBJ* label : labels) DrawLabel(label);
    return true;
}

int32_t LINK::Compare(const void* a, const void* b) const {
    if (!a || !b) return -1;
    // Identical bits count as equal, so a NaN matches itself. The bytes are copied out because the
    // pointers need not be aligned for a float.
    if (std::memcmp(a, b, 4) == 0) return 0;
    float x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    if (x > y) return 1;
    if (x < y) return -1;
    // Reached by +0 and -0, whose bits differ although the values are equal.
    if (x == y) return 0;
    return -1;  // unordered
}

LINK* new_LINK(const std::string& name, OBJ* parent) {
    return new LINK(name, parent);
}

void delete_LINK(LINK* list) {
    delete list;
}
