#pragma once
// A multi-channel series: a series whose value at each index is a row of
// float channels (channels x packs floats), such as the decay rows of a
// coil or the probe channels of a defectoscope record. A channel whose
// 32-bit word has every bit set is unset; record 0, the null row, has every
// channel unset. A lookup by index answers the row at or below the index,
// without interpolation.
//
// Besides its records the series keeps running extremes over all rows (the
// value, the row range, the used channel span and its position along the
// channel axis), a look per row (visible, pen colour, width, style) and up
// to four companion series that hold one value per record in step with the
// rows: begin index, gain, shift and channel step.
//
// Memory per record is the row itself plus one word: a row's statistics
// (its extremes, mean and set channel span) are worked out from the row
// when asked for, so they always describe the row as it is, and a row's
// look is a small number into a table of the distinct looks in use.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grafon/data.h"
#include "grafon/legendfltdim.h"

struct DrawBlockFltDim;
class LEGENDFLTDIM;
struct POSITIONPHYS;
class PENCIL;
class PLANSHET;

// Colour of a value on the ramp from cmin at vmin to cmax at vmax (colours
// 0x00BBGGRR), each component interpolated; values outside the ramp take
// its end colour and an empty ramp gives cmin.
uint32_t RampColour(float v, float vmin, float vmax, uint32_t cmin, uint32_t cmax);

// Statistics of one row. A row without a set channel has no values:
// count 0, extremes and mean 0 and firstChannel kNoChannel.
struct DimRowStatistics {
    float max = 0;
    float min = 0;
    float mean = 0;
    uint32_t lastChannel = 0;   // highest set position below the channel count
    uint32_t firstChannel = 0;  // lowest set position of the whole row
    uint32_t count = 0;         // set values in the row
};

// How the channel curves draw a row.
struct DimRowLook {
    uint32_t colour = 0;  // 0x00BBGGRR
    uint8_t width = 1;
    uint8_t style = 1;
    bool visible = true;
    bool operator==(const DimRowLook&) const = default;
};

// The running extremes of a multi-channel series over its rows that hold
// set values: the value, the row range (largest less smallest value of a
// row), the used channel span and its position along the channel axis.
struct DimExtremes {
    float valueMax = -3.4e38f;
    float valueMin = 3.4e38f;
    float rangeMax = -3.4e38f;
    float rangeMin = 3.4e38f;
    float positionMax = -3.4e38f;
    float positionMin = 3.4e38f;
    uint32_t lastChannelMax = 0;
    uint32_t firstChannelMin = 0xFFFFFFFFu;
};

// The extremes of one channel over a stretch of rows: the smallest and the
// largest finite value (FLT_MAX and -FLT_MAX while there is none; of equal
// values the first is kept) and whether an infinity of either sign occurs.
// An unset channel (NaN) never counts.
struct ChannelExtremes {
    float min = std::numeric_limits<float>::max();
    float max = -std::numeric_limits<float>::max();
    bool plusInfinity = false;
    bool minusInfinity = false;

    void Take(float v) {
        if (std::isnan(v)) return;
        if (std::isinf(v)) {
            (v > 0 ? plusInfinity : minusInfinity) = true;
            return;
        }
        if (v < min) min = v;
        if (v > max) max = v;
    }
    // Folds the extremes of a later stretch in.
    void Take(const ChannelExtremes& e) {
        if (e.min < min) min = e.min;
        if (e.max > max) max = e.max;
        plusInfinity |= e.plusInfinity;
        minusInfinity |= e.minusInfinity;
    }
};

// Every channel's extremes by blocks of rows, from record 1 on, and by
// groups of blocks, so that a stretch of any length is answered from a few
// entries and the rows at its ends.
struct DimChannelBlocks {
    static constexpr unsigned long kBlockRows = 64;
    static constexpr unsigned long kGroupBlocks = 64;
    unsigned long channels = 0;
    unsigned long rows = 0;
    unsigned long blockCount = 0;
    unsigned long groupCount = 0;
    // Channel by channel: blocks[c * blockCount + b], groups[c * groupCount + g].
    std::vector<ChannelExtremes> blocks;
    std::vector<ChannelExtremes> groups;
};

// What a multi-channel series of these channels, packs and channel step
// keeps about rows made ready for it (DATAFLOATDIM::SummariseRows).
struct DimSummary : PreparedSummary {
    unsigned long channels = 0;
    unsigned long packs = 1;
    float step = 1.0f;
    DimExtremes extremes;
    std::shared_ptr<const DimChannelBlocks> channelBlocks;
};

class DATAFLOATDIM : public DATA {
  public:
    static constexpr const char* kClassName = "DATAFLOATDIM";
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;
    static constexpr uint32_t kNoChannel = 0xFFFFFFFFu;
    static constexpr const char* kBegIndexPrefix = "BEGINDEXDIM&";
    static constexpr const char* kGainPrefix = "AMPLIFERDIM&";
    static constexpr const char* kShiftPrefix = "DIMSHIFTVALUE&";
    static constexpr const char* kStepPrefix = "DELTAINDEXDIM&";

    // Capacity in bytes; packs of 0 count as one. Each flag creates the
    // companion series of that kind, named by its prefix and the series
    // name, parentless so that it can be found by name. A row too large to
    // address raises std::bad_alloc.
    DATAFLOATDIM(const std::string& name, unsigned long channels, unsigned long capacity,
                 OBJ* parent, unsigned long packs, bool begIndexSeries, bool gainSeries,
                 bool shiftSeries, bool stepSeries);
    ~DATAFLOATDIM() override;

    // Set until the first series has registered its functions with the
    // interpreter.
    static bool isAddFunc;

    using DATA::DelData;
    using DATA::GetData;
    using DATA::SetData;
    using DATA::SetIndex;

    // Sorts the rows by index (each row keeps its look; rows already in
    // order stay where they are), recomputes every extreme and sorts the
    // companion series.
    void Sorting(const char* mode) override;

    // Whole-buffer operations; the companion series are rebuilt with their
    // default values at the rows' indices.
    void SetDataBuf(void* block, unsigned long n) override;
    void AddDataBuf(const void* src, unsigned long n) override;
    void SetDataPointer(const void* src, unsigned long n) override;
    // Takes rows made ready elsewhere without a copy (see DATA::TakeRecords);
    // the rows get the default look, every extreme is recomputed (or taken
    // from the rows' summary, when SummariseRows found it for a series like
    // this one) and the companion series are rebuilt. Rows prepared in
    // index order are not sorted again.
    bool TakeRecords(PreparedRecords&& rows) override;
    // Away from any series (say, on the worker that made the rows, after
    // they are sorted): finds what a series of these channels and packs
    // (the null row every channel unset, the channel step step, no step
    // series) keeps about the rows, as its own pass over them would, and
    // keeps it with them for TakeRecords.
    // The channels' extremes by blocks are found there too, so that
    // ChannelExtremesOver answers without a pass over the rows.
    static void SummariseRows(PreparedRecords& rows, unsigned long channels,
                              unsigned long packs = 1, float step = 1.0f);

    // The extremes of channel c over records [from, to) (record 0 never
    // counts), as a pass over those rows finds them: from the channels'
    // blocks the rows were taken with while no row changed since, else by
    // that pass.
    ChannelExtremes ChannelExtremesOver(unsigned long c, unsigned long from, unsigned long to);
    // Whether ChannelExtremesOver answers from the blocks.
    bool ChannelBlocksCurrent();

    // Deletes rows a to b with their looks and companion values and
    // recomputes the extremes.
    void DelData(unsigned long a, unsigned long b) override;

    // Stores a row at a record number (no script hook).
    unsigned long SetData(const void* row, unsigned long i) override;
    // Stores a row at an index, through the script set hook when one is
    // named: the hook receives a copy of the row as an array and the index
    // and returns a row of the same length and an index.
    unsigned long SetData(const void* row, float x) override;
    // The row at or below x (the null row outside the data), through the
    // script get hook when one is named. A row the hook returned stays
    // valid until the next hooked lookup on this series.
    void* GetData(float x, int mode) override;
    void SetIndex(float x, unsigned long i) override;

    // Push a copy of the row at x, or of record i, as a float array the
    // script owns; NULL when the row is the null row.
    void GetSlang(float x) override;
    void GetVISlang(unsigned long i) override;

    // Draws record r (0: all records, for the styles that draw several) in
    // the style of the pen's draw block. With full 0 the legend is drawn
    // first and the series only after its layout pass; otherwise the series
    // alone. Returns 1 when something ran to its end (or the series is
    // hidden), 0 when nothing could be drawn.
    unsigned char Draw(unsigned long r, char full) override;
    // Hit test with a HitQuery (type "DATAFLOATDIM"): the series when the
    // point lies over its drawing.
    OBJ* FindObj(const char* type, void* query) override;

    // Conversions with the scale and origin of the pen's draw block; the
    // surface's scroll is left out when ignoreScroll is not 0. 0 when there
    // is no draw block or the axis has no length.
    float Point2PhysA(int p, PLANSHET* surface, char ignoreScroll) override;
    float Point2PhysO(int p, PLANSHET* surface, char ignoreScroll) override;
    int Phys2PointA(float x, PLANSHET* surface, char ignoreScroll) override;
    int Phys2PointO(float y, PLANSHET* surface, char ignoreScroll) override;

    // The points of channels first to last of values that lie over the
    // abscissa window [begA, endA], at beg + channel x step, ordinate
    // (value + shift) x gain; unset channels keep their word and break the
    // curve. out holds last - first + 1 points.
    static void MakeArray(long first, long last, float begA, float endA, float beg, float step,
                          float gain, float shift, const float* values, long& count,
                          POSITIONPHYS* out);
    // Draws the runs of points inside the ordinate band [begO, endO], each
    // extended to where the curve crosses the band's edge.
    static void DrawCanvas(long count, POSITIONPHYS* points, float begA, float endA, float begO,
                           float endO, PLANSHET* surface, PENCIL* pen);

    // One record as a trace of points (x0 - (value + shift - m) x amp, channel
    // position) over channels first to last, beg + channel x step along the
    // ordinate. Where upO (ordinate units per device point) spans two or
    // more channels, each group of channels gives only its extremes, the one
    // on the earlier channel first. Unset channels are skipped before the
    // first point and end the trace after it. out holds last - first + 1
    // points.
    virtual void MakeDim(long first, long last, float beg, float step, float upO, float x0, float m,
                         float amp, const float* values, long& count, POSITIONPHYS* out,
                         float shift);
    // Appends trace number trace (n points of src, whose ends it may move
    // onto the window's edges) to out, clipped to begA <= x <= level (level
    // held to endA): points outside give the crossing points and a break;
    // mode 1 (a fill polygon) keeps points left of begA on begA instead of
    // breaking. counts[trace] grows by the points added; in mode 0 upright
    // runs keep only their ends.
    virtual void MakeCanvas(std::vector<unsigned long>& counts, unsigned int trace, unsigned int n,
                            POSITIONPHYS* src, std::vector<POSITIONPHYS>& out, float level,
                            float begA, float endA, float begO, float endO, unsigned char mode);

    DataFloatDimLegParams& LegParam() { return legParam_; }
    LEGENDFLTDIM* LegendFltDim() const { return legend_; }
    DrawBlockFltDim* Block();
    unsigned long FirstClipped() const { return firstClipped_; }
    unsigned long LastClipped() const { return lastClipped_; }
    // The record the last Draw was asked for.
    unsigned long DrawRecord() const { return drawRecord_; }

    // Byte-wise order of two rows: negative, 0 or positive as the first
    // differing byte of a is smaller or larger; 2 for a null pointer.
    int Compare(const void* a, const void* b) override;
    // Recomputes every extreme from the rows.
    void MaxMinTune() override;
    void* ReallocDataBuffer(unsigned long bytes) override;
    // Adds n rows (the first filled with fill) and a companion value for the
    // last; the new rows take the pen's look.
    void* AllocData(unsigned char fill, unsigned long n) override;

    virtual float BegIndex() const { return begIndex_; }
    virtual float DeltaIndex() const { return deltaIndex_; }
    virtual void BegIndex(float v) { begIndex_ = v; }
    virtual void DeltaIndex(float v) { deltaIndex_ = v; }
    virtual unsigned long NumbFltEl() const { return channels_; }
    virtual unsigned long NumbPack() const { return packs_; }
    virtual const char* TypeIndexData(const char* text);
    virtual const char* TypeIndexData() const { return typeIndexData_.c_str(); }

    // Changes every record to newSize bytes (index included): new channels
    // are unset, surplus ones dropped; the channel count follows and the
    // extremes are recomputed. Returns the record buffer; null, with nothing
    // changed, when the buffer cannot grow or newSize is not a multiple of 4
    // holding at least one channel per pack.
    virtual void* ResizeElements(unsigned long newSize);

    // Statistics of record r, worked out from its row.
    DimRowStatistics RowStatistics(unsigned long r);
    DimRowLook RowLook(unsigned long r) const;
    void RowLook(unsigned long r, const DimRowLook& look);

    // Running extremes over the rows that hold set values.
    float ValueMaximum() const { return ext_.valueMax; }
    float ValueMinimum() const { return ext_.valueMin; }
    float RangeMaximum() const { return ext_.rangeMax; }
    float RangeMinimum() const { return ext_.rangeMin; }
    float PositionMaximum() const { return ext_.positionMax; }
    float PositionMinimum() const { return ext_.positionMin; }
    uint32_t LastChannelMaximum() const { return ext_.lastChannelMax; }
    uint32_t FirstChannelMinimum() const { return ext_.firstChannelMin; }

    // Companion series (null when not made), owned by this series.
    DATA* BegIndexSeries() const { return begSeries_.get(); }
    DATA* GainSeries() const { return gainSeries_.get(); }
    DATA* ShiftSeries() const { return shiftSeries_.get(); }
    DATA* StepSeries() const { return stepSeries_.get(); }

    // Bytes the series has reserved for its rows, looks and companions.
    unsigned long BytesInUse() const;

  protected:
    bool TakesSummary(const PreparedSummary& summary) const override;

  private:
    struct Scan {
        float max = -3.4e38f;
        float min = 3.4e38f;
        double sum = 0;
        uint32_t count = 0;
        uint32_t last = 0;
        uint32_t first = kNoChannel;
    };
    class BaseCall;

    unsigned long Count();
    unsigned long Floats() const;
    Scan ScanRow(unsigned long r) const;
    // The set values of a row of floats words (the first channels of them
    // counting for the last channel).
    static Scan ScanWords(const unsigned char* row, unsigned long floats, unsigned long channels);
    void ResetExtremes();
    // Folds record r into the running extremes with channel step d.
    void Absorb(unsigned long r, const Scan& scan, float d, unsigned long& maxRec,
                unsigned long& minRec) {
        AbsorbInto(ext_, r, scan, d, maxRec, minRec);
    }
    static void AbsorbInto(DimExtremes& e, unsigned long r, const Scan& s, float d,
                           unsigned long& maxRec, unsigned long& minRec);
    bool LosesExtreme(const Scan& before, const Scan& now) const;
    void StatisticsPass();
    float StepAtIndex(float x, float fallback);
    float StepAtRecord(unsigned long r, float fallback);
    uint32_t LookIndex(const DimRowLook& look);
    void PenLook(unsigned long r);
    void SyncLooks();
    template <class F>
    void EachCompanion(F f);
    void RebuildCompanion(DATA& c, float value);
    void RebuildCompanions();
    void RunSetHook(std::vector<unsigned char>& row, float& x);
    bool IsNullRow(unsigned long r);
    static float CompanionAt(const std::unique_ptr<DATA>& c, unsigned long r, float fallback);
    bool DrawRow(unsigned long r, PLANSHET* s, PENCIL* pen, double begA, double endA, double begO,
                 double endO);
    bool DrawPolar(unsigned long r, int type, PLANSHET* s, PENCIL* pen, const DrawBlockFltDim& b);
    void DrawTraces(unsigned long r, int type, PLANSHET* s, PENCIL* pen, const DrawBlockFltDim& b,
                    double begA, double endA, double begO, double endO, double stripBegO,
                    double stripEndO);
    void DrawColourMap(PLANSHET* s, PENCIL* pen, const DrawBlockFltDim& b, double begA, double endA,
                       double begO, double endO);
    // Colour-filled traces: each record's area between its index and its
    // trace, coloured column by column down the ramp.
    void DrawFilledTraces(PLANSHET* s, PENCIL* pen, const DrawBlockFltDim& b, double begA,
                          double endA, double begO, double endO, long dA);
    // Vertical strokes wherever the sampled picture reaches the level.
    void DrawThreshold(PLANSHET* s, PENCIL* pen, const DrawBlockFltDim& b, double begA, double endA,
                       double begO, double endO);
    // Records whose index lies in [a, b]: false when there are none.
    bool RecordsOver(double a, double b, unsigned long& first, unsigned long& last);
    // The value of record r at channel position pos along the channel axis
    // starting at beg, between channels; NaN for an unset channel.
    double ValueAt(unsigned long r, double pos, double beg) const;
    // ValueAt over many positions of many rows: the channel and the
    // fraction toward the next channel of each position are found once
    // (channel -1 where no channel holds the position).
    struct ChannelSpots {
        std::vector<long> channel;
        std::vector<double> fraction;
    };
    ChannelSpots Spots(const std::vector<double>& positions, double beg) const;
    void SampleRow(unsigned long r, const ChannelSpots& spots, double* out) const;
    void DrawChannelCurves(unsigned long r, PLANSHET* s, PENCIL* pen, double begA, double endA,
                           double begO, double endO);

    unsigned long channels_ = 0;
    unsigned long packs_ = 1;
    std::string typeIndexData_;
    DimExtremes ext_;
    float begIndex_ = 0.0f;
    float deltaIndex_ = 1.0f;
    std::unique_ptr<DATA> begSeries_;
    std::unique_ptr<DATA> gainSeries_;
    std::unique_ptr<DATA> shiftSeries_;
    std::unique_ptr<DATA> stepSeries_;
    // Look of each record, as a number into looks_ (0 the default look).
    std::vector<uint32_t> lookOf_;
    std::vector<DimRowLook> looks_{DimRowLook{}};
    std::map<uint64_t, uint32_t> lookNumbers_;
    // Set while a base operation runs that moves rows itself.
    bool inBase_ = false;
    DataFloatDimLegParams legParam_;
    LEGENDFLTDIM* legend_ = nullptr;
    // The records the colour-filled traces clamped at the window's left
    // and right edge; the next drawing after a scroll starts or ends there.
    unsigned long firstClipped_ = 0;
    unsigned long lastClipped_ = 0;
    unsigned long drawRecord_ = 0;  // owned by the base as the series' legend
    std::vector<unsigned char> hookRow_;
    // The channels' blocks taken with the rows, for the edit stamp and
    // record count they were taken at.
    std::shared_ptr<const DimChannelBlocks> channelBlocks_;
    uint64_t channelBlocksStamp_ = 0;
    unsigned long channelBlocksCount_ = 0;
};

DATAFLOATDIM* new_DATAFLOATDIM(const std::string& name, unsigned long channels,
                               unsigned long capacity, OBJ* parent, unsigned long packs,
                               bool begIndexSeries, bool gainSeries, bool shiftSeries,
                               bool stepSeries);
void delete_DATAFLOATDIM(DATAFLOATDIM* series);

// The index and channel c of each of n rows laid out as a multi-channel
// series lays them out (rowBytes bytes a row: the index, then the channels),
// from rows on: the points a curve of that one channel shows.
void ReadChannelPoints(const unsigned char* rows, unsigned long rowBytes, unsigned long c,
                       unsigned long n, POSITIONPHYS* out);
// The points of records first .. first + n - 1 of a curve that shows
// channel c of a multi-channel series through its hooks: read straight from
// the rows of source when one is given and holds them all, else record by
// record through the curve's own GetIndex and GetData (mode 1).
void ReadCurvePoints(DATA* curve, DATAFLOATDIM* source, unsigned long c, unsigned long first,
                     unsigned long n, POSITIONPHYS* out);
