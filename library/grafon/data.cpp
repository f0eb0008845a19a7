#include "grafon/data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <typeinfo>
#include <utility>
#include <vector>

#include "grafon/link.h"
#include "grafon/memory.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "grafon/recordsummary.h"
#include "grafon/slang_tables.h"

bool DATA::isAddFunc = true;

namespace {

float ReadFloat(const void* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

uint32_t ReadBits(const void* p) {
    uint32_t b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

void WriteFloat(void* p, float f) {
    std::memcpy(p, &f, sizeof f);
}

// A strict weak ordering of indices: NaN first, then by value.
bool IndexLess(float a, float b) {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a < b;
}

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The extremes of records 1 to count - 1 of single float values (records of
// size bytes from buf, record 0 first) whose value bits are not nullBits,
// compared as a float series compares them: a value is null when it is
// bit-identical to the null value; Compare is 1 or more (the value takes
// the maximum) whenever the bits differ and the value is not below, so 0.0
// after -0.0, a NaN, and every value after a NaN maximum take it, as in the
// rescan through Compare. Records left at 1 when none qualifies; the value
// records only when values is set.
struct FloatExtremeRecords {
    unsigned long minIndex = 1, maxIndex = 1, minValue = 1, maxValue = 1;
};
FloatExtremeRecords ScanFloatRecords(const unsigned char* buf, unsigned long count,
                                     unsigned long size, uint32_t nullBits, bool values,
                                     FloatExtremeRecords out) {
    out.minIndex = out.maxIndex = 1;
    if (values) out.minValue = out.maxValue = 1;
    bool firstValue = true, firstIndex = true;
    float maxValue = 0, minValue = 0, maxIndex = 0, minIndex = 0;
    uint32_t maxBits = 0;
    for (unsigned long i = 1; i < count; ++i) {
        const unsigned char* r = buf + i * size;
        if (ReadBits(r + 4) == nullBits) continue;
        if (values) {
            const float v = ReadFloat(r + 4);
            const uint32_t bits = ReadBits(r + 4);
            if (firstValue) {
                out.minValue = out.maxValue = i;
                minValue = maxValue = v;
                maxBits = bits;
                firstValue = false;
            } else if (bits != maxBits && !(v < maxValue)) {
                out.maxValue = i;
                maxValue = v;
                maxBits = bits;
            } else if (v < minValue) {
                out.minValue = i;
                minValue = v;
            }
        }
        const float x = ReadFloat(r);
        if (std::isnan(x)) continue;
        if (firstIndex) {
            out.minIndex = out.maxIndex = i;
            minIndex = maxIndex = x;
            firstIndex = false;
        } else if (x < minIndex) {
            out.minIndex = i;
            minIndex = x;
        } else if (x > maxIndex) {
            out.maxIndex = i;
            maxIndex = x;
        }
    }
    return out;
}

}  // namespace

thread_local constinit const SeriesHooks::RunScope* grafon::innermostHookScope
    __attribute__((tls_model("initial-exec"))) = nullptr;

float DATA::NoValue() {
    return std::bit_cast<float>(kNoValueBits);
}

DATA::DATA(const std::string& name, unsigned long capacity, OBJ* parent) : OBJ(name, parent) {
    TypeObj(kClassName);
    if (isAddFunc) {
        RegisterDataTable();
        isAddFunc = false;
    }
    LinkCurrent(new LINK("LINK&" + name, nullptr));
    if (capacity) ReallocDataBuffer(capacity);
}

DATA::~DATA() {
    mem_free(buf_);
    delete link_;
    delete pen_;
    delete legend_;
    if (Hooks.Owner[2]) mem_free(reinterpret_cast<void*>(Hooks.Owner[2]));
}

// ---------------------------------------------------------------- records

float DATA::IndexAt(unsigned long i) const {
    if (i < count_) return ReadFloat(Record(i));
    // Past the end: the first four bytes of the null value.
    if (count_ == 0 || ValueSize() < 4) return NoValue();
    return ReadFloat(Record(0) + 4);
}

// IndexAt for the binary searches, inlined into their loops.
auto DATA::Indexer() const {
    const unsigned char* buf = buf_;
    const unsigned long count = count_, size = elementSize_;
    const float past = IndexAt(count_);
    return [=](unsigned long i) { return i < count ? ReadFloat(buf + i * size) : past; };
}

void* DATA::ValueAt(unsigned long i) {
    return i < count_ ? Record(i) + 4 : DATA::NullValue();
}

void* DATA::LastRecordPointer() const {
    return lastPtrRecord_ < count_ ? Record(lastPtrRecord_) + 4 : nullptr;
}

bool DATA::Grow(unsigned long records) {
    if (elementSize_ == 0 || records > std::numeric_limits<unsigned long>::max() / elementSize_)
        return false;
    const unsigned long needed = records * elementSize_;
    if (needed <= capacity_) return true;
    // The growth step as the caller set it, but never less than half the
    // buffer again, so appending stays amortised O(1) with a step of 0.
    unsigned long bytes = needed + growthStep_;
    bytes = std::max(bytes, capacity_ + capacity_ / 2);
    return ReallocDataBuffer(bytes) != nullptr;
}

// New records carry the no-value index and the null value.
void DATA::WriteNewRecords(unsigned long from, unsigned long to) {
    const unsigned long vs = ValueSize();
    for (unsigned long i = from; i < to; ++i) {
        unsigned char* r = Record(i);
        WriteFloat(r, NoValue());
        if (i > 0 && from > 0)
            std::memcpy(r + 4, Record(0) + 4, vs);
        else
            std::memset(r + 4, 0, vs);
    }
}

void* DATA::ReallocDataBuffer(unsigned long bytes) {
    if (bytes == 0) {
        if (count_ > 0) Edited();
        mem_free(buf_);
        buf_ = nullptr;
        capacity_ = 0;
        count_ = 0;
        return nullptr;
    }
    // Growing a buffer whose records fill little of it, only those records
    // are copied: realloc would copy the whole room, bringing every page of
    // it (and of the new one) into memory for bytes nobody reads.
    const unsigned long used = std::min(count_ * elementSize_, capacity_);
    void* grown = nullptr;
    if (buf_ && bytes > capacity_ && used < capacity_ / 2) {
        grown = std::malloc(bytes);
        if (grown) {
            std::memcpy(grown, buf_, used);
            mem_free(buf_);
        }
    } else {
        grown = mem_realloc(buf_, bytes);
    }
    if (!grown) {
        if (ErrorGrafon) ErrorGrafon(1);
        return nullptr;
    }
    buf_ = static_cast<unsigned char*>(grown);
    capacity_ = bytes;
    if (elementSize_ && count_ > bytes / elementSize_) {
        // Records that no longer fit are gone.
        count_ = bytes / elementSize_;
        Edited();
        RescanExtremes(true);
    }
    return buf_;
}

void DATA::SizeOfElement(int size) {
    if (size < 4 || size % 4 != 0 || count_ > 0) return;
    elementSize_ = static_cast<unsigned long>(size);
}

const char* DATA::TypeIndex(const char* text) {
    typeIndex_ = text ? text : "";
    return typeIndex_.c_str();
}

const char* DATA::TypeData(const char* text) {
    typeData_ = text ? text : "";
    return typeData_.c_str();
}

// ---------------------------------------------------------------- hooks and lookups

unsigned long DATA::NumbElements() {
    if (Hooks.NumbElements && !Hooks.Running(SeriesHooks::kNumbElements)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kNumbElements);
        return Hooks.NumbElements(this);
    }
    return count_;
}

void* DATA::MaxValue() {
    if (Hooks.MaxValue && !Hooks.Running(SeriesHooks::kMaxValue)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kMaxValue);
        return Hooks.MaxValue(this);
    }
    return GetData(maxValueRec_, 1);
}

void* DATA::MinValue() {
    if (Hooks.MinValue && !Hooks.Running(SeriesHooks::kMinValue)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kMinValue);
        return Hooks.MinValue(this);
    }
    return GetData(minValueRec_, 1);
}

float* DATA::MaxIndex() {
    if (Hooks.MaxIndex && !Hooks.Running(SeriesHooks::kMaxIndex)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kMaxIndex);
        return Hooks.MaxIndex(this);
    }
    if (maxIndexRec_ < count_) return reinterpret_cast<float*>(Record(maxIndexRec_));
    indexCell_ = IndexAt(maxIndexRec_);
    return &indexCell_;
}

float* DATA::MinIndex() {
    if (Hooks.MinIndex && !Hooks.Running(SeriesHooks::kMinIndex)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kMinIndex);
        return Hooks.MinIndex(this);
    }
    if (minIndexRec_ < count_) return reinterpret_cast<float*>(Record(minIndexRec_));
    indexCell_ = IndexAt(minIndexRec_);
    return &indexCell_;
}

void* DATA::NullValue() {
    if (count_ > 0) return Record(0) + 4;
    // No record 0 yet: answer zero bytes rather than read outside the buffer.
    noRecord_.assign(std::max<unsigned long>(ValueSize(), 4), 0);
    return noRecord_.data();
}

void DATA::NullValue(const void* v) {
    if (elementSize_ < 4) return;
    const unsigned long vs = ValueSize();
    if (count_ == 0) {
        std::vector<unsigned char> copy(vs, 0);
        if (v) std::memcpy(copy.data(), v, vs);
        if (!Grow(1)) return;
        WriteFloat(Record(0), NoValue());
        std::memcpy(Record(0) + 4, copy.data(), vs);
        count_ = 1;
    } else if (v) {
        std::memmove(Record(0) + 4, v, vs);
        Edited();
    } else {
        std::memset(Record(0) + 4, 0, vs);
        Edited();
    }
    lastPtrRecord_ = 0;
}

void* DATA::GetData(unsigned long i, int mode) {
    if (mode != 0 && Hooks.GetData && !Hooks.Running(SeriesHooks::kGetData)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kGetData);
        return Hooks.GetData(this, i);
    }
    return i < count_ ? Record(i) + 4 : NullValue();
}

float DATA::GetIndex(unsigned long i, int mode) {
    if (mode != 0 && Hooks.GetIndex && !Hooks.Running(SeriesHooks::kGetIndex)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kGetIndex);
        return Hooks.GetIndex(this, i);
    }
    return IndexAt(i);
}

void* DATA::GetData(float x, int mode) {
    if (mode != 0 && Hooks.GetDataAt && !Hooks.Running(SeriesHooks::kGetDataAt)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kGetDataAt);
        return Hooks.GetDataAt(this, x);
    }
    if (count_ == 0) return NullValue();
    // A NaN lies outside the data as well.
    // A caller asking for the stored records (mode 0) gets them all the way.
    const int inner = mode == 0 ? 0 : 1;
    if (!(x >= IndexAt(minIndexRec_) && x <= IndexAt(maxIndexRec_))) return GetData(0UL, inner);
    const auto idx = Indexer();
    unsigned long low = 0, high = count_, m = 0;
    while (low < high) {
        m = (low + high) / 2;
        const float a = idx(m);
        if (a <= x && x < idx(m + 1)) break;
        if (a < x)
            low = m + 1;
        else
            high = m;
    }
    return GetData(m, inner);
}

unsigned long DATA::GetIndex(float x, int mode) {
    if (mode == 1 && Hooks.GetIndexOf && !Hooks.Running(SeriesHooks::kGetIndexOf)) {
        SeriesHooks::RunScope g(Hooks, SeriesHooks::kGetIndexOf);
        return Hooks.GetIndexOf(this, x);
    }
    return StoredIndexOf(x, mode);
}

unsigned long DATA::StoredIndexOf(float x, int mode) const {
    const float lo = IndexAt(minIndexRec_);
    const float hi = IndexAt(maxIndexRec_);
    if (count_ < 2 || !(x >= lo && x <= hi)) {
        if (mode == 2) {
            if (count_ >= 2 && x < lo) return 1;
            if (count_ >= 3 && x > hi) return count_ - 2;  // the first record of the last pair
        }
        return 0;
    }
    const auto idx = Indexer();
    unsigned long low = 0, high = count_, m = 0;
    while (low < high) {
        m = (low + high) / 2;
        const float a = idx(m);
        if (a == x) return m;
        if (m + 1 < count_) {
            const float b = idx(m + 1);
            if (b == x) return m + 1;
            if (a < x && x < b) return m;
        }
        if (a < x)
            low = m + 1;
        else
            high = m;
    }
    return m;
}

// ---------------------------------------------------------------- extremes

void DATA::RescanExtremes(bool values) {
    if (values) {
        scannedStamp_ = editStamp_;
        scannedCount_ = count_;
    }
    minIndexRec_ = maxIndexRec_ = 1;
    if (values) minValueRec_ = maxValueRec_ = 1;
    if (PlainFloatValues() && ValueSize() == 4 && count_ > 0) {
        RescanFloatExtremes(values);
        return;
    }
    // Compared against the first record that holds a value (and, for the
    // indices, a number), so a null record 1 or a NaN index never stands as
    // an extreme.
    bool firstValue = true, firstIndex = true;
    for (unsigned long i = 1; i < count_; ++i) {
        void* v = Record(i) + 4;
        if (IsNull(v)) continue;
        if (values) {
            if (firstValue) {
                minValueRec_ = maxValueRec_ = i;
                firstValue = false;
            } else if (Compare(v, ValueAt(maxValueRec_)) >= 1) {
                maxValueRec_ = i;
            } else if (Compare(v, ValueAt(minValueRec_)) < 0) {
                minValueRec_ = i;
            }
        }
        const float x = ReadFloat(Record(i));
        if (std::isnan(x)) continue;
        if (firstIndex) {
            minIndexRec_ = maxIndexRec_ = i;
            firstIndex = false;
        } else if (x < IndexAt(minIndexRec_)) {
            minIndexRec_ = i;
        } else if (x > IndexAt(maxIndexRec_)) {
            maxIndexRec_ = i;
        }
    }
}

void DATA::UpdateExtremes(unsigned long i, const void* v, float x, bool withIndex) {
    if (IsNull(v)) return;
    // An extreme that names a null record (record 1 before any value came)
    // gives way to the first record that holds a value.
    if (IsNull(ValueAt(maxValueRec_))) maxValueRec_ = i;
    if (IsNull(ValueAt(minValueRec_))) minValueRec_ = i;
    if (withIndex && !std::isnan(x) &&
        (IsNull(ValueAt(minIndexRec_)) || std::isnan(IndexAt(minIndexRec_))))
        minIndexRec_ = maxIndexRec_ = i;
    if (withIndex) {
        if (x < IndexAt(minIndexRec_))
            minIndexRec_ = i;
        else if (x > IndexAt(maxIndexRec_))
            maxIndexRec_ = i;
    }
    if (Compare(v, ValueAt(maxValueRec_)) >= 1)
        maxValueRec_ = i;
    else if (Compare(v, ValueAt(minValueRec_)) < 0)
        minValueRec_ = i;
}

// The same rescan for single float values, compared inline as Compare of a
// float series compares them (ScanFloatRecords).
void DATA::RescanFloatExtremes(bool values) {
    const FloatExtremeRecords r =
        ScanFloatRecords(buf_, count_, elementSize_, ReadBits(Record(0) + 4), values,
                         {minIndexRec_, maxIndexRec_, minValueRec_, maxValueRec_});
    minIndexRec_ = r.minIndex;
    maxIndexRec_ = r.maxIndex;
    minValueRec_ = r.minValue;
    maxValueRec_ = r.maxValue;
}

void DATA::Sorting(const char*) {
    if (count_ <= 1 || elementSize_ < 4) return;
    const unsigned long n = count_ - 1;
    // Records already in order (a cut or a shift keeps them so) are left
    // where they are.
    bool inOrder = true;
    for (unsigned long i = 2; i < count_ && inOrder; ++i)
        inOrder = !IndexLess(ReadFloat(Record(i)), ReadFloat(Record(i - 1)));
    if (inOrder) {
        RescanExtremes(true);
        ordered_ = true;
        return;
    }
    std::vector<unsigned long> order(n);
    std::iota(order.begin(), order.end(), 1UL);
    std::stable_sort(order.begin(), order.end(), [this](unsigned long a, unsigned long b) {
        return IndexLess(ReadFloat(Record(a)), ReadFloat(Record(b)));
    });
    Edited();
    std::vector<unsigned char> sorted(n * elementSize_);
    for (unsigned long k = 0; k < n; ++k)
        std::memcpy(sorted.data() + k * elementSize_, Record(order[k]), elementSize_);
    std::memcpy(Record(1), sorted.data(), sorted.size());
    // The value extremes moved with their records.
    RescanExtremes(true);
    ordered_ = true;
}

// ---------------------------------------------------------------- storing

const unsigned char* DATA::Stable(const void* v, std::vector<unsigned char>& keep) const {
    const auto* p = static_cast<const unsigned char*>(v);
    // A value inside the buffer would move when the buffer grows.
    if (buf_ && p >= buf_ && p < buf_ + capacity_) {
        keep.assign(p, p + ValueSize());
        return keep.data();
    }
    return p;
}

unsigned long DATA::SetData(const void* v, unsigned long i) {
    if (elementSize_ < 4 || !v || i == std::numeric_limits<unsigned long>::max()) return 0;
    const unsigned long vs = ValueSize();
    std::vector<unsigned char> keep;
    const unsigned char* value = Stable(v, keep);
    if (i >= count_) {
        if (!Grow(i + 1)) return 0;
        WriteNewRecords(count_, i + 1);
        count_ = i + 1;
    } else {
        Edited();
    }
    const bool extreme = i != 0 && (i == maxValueRec_ || i == minValueRec_);
    const bool changed = extreme && Compare(value, Record(i) + 4) != 0;
    std::memcpy(Record(i) + 4, value, vs);
    if (i == 0) return i;
    if (changed) {
        // The extreme itself changed: it may no longer be one.
        RescanExtremes(true);
        return i;
    }
    UpdateExtremes(i, value, 0, false);
    return i;
}

unsigned long DATA::SetData(const void* v, float x) {
    // Without record 0 there is no null value and nowhere to store.
    if (elementSize_ < 4 || !v || count_ == 0) return 0;
    const unsigned long vs = ValueSize();
    std::vector<unsigned char> keep;
    const unsigned char* value = Stable(v, keep);
    lastNumber_ = 1;
    unsigned long pos = count_;
    bool insert = false;
    if (ordered_ && count_ > 1 && !(x > IndexAt(maxIndexRec_))) {
        if (x < IndexAt(minIndexRec_)) {
            pos = 1;
            insert = true;
        } else {
            const unsigned long i = StoredIndexOf(x, 1);
            if (i >= 1 && IndexAt(i) == x) {
                pos = i;
            } else {
                pos = i + 1;
                insert = pos < count_;
            }
        }
    }
    if (pos == count_ || insert) {
        if (!Grow(count_ + 1)) return 0;
        if (insert) {
            Edited();
            std::memmove(Record(pos + 1), Record(pos), (count_ - pos) * elementSize_);
            for (unsigned long* r : {&maxValueRec_, &minValueRec_, &maxIndexRec_, &minIndexRec_})
                if (*r >= pos && *r < count_) ++*r;
        }
        WriteFloat(Record(pos), x);
        std::memcpy(Record(pos) + 4, value, vs);
        ++count_;
    } else {
        // Same index: overwrite.
        Edited();
        const bool extreme = pos == maxValueRec_ || pos == minValueRec_;
        const bool changed = extreme && Compare(value, Record(pos) + 4) != 0;
        WriteFloat(Record(pos), x);
        std::memcpy(Record(pos) + 4, value, vs);
        if (changed) {
            RescanExtremes(true);
            lastNumber_ = lastPtrRecord_ = pos;
            return pos;
        }
    }
    lastNumber_ = lastPtrRecord_ = pos;
    UpdateExtremes(pos, value, x, true);
    return pos;
}

void DATA::SetIndex(float x, unsigned long i) {
    // Record 0's index is the no-value marker for good.
    if (i == 0 || i >= count_) return;
    Edited();
    const float old = ReadFloat(Record(i));
    WriteFloat(Record(i), x);
    if ((i == minIndexRec_ || i == maxIndexRec_) && !SameBits(old, x)) {
        RescanExtremes(false);
        return;
    }
    if (SameBits(x, IndexAt(count_))) return;  // the no-value index
    if (x < IndexAt(minIndexRec_))
        minIndexRec_ = i;
    else if (x > IndexAt(maxIndexRec_))
        maxIndexRec_ = i;
}

void DATA::DelData(unsigned long a, unsigned long b) {
    if (a > b) std::swap(a, b);
    if (count_ == 0 || b > count_ - 1 || a == 0) return;
    Edited();
    std::memmove(Record(a), Record(b + 1), (count_ - b - 1) * elementSize_);
    count_ -= b - a + 1;
    ReallocDataBuffer(count_ * elementSize_);
    ordered_ = false;
    RescanExtremes(true);
}

void DATA::DelData(float x1, float x2) {
    if (count_ < 2) return;
    if (!(x1 >= IndexAt(minIndexRec_) && x2 <= IndexAt(maxIndexRec_))) return;
    DelData(GetIndex(x1, 1), GetIndex(x2, 1));
}

void DATA::SetDataBuf(void* block, unsigned long n) {
    if (block == buf_) return;
    Edited();
    mem_free(buf_);
    buf_ = static_cast<unsigned char*>(block);
    capacity_ = 0;
    count_ = 0;
    if (!buf_ || elementSize_ == 0 || n == 0) return;
    if (n > std::numeric_limits<unsigned long>::max() / elementSize_) return;
    void* sized = mem_realloc(buf_, n * elementSize_);
    if (!sized) {
        if (ErrorGrafon) ErrorGrafon(1);
        return;
    }
    buf_ = static_cast<unsigned char*>(sized);
    capacity_ = n * elementSize_;
    count_ = n;
}

void DATA::SetDataPointer(const void* src, unsigned long n) {
    if (elementSize_ < 4 || (!src && n)) return;
    if (n >= std::numeric_limits<unsigned long>::max() / elementSize_) return;
    const auto* p = static_cast<const unsigned char*>(src);
    const unsigned long bytes = n * elementSize_;
    // Only records of this series' own buffer, which the resize may move,
    // are copied aside first.
    std::vector<unsigned char> keep;
    if (buf_ && p && p < buf_ + capacity_ && p + bytes > buf_) {
        keep.assign(p, p + bytes);
        p = keep.data();
    }
    const unsigned long old = count_;
    Edited();
    if (!ReallocDataBuffer((n + 1) * elementSize_)) return;
    if (old == 0) WriteNewRecords(0, 1);
    if (bytes) std::memcpy(Record(1), p, bytes);
    count_ = n + 1;
    RescanExtremes(true);
}

bool DATA::TakesSummary(const PreparedSummary& summary) const {
    return PlainFloatValues() && ValueSize() == 4 && typeid(summary) == typeid(PreparedSummary);
}

void* DATA::ReserveRecords(unsigned long n) {
    if (elementSize_ < 4 || n >= std::numeric_limits<unsigned long>::max() / elementSize_)
        return nullptr;
    // The records there go as deleted records go; what is written after
    // record 0 is then appended.
    if (count_ > 1) DelData(1UL, count_ - 1);
    const unsigned long bytes = (n + 1) * elementSize_;
    if (bytes > capacity_ && !ReallocDataBuffer(bytes)) return nullptr;
    if (count_ == 0) {
        WriteNewRecords(0, 1);
        count_ = 1;
    }
    RescanExtremes(true);
    return Record(1);
}

void DATA::SetRecordCount(unsigned long n) {
    if (elementSize_ < 4 || count_ == 0) return;
    const unsigned long room = capacity_ / elementSize_;
    count_ = std::min(n, room - 1) + 1;
    RescanExtremes(true);
}

void DATA::SortingIfChanged() {
    if (ordered_ && ExtremesCurrent()) return;
    Sorting(nullptr);
}

bool DATA::TakeRecords(PreparedRecords&& records) {
    if (elementSize_ < 4 || records.elementSize_ != elementSize_ || !records.block_) return false;
    unsigned char* block = records.block_;
    if (count_ > 0) {
        std::memcpy(block, Record(0), elementSize_);
    } else {
        WriteFloat(block, NoValue());
        std::memset(block + 4, 0, ValueSize());
    }
    Edited();
    mem_free(buf_);
    buf_ = block;
    capacity_ = (records.room_ + 1) * elementSize_;
    count_ = records.count_ + 1;
    const bool sorted = records.sorted_;
    const bool asWritten = records.asWritten_;
    const std::unique_ptr<PreparedSummary> summary = std::move(records.summary_);
    const std::unique_ptr<grafon::RecordSummary> blocks = std::move(records.blocks_);
    records.block_ = nullptr;
    records.room_ = records.count_ = 0;
    records.sorted_ = records.asWritten_ = false;
    // Extremes found where the records were made, against the null value
    // this series has.
    summaryTaken_ = false;
    auto extremes = [&] {
        if (summary && TakesSummary(*summary) && summary->nullValue.size() == ValueSize() &&
            std::memcmp(summary->nullValue.data(), Record(0) + 4, ValueSize()) == 0) {
            minIndexRec_ = summary->minIndexRecord;
            maxIndexRec_ = summary->maxIndexRecord;
            minValueRec_ = summary->minValueRecord;
            maxValueRec_ = summary->maxValueRecord;
            scannedStamp_ = editStamp_;
            scannedCount_ = count_;
            summaryTaken_ = true;
            return;
        }
        RescanExtremes(true);
    };
    // The records stay where they were summarised.
    if (sorted) {
        extremes();
        ordered_ = true;
        if (blocks) TakeBlockSummary(std::move(*blocks));
        return true;
    }
    if (asWritten && !ordered_) {
        extremes();
        if (blocks) TakeBlockSummary(std::move(*blocks));
        return true;
    }
    // A series of record 0 alone is not sorted by Sorting, and keeps its
    // order flag.
    if (count_ <= 1) {
        RescanExtremes(true);
        return true;
    }
    ordered_ = false;
    Sorting(nullptr);
    return true;
}

PreparedRecords::PreparedRecords(unsigned long elementSize)
    : elementSize_(std::max(4UL, (elementSize + 3) / 4 * 4)) {}

PreparedRecords::~PreparedRecords() {
    mem_free(block_);
}

PreparedRecords::PreparedRecords(PreparedRecords&& other) noexcept
    : summary_(std::move(other.summary_)),
      blocks_(std::move(other.blocks_)),
      block_(std::exchange(other.block_, nullptr)),
      elementSize_(other.elementSize_),
      room_(std::exchange(other.room_, 0)),
      count_(std::exchange(other.count_, 0)),
      sorted_(std::exchange(other.sorted_, false)),
      asWritten_(std::exchange(other.asWritten_, false)) {}

PreparedRecords& PreparedRecords::operator=(PreparedRecords&& other) noexcept {
    if (this != &other) {
        mem_free(block_);
        summary_ = std::move(other.summary_);
        blocks_ = std::move(other.blocks_);
        block_ = std::exchange(other.block_, nullptr);
        elementSize_ = other.elementSize_;
        room_ = std::exchange(other.room_, 0);
        count_ = std::exchange(other.count_, 0);
        sorted_ = std::exchange(other.sorted_, false);
        asWritten_ = std::exchange(other.asWritten_, false);
    }
    return *this;
}

void* PreparedRecords::Reserve(unsigned long n) {
    count_ = 0;
    sorted_ = false;
    Forget();
    // Not cleared: a fresh block's pages are first touched by the writer.
    // A block that cannot be had fails as mem_alloc fails, so a conversion
    // ends with an error instead of an empty curve.
    if (n >= std::numeric_limits<unsigned long>::max() / elementSize_ - 1) throw std::bad_alloc();
    void* grown = mem_realloc(block_, (n + 1) * elementSize_);
    if (!grown) throw std::bad_alloc();
    block_ = static_cast<unsigned char*>(grown);
    room_ = n;
    return block_ + elementSize_;
}

void PreparedRecords::SetCount(unsigned long n) {
    if (!block_) return;
    count_ = std::min(n, room_);
    sorted_ = false;
    Forget();
    if (count_ < room_) {
        if (void* kept = mem_realloc(block_, (count_ + 1) * elementSize_)) {
            block_ = static_cast<unsigned char*>(kept);
            room_ = count_;
        }
    }
}

void PreparedRecords::SortByIndex() {
    Forget();
    sorted_ = count_ >= 2;
    if (count_ < 2) return;
    unsigned char* first = block_ + elementSize_;
    const unsigned long size = elementSize_;
    auto index = [&](unsigned long k) { return ReadFloat(first + k * size); };
    bool inOrder = true;
    for (unsigned long k = 1; k < count_ && inOrder; ++k)
        inOrder = !IndexLess(index(k), index(k - 1));
    if (inOrder) return;
    std::vector<unsigned long> order(count_);
    std::iota(order.begin(), order.end(), 0UL);
    std::stable_sort(order.begin(), order.end(), [&](unsigned long a, unsigned long b) {
        return IndexLess(index(a), index(b));
    });
    std::vector<unsigned char> sorted(count_ * size);
    for (unsigned long k = 0; k < count_; ++k)
        std::memcpy(sorted.data() + k * size, first + order[k] * size, size);
    std::memcpy(first, sorted.data(), sorted.size());
}

void PreparedRecords::Forget() {
    summary_.reset();
    blocks_.reset();
}

void PreparedRecords::SummariseFloats() {
    Forget();
    if (!block_ || elementSize_ != 8) return;
    const uint32_t nullBits = DATA::kNoValueBits;
    // Record 0's room is not read: the scan starts at record 1.
    const FloatExtremeRecords r =
        ScanFloatRecords(block_, count_ + 1, elementSize_, nullBits, true, {});
    auto s = std::make_unique<PreparedSummary>();
    s->minIndexRecord = r.minIndex;
    s->maxIndexRecord = r.maxIndex;
    s->minValueRecord = r.minValue;
    s->maxValueRecord = r.maxValue;
    s->nullValue.resize(4);
    std::memcpy(s->nullValue.data(), &nullBits, 4);
    summary_ = std::move(s);
    // Record 0 stands in as a new series' would; the series sums its own
    // record 0's block again when it takes the summary.
    const float none = DATA::NoValue();
    std::memcpy(block_, &none, 4);
    std::memset(block_ + 4, 0, 4);
    blocks_ = std::make_unique<grafon::RecordSummary>();
    blocks_->Bring(reinterpret_cast<const POSITIONPHYS*>(block_), count_ + 1, 0);
}

void DATA::AddDataBuf(const void* src, unsigned long n) {
    if (elementSize_ < 4 || !src || n == 0) return;
    if (n > std::numeric_limits<unsigned long>::max() / elementSize_ - count_) return;
    const auto* p = static_cast<const unsigned char*>(src);
    const unsigned long bytes = n * elementSize_;
    // Records of this series' own buffer would move when it grows.
    std::vector<unsigned char> keep;
    if (buf_ && p < buf_ + capacity_ && p + bytes > buf_) {
        keep.assign(p, p + bytes);
        p = keep.data();
    }
    // Grown as storing one record at a time grows it, so that a series
    // appended piece by piece is not copied whole for every piece.
    if (!Grow(count_ + n)) return;
    const unsigned long from = count_;
    std::memcpy(Record(from), p, bytes);
    count_ += n;
    if (PlainFloatValues() && ValueSize() == 4) {
        // What UpdateExtremes does for each record, with single float values
        // compared inline as Compare of a float series compares them: a
        // reader appending millions of records a piece at a time on the
        // window's thread would spend most of its time in the calls.
        const uint32_t nullBits = ReadBits(Record(0) + 4);
        auto bitsAt = [&](unsigned long k) {
            return k < count_ ? ReadBits(Record(k) + 4) : nullBits;
        };
        for (unsigned long i = std::max(from, 1UL); i < count_; ++i) {
            const float x = ReadFloat(Record(i));
            if (ordered_ && i > 1 && IndexLess(x, ReadFloat(Record(i - 1)))) ordered_ = false;
            const uint32_t bits = ReadBits(Record(i) + 4);
            if (bits == nullBits) continue;
            if (bitsAt(maxValueRec_) == nullBits) maxValueRec_ = i;
            if (bitsAt(minValueRec_) == nullBits) minValueRec_ = i;
            if (!std::isnan(x) &&
                (bitsAt(minIndexRec_) == nullBits || std::isnan(IndexAt(minIndexRec_))))
                minIndexRec_ = maxIndexRec_ = i;
            if (x < IndexAt(minIndexRec_))
                minIndexRec_ = i;
            else if (x > IndexAt(maxIndexRec_))
                maxIndexRec_ = i;
            const float v = std::bit_cast<float>(bits);
            const uint32_t maxBits = bitsAt(maxValueRec_);
            if (bits != maxBits && !(v < std::bit_cast<float>(maxBits)))
                maxValueRec_ = i;
            else if (v < std::bit_cast<float>(bitsAt(minValueRec_)))
                minValueRec_ = i;
        }
        return;
    }
    for (unsigned long i = std::max(from, 1UL); i < count_; ++i) {
        const float x = ReadFloat(Record(i));
        // Appended records out of order end ordered storing.
        if (ordered_ && i > 1 && IndexLess(x, ReadFloat(Record(i - 1)))) ordered_ = false;
        UpdateExtremes(i, Record(i) + 4, x, true);
    }
}

void* DATA::AllocData(unsigned char fill, unsigned long n) {
    if (elementSize_ < 4 || n == 0) return nullptr;
    if (n > std::numeric_limits<unsigned long>::max() / elementSize_ - count_) return nullptr;
    const unsigned long needed = (count_ + n) * elementSize_;
    if (needed > capacity_ && !ReallocDataBuffer(needed + growthStep_)) return nullptr;
    // The caller fills the records through the pointer it gets.
    Edited();
    const unsigned long from = count_;
    WriteNewRecords(from, from + n);
    std::memset(Record(from) + 4, fill, ValueSize());
    count_ += n;
    return Record(from) + 4;
}

int DATA::Compare(const void* a, const void* b) {
    if (!a || !b) return 2;
    if (ValueSize() >= 4) {
        uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y ? 0 : 2;
    }
    return std::memcmp(a, b, ValueSize()) == 0 ? 0 : 2;
}

// ---------------------------------------------------------------- owned objects

void DATA::PencilCurrent(PENCIL* pen) {
    if (pen == pen_) return;
    if (pen && pen->Owner() && pen->Owner() != this) return;  // a pen draws one series
    if (pen_) pen_->Owner(nullptr);
    pen_ = pen;
    if (pen_) pen_->Owner(this);
}

void DATA::LinkCurrent(LINK* list) {
    if (list == link_) return;
    if (list && list->Owner() && list->Owner() != this) return;
    if (link_) link_->Owner(nullptr);
    link_ = list;
    if (link_) link_->Owner(this);
}

void DATA::Legend(OBJ* legend) {
    if (legend == legend_) return;
    if (legend && legend->Owner() && legend->Owner() != this) return;
    if (legend_) legend_->Owner(nullptr);
    legend_ = legend;
    if (legend_) legend_->Owner(this);
}

DATA* new_DATA(const std::string& name, unsigned long capacity, OBJ* parent) {
    return new DATA(name, capacity, parent);
}

void delete_DATA(DATA* series) {
    delete series;
}

DATA* FindSeries(const std::string& name) {
    OBJ* root = GetHeadObj();
    if (!root) return nullptr;
    for (OBJ* o : root->SearchAll(name.c_str(), nullptr, 0))
        if (auto* series = dynamic_cast<DATA*>(o)) return series;
    return nullptr;
}
