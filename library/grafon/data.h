#pragma once
// The base of every data series: contiguous records of a float index and a
// fixed-size value, record 0 holding the null value that lookups answer when
// there is nothing to answer with. A series appends until it is sorted and
// keeps index order after that; it finds records by binary search, keeps
// the record numbers of its extreme values and indices, owns its pen and
// its label list, and lets an owner supply its contents through nine hooks.
//
// Record numbers are unsigned long, indices float: write 2UL or 2.0f (the
// int and double overloads below forward so that plain literals work too).
// A subclass that overrides one overload adds `using DATA::GetData;` (and
// the like) to keep the others visible.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grafon/obj.h"

class DATA;
class LINK;
class PENCIL;
class PLANSHET;
struct POSITIONPHYS;
namespace grafon {
class RecordSummary;
}

// The part of a series through which an owner supplies its contents. A
// hook replaces its built-in operation while it is set, it is not running
// already and the call's mode allows it: a hook calling the same operation
// on the same series gets the stored records. What runs is kept per thread,
// so a series the window draws while a worker reads it goes through its
// hooks on both.
struct SeriesHooks {
    enum Slot {
        kNumbElements,
        kMinValue,
        kMaxValue,
        kMinIndex,
        kMaxIndex,
        kGetDataAt,
        kGetData,
        kGetIndexOf,
        kGetIndex,
    };
    // Whether this thread runs the hook of that slot of this series now.
    bool Running(Slot slot) const;
    // Marks the hook of a slot as running on this thread for its lifetime.
    // The scopes of a thread form a chain on its stack, innermost first,
    // headed by a pointer of the thread's own: entering and leaving a hook
    // costs two stores and no allocation, and a thread that runs no hook
    // answers Running with one load.
    class RunScope {
      public:
        RunScope(const SeriesHooks& hooks, Slot slot) noexcept;
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

      private:
        friend struct SeriesHooks;
        // The series' hooks and the slot as one address inside the hooks
        // (a slot number is smaller than the hooks' size).
        static const char* Key(const SeriesHooks& hooks, Slot slot) {
            return reinterpret_cast<const char*>(&hooks) + slot;
        }
        const char* key_;
        const RunScope* outer_;
    };
    // Free for the owner. The third, when set, is a mem_alloc block that the
    // series frees with itself.
    uintptr_t Owner[3] = {};
    unsigned long (*NumbElements)(DATA*) = nullptr;       // always
    void* (*MinValue)(DATA*) = nullptr;                   // always
    void* (*MaxValue)(DATA*) = nullptr;                   // always
    float* (*MinIndex)(DATA*) = nullptr;                  // always
    float* (*MaxIndex)(DATA*) = nullptr;                  // always
    void* (*GetDataAt)(DATA*, float) = nullptr;           // GetData(float x, mode != 0)
    void* (*GetData)(DATA*, unsigned long) = nullptr;     // GetData(record, mode != 0)
    unsigned long (*GetIndexOf)(DATA*, float) = nullptr;  // GetIndex(float x, mode 1)
    float (*GetIndex)(DATA*, unsigned long) = nullptr;    // GetIndex(record, mode != 0)
    // Optional, for an owner that sets GetIndex and GetData on a series of
    // float values: records first .. first + n - 1 as index and value pairs,
    // exactly what the two hooks give record by record, in one call. The
    // drawing reads a long strip through it instead of two calls a record.
    void (*ReadPoints)(DATA*, unsigned long first, unsigned long n, POSITIONPHYS* out) = nullptr;
    // Optional beside ReadPoints: a key of what the hooks give now, which
    // changes whenever that may change (another source, another channel, an
    // edit or an append); 0 when it cannot be told. With it a float curve
    // keeps points made ahead (DATAFLOAT::KeepPoints) while the key holds.
    uint64_t (*PointsKey)(DATA*) = nullptr;
};

namespace grafon {
// The innermost hook scope of this thread, null while it runs none. A
// plain pointer, zero before the thread's first use and never destroyed,
// in the initial-exec model: read and written inline as one access to the
// thread's block, with no initialisation check and no call.
extern thread_local constinit const SeriesHooks::RunScope* innermostHookScope
    __attribute__((tls_model("initial-exec")));
}  // namespace grafon

static_assert(sizeof(SeriesHooks) > SeriesHooks::kGetIndex);

inline bool SeriesHooks::Running(Slot slot) const {
    const char* key = RunScope::Key(*this, slot);
    for (const RunScope* s = grafon::innermostHookScope; s; s = s->outer_)
        if (s->key_ == key) return true;
    return false;
}

inline SeriesHooks::RunScope::RunScope(const SeriesHooks& hooks, Slot slot) noexcept
    : key_(Key(hooks, slot)), outer_(grafon::innermostHookScope) {
    grafon::innermostHookScope = this;
}

inline SeriesHooks::RunScope::~RunScope() {
    grafon::innermostHookScope = outer_;
}

// What a series keeps about its records besides the records themselves
// (which records hold the extreme indices and values), found where the
// records were made, so that the series taking them need not pass over
// them again. It holds for the records in the order they were summarised,
// against the null value it names (records of that value are left out, as
// the series leaves them out); a series of another null value finds its
// extremes itself. A series class that keeps more about its records
// derives its own.
struct PreparedSummary {
    virtual ~PreparedSummary() = default;
    unsigned long minIndexRecord = 1;
    unsigned long maxIndexRecord = 1;
    unsigned long minValueRecord = 1;
    unsigned long maxValueRecord = 1;
    std::vector<unsigned char> nullValue;
};

// Records of a series made ready away from it, on a thread of their own
// while the series' thread goes on, then handed to the series whole by
// DATA::TakeRecords: the series' thread neither builds nor copies them.
// The block keeps room for record 0, which the series fills in when it
// takes the block. Not shared between threads: made on one, moved to another.
class PreparedRecords {
  public:
    explicit PreparedRecords(unsigned long elementSize = 8);
    ~PreparedRecords();
    PreparedRecords(PreparedRecords&& other) noexcept;
    PreparedRecords& operator=(PreparedRecords&& other) noexcept;
    PreparedRecords(const PreparedRecords&) = delete;
    PreparedRecords& operator=(const PreparedRecords&) = delete;

    // Room for n records (those written before are dropped); where record
    // 1 goes. Throws std::bad_alloc when the memory is not there.
    void* Reserve(unsigned long n);
    // Keeps the first n records written (at most the room) and gives the
    // room beyond them back.
    void SetCount(unsigned long n);
    unsigned long Count() const { return count_; }
    unsigned long ElementSize() const { return elementSize_; }
    // Puts the records in index order as a series' Sorting does (stable,
    // a NaN index first), so that the series finds them in order.
    void SortByIndex();
    // Asks a series that is not kept in index order to take the records in
    // the order they were written, as storing them one after another in
    // such a series leaves them; a series kept in order still sorts them.
    void KeepWrittenOrder() { asWritten_ = true; }

    // Finds the extremes a float curve (single float values, null value the
    // no-value float) keeps, as its rescan would find them, and the
    // extremes by blocks its drawing reads, so that the curve taking the
    // records neither scans them nor summarises them on its own thread;
    // after the records are written and sorted (writing or sorting again
    // forgets it).
    void SummariseFloats();
    // Keeps a summary a series class found for these records (null forgets
    // it); the series taking the records takes it as its own.
    void Summarise(std::unique_ptr<PreparedSummary> summary) { summary_ = std::move(summary); }
    const PreparedSummary* Summary() const { return summary_.get(); }
    // The records, record 1 first (null when there is no room).
    const unsigned char* Records() const { return block_ ? block_ + elementSize_ : nullptr; }

  private:
    friend class DATA;
    void Forget();
    std::unique_ptr<PreparedSummary> summary_;
    std::unique_ptr<grafon::RecordSummary> blocks_;
    unsigned char* block_ = nullptr;
    unsigned long elementSize_;
    unsigned long room_ = 0;
    unsigned long count_ = 0;
    bool sorted_ = false;
    bool asWritten_ = false;
};

class DATA : public OBJ {
  public:
    static constexpr const char* kClassName = "DATA";
    // Bits of the index of record 0 (2^32): the no-value marker.
    static constexpr uint32_t kNoValueBits = 0x4F800000u;
    static float NoValue();

    // Capacity in bytes. The first series of the process registers the
    // series functions with the interpreter and installs its error routine.
    DATA(const std::string& name, unsigned long capacity, OBJ* parent);
    ~DATA() override;

    static bool isAddFunc;

    long double GetStartIndex() const { return startIndex_; }
    void SetStartIndex(long double v) { startIndex_ = v; }

    // Takes block (from mem_alloc) as the record buffer holding n records,
    // record 0 included; the extremes are not recomputed.
    virtual void SetDataBuf(void* block, unsigned long n);
    // Appends n records copied from src (which may lie in this series' own
    // buffer). The buffer grows as SetData grows it, by the growth step and
    // at least half again, so appending piece by piece stays linear.
    virtual void AddDataBuf(const void* src, unsigned long n);
    // The record buffer. A caller that writes records through it ends with
    // an edit of the series (Sorting, DelData) or calls Edited, so that what
    // is kept about the records is taken anew.
    void* GetDataPointer() const { return buf_; }
    // Replaces the data records by n records copied from src, after record 0.
    virtual void SetDataPointer(const void* src, unsigned long n);
    // For a caller that writes the records in place instead of building
    // them elsewhere first: deletes the data records (as DelData does),
    // makes room for n after record 0 (created when missing) and returns
    // where record 1 goes; null when the buffer cannot grow. SetRecordCount
    // then keeps what was written, as records appended.
    void* ReserveRecords(unsigned long n);
    // Keeps the first n data records after record 0, written in the room
    // ReserveRecords made (n beyond that room keeps what fits), and
    // recomputes the extremes. The order flag is left as it was.
    void SetRecordCount(unsigned long n);
    // Replaces the data records by those made ready elsewhere, taking their
    // block as its own buffer without a copy, and sorts them (unless they
    // were prepared to be kept as written and this series is not kept in
    // order: then their order and the order flag stay); record 0 stays
    // (created when missing). The extremes come from the records' summary
    // when they have one for this series' null value and need no sorting,
    // without a pass over them. False, with nothing changed, when the
    // records are of another size or there are none to take.
    virtual bool TakeRecords(PreparedRecords&& records);

    virtual unsigned long NumbElements();

    const char* TypeIndex(const char* text);
    const char* TypeIndex() const { return typeIndex_.c_str(); }
    const char* TypeData(const char* text);
    const char* TypeData() const { return typeData_.c_str(); }

    virtual float* MaxIndex();
    virtual float* MinIndex();

    // Deletes records a to b (either order). Record 0 and ranges ending past
    // the last record are refused. The series becomes unordered.
    virtual void DelData(unsigned long a, unsigned long b);
    // Deletes the records from GetIndex(x1, 1) to GetIndex(x2, 1) when x1 is
    // at least the smallest index and x2 at most the largest.
    virtual void DelData(float x1, float x2);

    // Writes the value of record i, adding records up to i (with the no-value
    // index and the null value) when needed; the index is left to SetIndex.
    virtual unsigned long SetData(const void* v, unsigned long i);
    // Stores v at index x: appended while unordered, in index order (a record
    // with the same index overwritten) once sorted. Returns the record number.
    virtual unsigned long SetData(const void* v, float x);
    // The value of the last record whose index is at most x; the null value
    // outside the data.
    virtual void* GetData(float x, int mode);
    // The value of record i; the null value past the end.
    virtual void* GetData(unsigned long i, int mode);
    // The index of record i; past the end, the first four bytes of the null
    // value read as a float.
    virtual float GetIndex(unsigned long i, int mode);
    // The record number for x (mode 2 clamps to the first or last pair).
    virtual unsigned long GetIndex(float x, int mode);
    virtual void SetIndex(float x, unsigned long i);

    // Creates record 0 with value v in an empty series, else replaces its value.
    virtual void NullValue(const void* v);
    virtual void* NullValue();

    // Interpreter getters: a float series pushes its answers; a plain series
    // pushes nothing.
    virtual void GetSlang(float) {}
    virtual void GetMinValueSlang() {}
    virtual void GetMaxValueSlang() {}
    virtual void GetMinIndexSlang() {}
    virtual void GetMaxIndexSlang() {}
    virtual void GetVISlang(unsigned long) {}

    virtual void* MaxValue();
    virtual void* MinValue();

    unsigned long SizeOfElement() const { return elementSize_; }
    // Bytes per record, the 4-byte index included: a multiple of 4, at least
    // 4, set before record 0 exists; other requests change nothing.
    virtual void SizeOfElement(int size);
    unsigned long GrowthStep() const { return growthStep_; }
    void GrowthStep(unsigned long bytes) { growthStep_ = bytes; }
    unsigned long Capacity() const { return capacity_; }

    virtual unsigned char Draw(unsigned long, char) { return 0; }

    // The series owns its pen. Attaching another pen hands the old one back
    // to its creator (it stays under the root, undeleted); a pen that is
    // already another object's is refused.
    virtual void PencilCurrent(PENCIL* pen);
    virtual PENCIL* PencilCurrent() { return pen_; }
    virtual void PlanshetCurrent(PLANSHET* surface) { planshet_ = surface; }
    virtual PLANSHET* PlanshetCurrent() { return planshet_; }

    // 0 when the first four bytes of both values are equal, else 2.
    // Subclasses order their values: 1 greater, -1 less.
    virtual int Compare(const void* a, const void* b);

    // The series owns its label list; replacing it hands the old one back.
    virtual void LinkCurrent(LINK* list);
    virtual LINK* LinkCurrent() { return link_; }

    // Resizes the record buffer to exactly bytes (records that no longer fit
    // are dropped). On failure calls ErrorGrafon(1) when set and returns null,
    // leaving the buffer as it was.
    virtual void* ReallocDataBuffer(unsigned long bytes);
    virtual void MaxMinTune() {}

    virtual float Point2PhysA(int, PLANSHET*, char) { return 0; }
    virtual float Point2PhysO(int, PLANSHET*, char) { return 0; }
    virtual int Phys2PointA(float, PLANSHET*, char) { return 0; }
    virtual int Phys2PointO(float, PLANSHET*, char) { return 0; }

    // Adds n records (no-value index, null value), sets the value bytes of
    // the first to fill and returns a pointer to that value; null when n is
    // 0 or the buffer could not grow.
    virtual void* AllocData(unsigned char fill, unsigned long n);

    // Sorts records 1 onward by index (a NaN index sorts first), recomputes
    // the index extremes and switches to ordered storing.
    void Sorting(const char*) override;
    // Sorts as Sorting does unless the records are in order and no record
    // changed since the extremes were last found: a series just filled and
    // sorted is not walked again. A caller that wrote records in place
    // without marking an edit calls Sorting instead.
    void SortingIfChanged();

    // Overloads for plain literals.
    void* GetData(int i, int mode) { return GetData(RecordOf(i), mode); }
    void* GetData(double x, int mode) { return GetData(static_cast<float>(x), mode); }
    float GetIndex(int i, int mode) { return GetIndex(RecordOf(i), mode); }
    unsigned long GetIndex(double x, int mode) { return GetIndex(static_cast<float>(x), mode); }
    unsigned long SetData(const void* v, int i) { return SetData(v, RecordOf(i)); }
    unsigned long SetData(const void* v, double x) { return SetData(v, static_cast<float>(x)); }
    void DelData(int a, int b) { DelData(RecordOf(a), RecordOf(b)); }
    void DelData(double x1, double x2) { DelData(static_cast<float>(x1), static_cast<float>(x2)); }
    void SetIndex(double x, unsigned long i) { SetIndex(static_cast<float>(x), i); }
    void SetIndex(double x, int i) { SetIndex(static_cast<float>(x), RecordOf(i)); }
    void SetIndex(float x, int i) { SetIndex(x, RecordOf(i)); }

    // Changes with every edit of the records other than appending records
    // at the end, so that what is kept about the records (a summary of
    // their values) is extended while only appends came and taken anew
    // after anything else.
    uint64_t EditStamp() const { return editStamp_; }
    void Edited() { ++editStamp_; }

    unsigned long LastRecord() const { return lastNumber_; }
    // The value last written by SetData(value, index) or NullValue(value).
    void* LastRecordPointer() const;
    bool Ordered() const { return ordered_; }
    // Whether the last TakeRecords took its extremes from the records'
    // summary (no sorting, no pass over them).
    bool SummaryTaken() const { return summaryTaken_; }
    unsigned long MaxValueRecord() const { return maxValueRec_; }
    unsigned long MinValueRecord() const { return minValueRec_; }
    unsigned long MaxIndexRecord() const { return maxIndexRec_; }
    unsigned long MinIndexRecord() const { return minIndexRec_; }
    int32_t* DrawOffsets() { return offsets_; }

    // The series' legend (a float curve's), deleted with the series.
    OBJ* Legend() const { return legend_; }
    void Legend(OBJ* legend);

    SeriesHooks Hooks;
    // Names of script functions run on storing and on reading (a float
    // series uses them); empty means none.
    std::string SetHookName;
    std::string GetHookName;

  protected:
    unsigned long ValueSize() const { return elementSize_ > 4 ? elementSize_ - 4 : 0; }
    unsigned char* Record(unsigned long i) const { return buf_ + i * elementSize_; }
    // Stored index of record i; past the end as GetIndex(i, 0) answers.
    float IndexAt(unsigned long i) const;
    // Stored value of record i; past the end the null value.
    void* ValueAt(unsigned long i);
    bool IsNull(const void* v) { return Compare(v, NullValue()) == 0; }
    // Full rescan of the extremes over the records whose value is not null:
    // the indices, and the values too when asked.
    void RescanExtremes(bool values);
    // True when the values are single floats that Compare orders as floats
    // (bit-identical values equal), so a rescan may compare them inline.
    virtual bool PlainFloatValues() const { return false; }
    // Whether a summary found where records were made (TakeRecords) says
    // what this series would find about them: a plain summary for single
    // float values; a series class that keeps more says so for its own.
    virtual bool TakesSummary(const PreparedSummary& summary) const;
    // Offered, by TakeRecords, the extremes by blocks found where the
    // records were made, of the records where they now lie but record 0
    // (which was not the series' then): a series that draws from such a
    // summary keeps it; others drop it.
    virtual void TakeBlockSummary(grafon::RecordSummary&&) {}

    void RescanFloatExtremes(bool values);
    // True when no record changed since the last full rescan of the
    // extremes, so that another would find the same (plain float values
    // only: a subclass may name its own extremes).
    bool ExtremesCurrent() const {
        return PlainFloatValues() && scannedStamp_ == editStamp_ && scannedCount_ == count_;
    }
    // Names the records of the largest and smallest value, for a subclass
    // whose values Compare does not order (a multi-channel row).
    void ValueRecords(unsigned long maxRecord, unsigned long minRecord) {
        maxValueRec_ = maxRecord;
        minValueRec_ = minRecord;
    }
    // Record numbers outside the data for negative literals.
    static unsigned long RecordOf(int i) { return i < 0 ? ~0UL : static_cast<unsigned long>(i); }

  private:
    auto Indexer() const;
    bool Grow(unsigned long records);
    const unsigned char* Stable(const void* v, std::vector<unsigned char>& keep) const;
    void WriteNewRecords(unsigned long from, unsigned long to);
    unsigned long StoredIndexOf(float x, int mode) const;
    void UpdateExtremes(unsigned long i, const void* v, float x, bool withIndex);

    bool summaryTaken_ = false;
    uint64_t editStamp_ = 0;
    // The edit stamp and record count of the last full rescan.
    uint64_t scannedStamp_ = ~uint64_t(0);
    unsigned long scannedCount_ = 0;
    unsigned long lastPtrRecord_ = ~0UL;
    unsigned long lastNumber_ = 0;
    long double startIndex_ = 0;
    unsigned long count_ = 0;
    unsigned long maxValueRec_ = 1;
    unsigned long minValueRec_ = 1;
    unsigned long maxIndexRec_ = 1;
    unsigned long minIndexRec_ = 1;
    unsigned long elementSize_ = 0;
    unsigned long capacity_ = 0;
    unsigned long growthStep_ = 0;
    std::string typeIndex_;
    std::string typeData_;
    unsigned char* buf_ = nullptr;
    PENCIL* pen_ = nullptr;
    PLANSHET* planshet_ = nullptr;
    int32_t offsets_[3] = {};
    LINK* link_ = nullptr;
    OBJ* legend_ = nullptr;
    bool ordered_ = false;
    // Answered by lookups on a series that has no record 0 yet.
    std::vector<unsigned char> noRecord_;
    float indexCell_ = 0;
};

DATA* new_DATA(const std::string& name, unsigned long capacity, OBJ* parent);
void delete_DATA(DATA* series);

// The series of that exact name under the root (of any series class), or null.
DATA* FindSeries(const std::string& name);
