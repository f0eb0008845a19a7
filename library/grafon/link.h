#pragma once
// The label list of a series, and a general container of objects keyed by a
// float: records of an index and an object, record 0 the null record
// (no-value index, no object). The list owns its objects: removing a record
// or deleting the list deletes them. Searches assume the list is sorted
// (Sorting after appending).

#include <cstdint>
#include <string>
#include <vector>

#include "grafon/obj.h"

struct LinkRecord {
    float index;
    OBJ* label;
};

class LINK : public OBJ {
public:
    static constexpr const char* kClassName = "LINK";

    LINK(const std::string& name, OBJ* parent);
    ~LINK() override;

    // Draws one label of the list; set by the label classes. Null draws nothing.
    static bool (*DrawLabel)(OBJ* label);

    LinkRecord* GetLabelPointer() { return records_.data(); }
    virtual unsigned long NumbElements() const { return records_.size(); }
    virtual void TypeIndex(const char* text) { typeIndex_ = text ? text : ""; }
    virtual const char* TypeIndex() const { return typeIndex_.c_str(); }

    // Index of the record with the largest (smallest) index among those with
    // a label; while there is none, the no-value index.
    virtual float* MaxIndex();
    virtual float* MinIndex();
    long MaxRecord() const { return max_; }
    long MinRecord() const { return min_; }

    // Removes records first..last (either order) and deletes their labels.
    // Record 0 and ranges ending past the last record are refused.
    virtual void DelLabel(unsigned long first, unsigned long last);
    // Removes the records from GetIndex(from) to GetIndex(to) when both lie
    // within the labelled range.
    virtual void DelLabel(float from, float to);

    // Stores the label in record i (i > 0), adding empty records up to i; the
    // index and the extremes are left alone. A label it replaces is handed
    // back to the caller, undeleted. Returns i, or 0 when refused.
    virtual unsigned long SetLabel(OBJ* label, unsigned long i);
    // Appends {index, label}; returns the new record number.
    virtual unsigned long SetLabel(OBJ* label, float index);
    // The label field of the record at or before x; record 0's outside the
    // labelled range.
    virtual OBJ** GetLabel(float x);
    // The label field of record i; record 0's when i is past the end.
    virtual OBJ** GetLabel(unsigned long i);
    // Index of record i; the no-value index past the end.
    virtual float GetIndex(unsigned long i) const;
    // Number of the record at or before x; 0 when none.
    virtual unsigned long GetIndex(float x) const;
    // Sets the index of record i (i > 0, below the count).
    virtual void SetIndex(float index, unsigned long i);

    virtual void NullValue(OBJ* label);
    virtual OBJ** NullValue() { return &records_[0].label; }

    virtual int32_t SizeOfElement() const { return elementSize_; }
    virtual void SizeOfElement(int32_t size) { elementSize_ = size; }

    // Draws every label in record order; true.
    virtual bool Draw();
    // 0 when the two 4-byte values are equal in bits; else compared as
    // floats: -1 less or unordered, 1 greater, 0 equal (0.0 and -0.0).
    virtual int32_t Compare(const void* a, const void* b) const;

    // Sorts records 1 onward by index (a NaN index first); recomputes the
    // extremes.
    void Sorting(const char*) override;

    // Overloads for plain literals.
    OBJ** GetLabel(int i) { return GetLabel(i < 0 ? ~0UL : static_cast<unsigned long>(i)); }
    OBJ** GetLabel(double x) { return GetLabel(static_cast<float>(x)); }
    float GetIndex(int i) const { return GetIndex(i < 0 ? ~0UL : static_cast<unsigned long>(i)); }
    unsigned long GetIndex(double x) const { return GetIndex(static_cast<float>(x)); }
    void DelLabel(int first, int last) {
        DelLabel(first < 0 ? ~0UL : static_cast<unsigned long>(first),
                 last < 0 ? ~0UL : static_cast<unsigned long>(last));
    }
    void DelLabel(double from, double to) {
        DelLabel(static_cast<float>(from), static_cast<float>(to));
    }

private:
    bool Counts(unsigned long i) const { return records_[i].label != nullptr; }
    void Track(unsigned long i, float v);
    void Recompute();
    float IndexOf(long record) const;
    bool InLabelledRange(float x) const;

    long max_ = -1;
    long min_ = -1;
    int32_t elementSize_ = sizeof(LinkRecord);
    std::string typeIndex_;
    std::vector<LinkRecord> records_;
    float indexCell_ = 0;
};

LINK* new_LINK(const std::string& name, OBJ* parent);
void delete_LINK(LINK* list);
