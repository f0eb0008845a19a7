#include "grafon/datafloatdim.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <optional>

#include "grafon/datafloat.h"
#include "grafon/legendfltdim.h"
#include "grafon/memory.h"
#include "grafon/pencil.h"
#include "grafon/slang.h"
#include "grafon/slang_rows.h"

bool DATAFLOATDIM::isAddFunc = true;

namespace {

uint32_t Word(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

float Float(const unsigned char* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// The order the base sorts indices by: NaN first, then by value.
bool IndexLess(float a, float b) {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a < b;
}

// The companion series are float curves of one value per record, in step
// with the rows; the no-value float is their null value.
std::unique_ptr<DATA> NewCompanion(const std::string& name, OBJ* owner) {
    auto series = std::make_unique<DATAFLOAT>(name, 0, nullptr);
    series->Owner(owner);
    return series;
}

}  // namespace

// Marks a base operation that moves or drops rows itself, so the buffer
// resizes it makes do not trim the looks and companions behind its back.
class DATAFLOATDIM::BaseCall {
  public:
    explicit BaseCall(DATAFLOATDIM& s) : flag_(s.inBase_), saved_(s.inBase_) { flag_ = true; }
    ~BaseCall() { flag_ = saved_; }
    BaseCall(const BaseCall&) = delete;
    BaseCall& operator=(const BaseCall&) = delete;

  private:
    bool& flag_;
    bool saved_;
};

DATAFLOATDIM::DATAFLOATDIM(const std::string& name, unsigned long channels, unsigned long capacity,
                           OBJ* parent, unsigned long packs, bool begIndexSeries, bool gainSeries,
                           bool shiftSeries, bool stepSeries)
    : DATA(name, capacity, parent), channels_(channels), packs_(packs ? packs : 1) {
    TypeObj(kClassName);
    // The element size is an int in the base.
    const unsigned long maxFloats = (static_cast<unsigned long>(INT_MAX) - 4) / 4;
    if (channels_ > maxFloats / packs_) throw std::bad_alloc();
    DATA::SizeOfElement(static_cast<int>(4 + 4 * channels_ * packs_));
    if (isAddFunc) {
        RegisterFloatDimTable();
        isAddFunc = false;
    }
    const std::vector<unsigned char> null(ValueSize(), 0xFF);
    NullValue(null.data());
    lookOf_.assign(Count(), 0);
    legend_ = new LEGENDFLTDIM("LEGENDAFLTDIM&" + name, this);
    Legend(legend_);
    if (stepSeries) stepSeries_ = NewCompanion(kStepPrefix + name, this);
    if (begIndexSeries) begSeries_ = NewCompanion(kBegIndexPrefix + name, this);
    if (gainSeries) gainSeries_ = NewCompanion(kGainPrefix + name, this);
    if (shiftSeries) shiftSeries_ = NewCompanion(kShiftPrefix + name, this);
}

void ReadCurvePoints(DATA* curve, DATAFLOATDIM* source, unsigned long c, unsigned long first,
                     unsigned long n, POSITIONPHYS* out) {
    if (!source || first > source->NumbElements() || n > source->NumbElements() - first) {
        for (unsigned long k = 0; k < n; ++k)
            out[k] = {curve->GetIndex(first + k, 1),
                      DATAFLOAT::ReadValue(curve->GetData(first + k, 1))};
        return;
    }
    const unsigned long size = source->SizeOfElement();
    ReadChannelPoints(static_cast<const unsigned char*>(source->GetDataPointer()) + first * size,
                      size, c, n, out);
}

DATAFLOATDIM::~DATAFLOATDIM() {
    // The base deletes the legend, the pen (and with it the draw block) and
    // the label list; the legend settings free their titles and fonts.
    gainSeries_.reset();
    begSeries_.reset();
    shiftSeries_.reset();
    stepSeries_.reset();
}

// ---------------------------------------------------------------- helpers

// The stored count, even while an owner's hook answers NumbElements.
unsigned long DATAFLOATDIM::Count() {
    SeriesHooks::RunScope stored(Hooks, SeriesHooks::kNumbElements);
    return NumbElements();
}

// Floats of a row that the channels and packs address; never more than the
// element holds.
unsigned long DATAFLOATDIM::Floats() const {
    return std::min(channels_ * packs_, ValueSize() / 4);
}

DATAFLOATDIM::Scan DATAFLOATDIM::ScanRow(unsigned long r) const {
    return ScanWords(Record(r) + 4, Floats(), channels_);
}

DATAFLOATDIM::Scan DATAFLOATDIM::ScanWords(const unsigned char* row, unsigned long n,
                                           unsigned long channels) {
    Scan s;
    for (unsigned long j = 0; j < n; ++j) {
        const unsigned char* p = row + 4 * j;
        if (Word(p) == kUnset) continue;
        const float v = Float(p);
        if (s.first == kNoChannel) s.first = static_cast<uint32_t>(j);
        if (j < channels) s.last = static_cast<uint32_t>(j);
        ++s.count;
        if (v > s.max) s.max = v;
        if (v < s.min) s.min = v;
        s.sum += v;
    }
    return s;
}

void DATAFLOATDIM::ResetExtremes() {
    ext_ = DimExtremes{};
}

void DATAFLOATDIM::AbsorbInto(DimExtremes& e, unsigned long r, const Scan& s, float d,
                              unsigned long& maxRec, unsigned long& minRec) {
    // A row without a set value has no range and no channel to place.
    if (s.count == 0) return;
    // Strict comparisons: the first row holding an extreme keeps it.
    if (s.max > e.valueMax) {
        e.valueMax = s.max;
        maxRec = r;
    }
    if (s.min < e.valueMin) {
        e.valueMin = s.min;
        minRec = r;
    }
    const float range = s.max - s.min;
    if (range > e.rangeMax) e.rangeMax = range;
    if (range < e.rangeMin) e.rangeMin = range;
    e.lastChannelMax = std::max(e.lastChannelMax, s.last);
    e.firstChannelMin = std::min(e.firstChannelMin, s.first);
    const float first = static_cast<float>(s.first) * d;
    const float last = static_cast<float>(s.last) * d;
    if (first < e.positionMin) e.positionMin = first;
    if (last > e.positionMax) e.positionMax = last;
}

// Whether replacing a row's values (before) by now may take back one of the
// running extremes, which only a full pass can then find again. A row that
// keeps or widens what it held needs none, so rewriting rows one by one
// does not rescan the series for each.
bool DATAFLOATDIM::LosesExtreme(const Scan& before, const Scan& now) const {
    if (before.count == 0) return false;
    if (now.count == 0) return true;
    const float was = before.max - before.min, is = now.max - now.min;
    return (before.max >= ext_.valueMax && now.max < before.max) ||
           (before.min <= ext_.valueMin && now.min > before.min) ||
           (was >= ext_.rangeMax && is < was) || (was <= ext_.rangeMin && is > was) ||
           (before.last >= ext_.lastChannelMax && now.last < before.last) ||
           (before.first <= ext_.firstChannelMin && now.first > before.first);
}

void DATAFLOATDIM::StatisticsPass() {
    ResetExtremes();
    unsigned long maxRec = 1, minRec = 1;
    // The index extremes skip null rows, as the base counts them.
    RescanExtremes(false);
    const unsigned long n = Count();
    float d = deltaIndex_;
    for (unsigned long r = 1; r < n; ++r) {
        if (Compare(Record(r) + 4, NullValue()) == 0) continue;
        // Each row's step, once known, stays for the following rows.
        d = StepAtRecord(r, d);
        Absorb(r, ScanRow(r), d, maxRec, minRec);
    }
    ValueRecords(maxRec, minRec);
}

float DATAFLOATDIM::StepAtIndex(float x, float fallback) {
    if (!stepSeries_) return fallback;
    const void* p = stepSeries_->GetData(x, 1);
    if (!p || Word(static_cast<const unsigned char*>(p)) == DATA::kNoValueBits) return fallback;
    return Float(static_cast<const unsigned char*>(p));
}

float DATAFLOATDIM::StepAtRecord(unsigned long r, float fallback) {
    if (!stepSeries_ || r == 0 || r >= stepSeries_->NumbElements()) return fallback;
    const void* p = stepSeries_->GetData(r, 1);
    if (!p || Word(static_cast<const unsigned char*>(p)) == DATA::kNoValueBits) return fallback;
    return Float(static_cast<const unsigned char*>(p));
}

uint32_t DATAFLOATDIM::LookIndex(const DimRowLook& look) {
    if (look == looks_[0]) return 0;
    const uint64_t key = uint64_t{look.colour} | uint64_t{look.width} << 32 |
                         uint64_t{look.style} << 40 | uint64_t{look.visible} << 48;
    auto [it, added] = lookNumbers_.try_emplace(key, static_cast<uint32_t>(looks_.size()));
    if (added) looks_.push_back(look);
    return it->second;
}

// Record r takes the colour, width and style of the series' pen, if any.
void DATAFLOATDIM::PenLook(unsigned long r) {
    PENCIL* pen = PencilCurrent();
    if (!pen || r >= lookOf_.size()) return;
    DimRowLook look = looks_[lookOf_[r]];
    look.colour = static_cast<uint32_t>(pen->COLOR);
    look.width = static_cast<uint8_t>(pen->WIDTH);
    look.style = static_cast<uint8_t>(pen->STYLE);
    lookOf_[r] = LookIndex(look);
}

// One look per record: new records take the default look.
void DATAFLOATDIM::SyncLooks() {
    lookOf_.resize(Count(), 0);
}

template <class F>
void DATAFLOATDIM::EachCompanion(F f) {
    if (stepSeries_) f(*stepSeries_, deltaIndex_);
    if (begSeries_) f(*begSeries_, begIndex_);
    if (gainSeries_) f(*gainSeries_, 1.0f);
    if (shiftSeries_) f(*shiftSeries_, 0.0f);
}

// A companion gets its default value once per row, at the row's index,
// record for record, so it stays in step with rows that are not in index
// order; it is sorted (in the same order) only when the series is.
void DATAFLOATDIM::RebuildCompanion(DATA& c, float value) {
    const unsigned long n = Count();
    const unsigned long had = c.NumbElements();
    if (had > 1) c.DelData(1UL, had - 1);
    c.ReallocDataBuffer(std::max(n, 1UL) * c.SizeOfElement());
    for (unsigned long r = 1; r < n; ++r) {
        c.SetData(&value, r);
        c.SetIndex(IndexAt(r), r);
    }
    if (!Ordered()) return;
    for (unsigned long r = 2; r < n; ++r)
        if (IndexLess(IndexAt(r), IndexAt(r - 1))) return;  // ordered in name only
    c.Sorting(nullptr);
}

void DATAFLOATDIM::RebuildCompanions() {
    EachCompanion([&](DATA& c, float value) { RebuildCompanion(c, value); });
}

unsigned long DATAFLOATDIM::BytesInUse() const {
    unsigned long bytes = Capacity() + lookOf_.capacity() * sizeof(uint32_t) +
                          looks_.capacity() * sizeof(DimRowLook) +
                          // a tree node: key, number and about four words of links
                          lookNumbers_.size() * (sizeof(uint64_t) + sizeof(uint32_t) + 32);
    for (const DATA* c :
         {stepSeries_.get(), begSeries_.get(), gainSeries_.get(), shiftSeries_.get()})
        if (c) bytes += c->Capacity();
    return bytes;
}

// ---------------------------------------------------------------- statistics

DimRowStatistics DATAFLOATDIM::RowStatistics(unsigned long r) {
    DimRowStatistics out;
    if (r >= Count()) return out;
    const Scan s = ScanRow(r);
    out.firstChannel = s.first;
    out.count = s.count;
    if (s.count == 0) return out;
    out.max = s.max;
    out.min = s.min;
    out.mean = static_cast<float>(s.sum / s.count);
    out.lastChannel = s.last;
    return out;
}

DimRowLook DATAFLOATDIM::RowLook(unsigned long r) const {
    return r < lookOf_.size() ? looks_[lookOf_[r]] : DimRowLook{};
}

void DATAFLOATDIM::RowLook(unsigned long r, const DimRowLook& look) {
    if (r < lookOf_.size()) lookOf_[r] = LookIndex(look);
}

void DATAFLOATDIM::MaxMinTune() {
    StatisticsPass();
}

int DATAFLOATDIM::Compare(const void* a, const void* b) {
    if (!a || !b) return 2;
    const int c = std::memcmp(a, b, ValueSize());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

const char* DATAFLOATDIM::TypeIndexData(const char* text) {
    typeIndexData_ = text ? text : "";
    return typeIndexData_.c_str();
}

// ---------------------------------------------------------------- ordering

void DATAFLOATDIM::Sorting(const char* mode) {
    const unsigned long n = Count();
    bool inOrder = true;
    for (unsigned long r = 2; r < n && inOrder; ++r)
        inOrder = !IndexLess(IndexAt(r), IndexAt(r - 1));
    if (n > 1 && inOrder) {
        SyncLooks();
        BaseCall call(*this);
        DATA::Sorting(mode);
    } else if (n > 1) {
        SyncLooks();
        // Rows and their looks move together; the base's stable sort then
        // finds them in order and only takes note of it.
        std::vector<unsigned long> order(n - 1);
        std::iota(order.begin(), order.end(), 1UL);
        std::stable_sort(order.begin(), order.end(), [this](unsigned long a, unsigned long b) {
            return IndexLess(IndexAt(a), IndexAt(b));
        });
        const unsigned long size = SizeOfElement();
        std::vector<unsigned char> rows((n - 1) * size);
        std::vector<uint32_t> looks(n - 1);
        for (unsigned long k = 0; k < n - 1; ++k) {
            std::memcpy(rows.data() + k * size, Record(order[k]), size);
            looks[k] = lookOf_[order[k]];
        }
        std::memcpy(Record(1), rows.data(), rows.size());
        std::copy(looks.begin(), looks.end(), lookOf_.begin() + 1);
        {
            BaseCall call(*this);
            DATA::Sorting(mode);
        }
    }
    StatisticsPass();
    EachCompanion([&](DATA& c, float) { c.Sorting(mode); });
}

// ---------------------------------------------------------------- whole buffers

void DATAFLOATDIM::SetDataBuf(void* block, unsigned long n) {
    {
        BaseCall call(*this);
        DATA::SetDataBuf(block, n);
    }
    lookOf_.assign(Count(), 0);
    Sorting(nullptr);
    RebuildCompanions();
}

void DATAFLOATDIM::AddDataBuf(const void* src, unsigned long n) {
    const unsigned long from = Count();
    unsigned long maxRec = MaxValueRecord(), minRec = MinValueRecord();
    {
        BaseCall call(*this);
        DATA::AddDataBuf(src, n);
    }
    SyncLooks();
    // The appended rows join the running extremes.
    for (unsigned long r = std::max(from, 1UL); r < Count(); ++r)
        if (Compare(Record(r) + 4, NullValue()) != 0)
            Absorb(r, ScanRow(r), StepAtRecord(r, deltaIndex_), maxRec, minRec);
    ValueRecords(maxRec, minRec);
    RebuildCompanions();
}

void DATAFLOATDIM::SetDataPointer(const void* src, unsigned long n) {
    {
        BaseCall call(*this);
        DATA::SetDataPointer(src, n);
    }
    lookOf_.assign(Count(), 0);
    Sorting(nullptr);
    RebuildCompanions();
}

bool DATAFLOATDIM::TakesSummary(const PreparedSummary& summary) const {
    const auto* s = dynamic_cast<const DimSummary*>(&summary);
    return s && s->channels == channels_ && s->packs == packs_ && s->step == deltaIndex_ &&
           !stepSeries_ && SetHookName.empty();
}

bool DATAFLOATDIM::TakeRecords(PreparedRecords&& rows) {
    // The summary goes with the rows; it is kept aside for the extremes the
    // base does not know.
    std::optional<DimExtremes> found;
    std::shared_ptr<const DimChannelBlocks> blocks;
    if (const PreparedSummary* s = rows.Summary(); s && TakesSummary(*s)) {
        found = static_cast<const DimSummary*>(s)->extremes;
        blocks = static_cast<const DimSummary*>(s)->channelBlocks;
    }
    {
        BaseCall call(*this);
        // The base sorts rows not prepared in order through Sorting, which
        // moves their looks along; those looks are dropped below.
        if (!DATA::TakeRecords(std::move(rows))) return false;
    }
    lookOf_.assign(Count(), 0);
    // The base takes the summary only when the rows needed no sorting and
    // its null row is this series'.
    if (found && SummaryTaken())
        ext_ = *found;
    else
        StatisticsPass();
    RebuildCompanions();
    channelBlocks_ = found && SummaryTaken() ? blocks : nullptr;
    channelBlocksStamp_ = EditStamp();
    channelBlocksCount_ = Count();
    return true;
}

namespace {

// The channels' extremes of rows [0, count) of records of size bytes
// (the index, then the channels), by blocks and groups of blocks.
std::shared_ptr<const DimChannelBlocks> ChannelBlocksOf(const unsigned char* first,
                                                        unsigned long count, unsigned long size,
                                                        unsigned long channels) {
    auto b = std::make_shared<DimChannelBlocks>();
    using B = DimChannelBlocks;
    b->channels = channels;
    b->rows = count;
    b->blockCount = (count + B::kBlockRows - 1) / B::kBlockRows;
    b->groupCount = (b->blockCount + B::kGroupBlocks - 1) / B::kGroupBlocks;
    b->blocks.resize(channels * b->blockCount);
    b->groups.resize(channels * b->groupCount);
    std::vector<ChannelExtremes> block(channels);
    for (unsigned long k = 0; k < b->blockCount; ++k) {
        std::fill(block.begin(), block.end(), ChannelExtremes{});
        const unsigned long end = std::min(count, (k + 1) * B::kBlockRows);
        for (unsigned long r = k * B::kBlockRows; r < end; ++r) {
            const unsigned char* row = first + r * size + 4;
            for (unsigned long c = 0; c < channels; ++c) block[c].Take(Float(row + 4 * c));
        }
        for (unsigned long c = 0; c < channels; ++c) {
            b->blocks[c * b->blockCount + k] = block[c];
            b->groups[c * b->groupCount + k / B::kGroupBlocks].Take(block[c]);
        }
    }
    return b;
}

}  // namespace

bool DATAFLOATDIM::ChannelBlocksCurrent() {
    return channelBlocks_ && channelBlocksStamp_ == EditStamp() && channelBlocksCount_ == Count() &&
           channelBlocks_->rows + 1 == Count() && channelBlocks_->channels == channels_ &&
           !Hooks.GetData;
}

ChannelExtremes DATAFLOATDIM::ChannelExtremesOver(unsigned long c, unsigned long from,
                                                  unsigned long to) {
    ChannelExtremes e;
    from = std::max(from, 1UL);
    to = std::min(to, NumbElements());
    if (c >= channels_ || from >= to) return e;
    auto row = [&](unsigned long r) { e.Take(static_cast<const float*>(GetData(r, 1))[c]); };
    if (!ChannelBlocksCurrent()) {
        for (unsigned long r = from; r < to; ++r) row(r);
        return e;
    }
    // Record r lies in block (r - 1) / kBlockRows; the stretch is folded in
    // record order: rows, blocks, groups, blocks, rows.
    using B = DimChannelBlocks;
    const B& b = *channelBlocks_;
    const ChannelExtremes* blocks = b.blocks.data() + c * b.blockCount;
    const ChannelExtremes* groups = b.groups.data() + c * b.groupCount;
    constexpr unsigned long kGroupRows = B::kBlockRows * B::kGroupBlocks;
    unsigned long r = from;
    while (r < to && (r - 1) % B::kBlockRows != 0) row(r++);
    while (r + B::kBlockRows <= to && (r - 1) % kGroupRows != 0) {
        e.Take(blocks[(r - 1) / B::kBlockRows]);
        r += B::kBlockRows;
    }
    while (r + kGroupRows <= to) {
        e.Take(groups[(r - 1) / kGroupRows]);
        r += kGroupRows;
    }
    while (r + B::kBlockRows <= to) {
        e.Take(blocks[(r - 1) / B::kBlockRows]);
        r += B::kBlockRows;
    }
    while (r < to) row(r++);
    return e;
}

void DATAFLOATDIM::SummariseRows(PreparedRecords& rows, unsigned long channels, unsigned long packs,
                                 float step) {
    rows.Summarise(nullptr);
    const unsigned char* first = rows.Records();
    const unsigned long size = rows.ElementSize();
    packs = packs ? packs : 1;
    if (!first || size < 4 + 4 * channels * packs) return;
    const unsigned long floats = std::min(channels * packs, (size - 4) / 4);
    auto s = std::make_unique<DimSummary>();
    s->channels = channels;
    s->packs = packs;
    s->step = step;
    s->nullValue.assign(size - 4, 0xFF);
    // As the series' own pass: null rows left out of every extreme, a NaN
    // index out of the index extremes, the first row of an extreme keeps it.
    bool firstIndex = true;
    float minIndex = 0, maxIndex = 0;
    unsigned long maxRec = 1, minRec = 1;
    for (unsigned long k = 0; k < rows.Count(); ++k) {
        const unsigned char* rec = first + k * size;
        const unsigned char* row = rec + 4;
        if (std::all_of(row, row + (size - 4), [](unsigned char b) { return b == 0xFF; })) continue;
        const unsigned long r = k + 1;
        const float x = Float(rec);
        if (!std::isnan(x)) {
            if (firstIndex) {
                s->minIndexRecord = s->maxIndexRecord = r;
                minIndex = maxIndex = x;
                firstIndex = false;
            } else if (x < minIndex) {
                s->minIndexRecord = r;
                minIndex = x;
            } else if (x > maxIndex) {
                s->maxIndexRecord = r;
                maxIndex = x;
            }
        }
        AbsorbInto(s->extremes, r, ScanWords(row, floats, channels), step, maxRec, minRec);
    }
    s->maxValueRecord = maxRec;
    s->minValueRecord = minRec;
    s->channelBlocks = ChannelBlocksOf(first, rows.Count(), size, channels);
    rows.Summarise(std::move(s));
}

void* DATAFLOATDIM::ReallocDataBuffer(unsigned long bytes) {
    void* buffer = DATA::ReallocDataBuffer(bytes);
    if (inBase_) return buffer;
    // Records the buffer no longer holds are gone with their looks and
    // companion values.
    const unsigned long n = Count();
    if (lookOf_.size() > n) {
        lookOf_.resize(n);
        EachCompanion([&](DATA& c, float) {
            if (n > 0 && c.NumbElements() > n) c.DelData(n, c.NumbElements() - 1);
        });
        StatisticsPass();
    }
    return buffer;
}

void DATAFLOATDIM::DelData(unsigned long a, unsigned long b) {
    if (a > b) std::swap(a, b);
    const unsigned long before = Count();
    {
        BaseCall call(*this);
        DATA::DelData(a, b);
    }
    if (Count() == before) return;  // refused
    if (a < lookOf_.size())
        lookOf_.erase(
            lookOf_.begin() + static_cast<long>(a),
            lookOf_.begin() + static_cast<long>(std::min<unsigned long>(b + 1, lookOf_.size())));
    SyncLooks();
    EachCompanion([&](DATA& c, float) { c.DelData(a, b); });
    // The deleted rows may have held the extremes.
    StatisticsPass();
}

// ---------------------------------------------------------------- storing

void DATAFLOATDIM::RunSetHook(std::vector<unsigned char>& row, float& x) {
    if (SetHookName.empty()) return;
    const unsigned long n = Floats();
    std::vector<float> back;
    float newX = x;
    const bool ok = SlangRunHook(
        SetHookName, [&] { return PushFloatRow(row.data(), n) && SLang_push_float(x) == 0; }, 2,
        [&] { return SLang_pop_float(&newX) == 0 && PopFloatRow(back, n); });
    if (!ok) return;
    x = newX;
    std::memcpy(row.data(), back.data(), n * sizeof(float));
}

unsigned long DATAFLOATDIM::SetData(const void* v, float x) {
    if (!v || Count() == 0) return 0;
    // A copy: the row may lie in this series' own buffer, and the hook may
    // replace it.
    std::vector<unsigned char> row(static_cast<const unsigned char*>(v),
                                   static_cast<const unsigned char*>(v) + ValueSize());
    RunSetHook(row, x);
    // Counted after the hook, which may have stored into this series.
    const unsigned long before = Count();

    // The row an ordered store would overwrite, and whether it stood behind
    // an extreme.
    std::optional<Scan> replaced;
    if (Ordered() && before > 1) {
        const unsigned long i = GetIndex(x, 0);
        if (i >= 1 && IndexAt(i) == x) replaced = ScanRow(i);
    }
    const float d = StepAtIndex(x, deltaIndex_);
    unsigned long maxRec = MaxValueRecord(), minRec = MinValueRecord();
    unsigned long r;
    {
        BaseCall call(*this);
        r = DATA::SetData(row.data(), x);
    }
    if (r == 0) return 0;
    const bool added = Count() == before + 1;
    if (added) {
        // Record numbers at or after an insertion moved up by one.
        if (r < before) {
            if (maxRec >= r) ++maxRec;
            if (minRec >= r) ++minRec;
        }
        lookOf_.insert(lookOf_.begin() + static_cast<long>(std::min(r, lookOf_.size())), 0);
    }
    SyncLooks();
    PenLook(r);
    const Scan now = ScanRow(r);
    if (!added && replaced && LosesExtreme(*replaced, now)) {
        StatisticsPass();
    } else {
        Absorb(r, now, d, maxRec, minRec);
        ValueRecords(maxRec, minRec);
    }
    // Null rows do not count for the series' index extremes but their
    // companion values do, so an ordered store can place them apart.
    EachCompanion([&](DATA& c, float value) {
        if (c.SetData(&value, x) != r || c.NumbElements() != Count()) RebuildCompanion(c, value);
    });
    return r;
}

unsigned long DATAFLOATDIM::SetData(const void* v, unsigned long i) {
    if (!v) return 0;
    const unsigned long before = Count();
    std::optional<Scan> replaced;
    if (i >= 1 && i < before) replaced = ScanRow(i);
    unsigned long maxRec = MaxValueRecord(), minRec = MinValueRecord();
    unsigned long r;
    {
        BaseCall call(*this);
        r = DATA::SetData(v, i);
    }
    ValueRecords(maxRec, minRec);
    if (i == 0 || r != i) return r;  // the null row, or nothing stored
    SyncLooks();
    PenLook(i);
    const Scan now = ScanRow(i);
    if (replaced && LosesExtreme(*replaced, now)) {
        StatisticsPass();
    } else {
        Absorb(i, now, StepAtRecord(i, deltaIndex_), maxRec, minRec);
        ValueRecords(maxRec, minRec);
    }
    EachCompanion([&](DATA& c, float value) { c.SetData(&value, i); });
    return r;
}

void DATAFLOATDIM::SetIndex(float x, unsigned long i) {
    DATA::SetIndex(x, i);
    EachCompanion([&](DATA& c, float) { c.SetIndex(x, i); });
}

void* DATAFLOATDIM::AllocData(unsigned char fill, unsigned long n) {
    const unsigned long before = Count();
    void* first;
    {
        BaseCall call(*this);
        first = DATA::AllocData(fill, n);
    }
    if (!first) return nullptr;
    SyncLooks();
    for (unsigned long r = before; r < Count(); ++r) PenLook(r);
    const unsigned long last = Count() - 1;
    EachCompanion([&](DATA& c, float value) { c.SetData(&value, last); });
    // The base's pointer stays valid: the companions have buffers of their own.
    return first;
}

// ---------------------------------------------------------------- reading

void* DATAFLOATDIM::GetData(float x, int mode) {
    const unsigned long r = GetIndex(x, 1);
    if (r == 0) return NullValue();
    void* p = DATA::GetData(r, mode);
    if (GetHookName.empty() || !p) return p;
    const unsigned long n = Floats();
    std::vector<float> back;
    float returnedIndex = x;
    const bool ok = SlangRunHook(
        GetHookName, [&] { return PushFloatRow(p, n) && SLang_push_float(x) == 0; }, 2,
        [&] { return SLang_pop_float(&returnedIndex) == 0 && PopFloatRow(back, n); });
    if (!ok) return p;
    // Channels past those the row addresses stay unset.
    hookRow_.assign(ValueSize(), 0xFF);
    std::memcpy(hookRow_.data(), back.data(), n * sizeof(float));
    return hookRow_.data();
}

void DATAFLOATDIM::GetSlang(float x) {
    if (!SlangReady()) return;
    const void* row = GetData(x, 1);
    if (!row || Compare(row, NullValue()) == 0)
        SLang_push_null();
    else
        PushFloatRow(row, Floats());
}

void DATAFLOATDIM::GetVISlang(unsigned long i) {
    if (!SlangReady()) return;
    const void* row = DATA::GetData(i, 1);
    if (!row || Compare(row, NullValue()) == 0)
        SLang_push_null();
    else
        PushFloatRow(row, Floats());
}

// ---------------------------------------------------------------- element size

void* DATAFLOATDIM::ResizeElements(unsigned long newSize) {
    const unsigned long old = SizeOfElement();
    if (newSize == old) return GetDataPointer();
    if (newSize % 4 != 0 || newSize < 4 + 4 * packs_ ||
        newSize > static_cast<unsigned long>(INT_MAX))
        return nullptr;
    const unsigned long n = Count();
    if (n > std::numeric_limits<unsigned long>::max() / newSize) return nullptr;
    auto* block = static_cast<unsigned char*>(mem_realloc(nullptr, std::max(n * newSize, 1UL)));
    if (!block) {
        if (ErrorGrafon) ErrorGrafon(1);
        return nullptr;
    }
    const unsigned long keep = std::min(old, newSize);
    for (unsigned long r = 0; r < n; ++r) {
        unsigned char* to = block + r * newSize;
        std::memcpy(to, Record(r), keep);
        // New channels are unset, in the null row too.
        if (newSize > keep) std::memset(to + keep, 0xFF, newSize - keep);
    }
    {
        BaseCall call(*this);
        DATA::SetDataBuf(nullptr, 0);
        DATA::SizeOfElement(static_cast<int>(newSize));
        if (n)
            DATA::SetDataBuf(block, n);
        else
            mem_free(block);
    }
    channels_ = (newSize / 4 - 1) / packs_;
    MaxMinTune();
    return GetDataPointer();
}

// ---------------------------------------------------------------- factories

DATAFLOATDIM* new_DATAFLOATDIM(const std::string& name, unsigned long channels,
                               unsigned long capacity, OBJ* parent, unsigned long packs,
                               bool begIndexSeries, bool gainSeries, bool shiftSeries,
                               bool stepSeries) {
    return new DATAFLOATDIM(name, channels, capacity, parent, packs, begIndexSeries, gainSeries,
                            shiftSeries, stepSeries);
}

void delete_DATAFLOATDIM(DATAFLOATDIM* series) {
    delete series;
}

void ReadChannelPoints(const unsigned char* rows, unsigned long rowBytes, unsigned long c,
                       unsigned long n, POSITIONPHYS* out) {
    // A row is hundreds of bytes, so each one read is a miss of its own:
    // the rows some way ahead are asked for while these are copied.
    constexpr unsigned long kAhead = 16;
    const size_t at = 4 + 4 * size_t(c);
    const unsigned char* row = rows;
    for (unsigned long k = 0; k < n; ++k, row += rowBytes) {
        if (k + kAhead < n) {
            __builtin_prefetch(row + kAhead * rowBytes);
            __builtin_prefetch(row + kAhead * rowBytes + at);
        }
        std::memcpy(&out[k].x, row, 4);
        std::memcpy(&out[k].y, row + at, 4);
    }
}
