#pragma once
// A viewer's curves filled from a walk's arrays in three steps, so that the
// window's thread neither builds nor copies a record: which of the named
// curves the viewer has (on the window's thread), their records made ready
// (on the thread the walk ran on), and the records taken whole by the
// curves (on the window's thread again).

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "grafon/data.h"
#include "records/curvefill.h"

class DATAFLOAT;
class RecordViewerWindow;

class ViewerFills {
  public:
    // On the window's thread: the viewer's curves of these names.
    void Find(const RecordViewerWindow& viewer, std::initializer_list<const char*> names);
    // Whether the viewer has the curve (Find asked for it and found it).
    bool Has(const char* name) const { return Curve(name) != nullptr; }

    // Anywhere: the records {minutes[k], values[k]} of the named curve, its
    // NaN values left out; nothing when the viewer lacks the curve or the
    // values do not cover every time (a missing table leaves them empty).
    template <typename Values>
    void Prepare(const char* name, std::span<const float> minutes, const Values& values) {
        if (values.size() != minutes.size()) return;
        PrepareWith(name, minutes, [&](size_t k) { return values[k]; });
    }
    template <typename ValueOf>
    void PrepareWith(const char* name, std::span<const float> minutes, ValueOf value) {
        if (Entry* e = EntryOf(name); e && e->curve) {
            e->records = PrepareCurve(minutes, value);
            e->prepared = true;
        }
    }

    // On the window's thread: each curve that got records takes them, in
    // the order Find named them.
    void Take();

  private:
    struct Entry {
        std::string name;
        DATAFLOAT* curve = nullptr;
        PreparedRecords records;
        bool prepared = false;
    };
    Entry* EntryOf(const char* name);
    DATAFLOAT* Curve(const char* name) const;

    std::vector<Entry> entries_;
};
