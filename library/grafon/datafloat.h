#pragma once
// The float curve: records of a float index and a float value, read as a
// piecewise linear function (a null value on either side of a segment breaks
// it), drawn on its surface with the scale, origin and draw type kept in its
// pen's draw block, and hit by the pointer within 4 points.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "grafon/data.h"
#include "grafon/legendflt.h"
#include "grafon/lf.h"
#include "grafon/planshet.h"
#include "grafon/recordsummary.h"

class LEGENDFLT;
class PENCIL;
class PLANSHET;

// The parameter block of a float curve's pen, set key by key with
// DataDrawFltPencil. Scales are physical units per millimetre; the origins
// are the values at the start of each axis.
struct DrawBlockFlt {
    float SCALEO;
    float SCALEA;
    float BEGGRENO;
    float BEGGRENA;
    int32_t TYPEDRAW;  // see DATAFLOAT::Draw; a second byte 0xFF hides the curve
    LF FONT;           // value labels (draw type 4)
};

// The pen's draw block, or null when the pen has none (or too small a one).
DrawBlockFlt* DrawBlockOf(PENCIL* pen);
// The pen's draw block, created zero-filled when missing.
DrawBlockFlt* MakeDrawBlock(PENCIL& pen);

class DATAFLOAT : public DATA {
  public:
    static constexpr const char* kClassName = "DATAFLOAT";
    // Within this many points of the pointer the curve is hit.
    static constexpr int kHitDistance = 4;

    enum TypeDraw : int32_t {
        kNothing = 0,
        kLegendOnly = 1,
        kLegendAndLabels = 2,
        kPagingCurve = 3,
        kValueLabels = 4,
        kNumericTicks = 5,
        kTimeTicks = 6,
        kClippedCurve = 7,
    };

    // Creates the curve's legend "LEGENDAFLT&" + name under the root. The
    // first float curve of the process registers "ObjfloatTable".
    DATAFLOAT(const std::string& name, unsigned long capacity, OBJ* parent);
    ~DATAFLOAT() override;

    static bool isAddFunc;

    using DATA::AddDataBuf;
    using DATA::GetData;
    using DATA::GetIndex;
    using DATA::SetData;
    using DATA::SetDataPointer;

    void Sorting(const char*) override;
    OBJ* FindObj(const char* type, void* query) override;
    void AddDataBuf(const void* src, unsigned long n) override;
    // Replaces the data records and sorts them.
    void SetDataPointer(const void* src, unsigned long n) override;
    unsigned long SetData(const void* v, unsigned long i) override;
    // The script's set hook may replace value and index first; its value is
    // written back through v as well, so v must point to writable memory
    // when a set hook is named.
    unsigned long SetData(const void* v, float x) override;

    // The value at x, interpolated between the neighbouring records; mode 2
    // extrapolates along the first and last pair. The null value outside the
    // data (other modes) and on a segment with a null end.
    float Value(float x, int mode);
    // The same answer through the series interface: the pointer refers to a
    // cell of the calling thread, valid until its next call. Prefer Value.
    void* GetData(float x, int mode) override;

    void GetSlang(float x) override;
    void GetMinValueSlang() override;
    void GetMaxValueSlang() override;
    void GetMinIndexSlang() override;
    void GetMaxIndexSlang() override;
    void GetVISlang(unsigned long i) override;

    // Draws the part of the curve the last scroll of its surface uncovered
    // (the whole window otherwise) in the pen's draw type; non-zero when
    // something was drawn.
    unsigned char Draw(unsigned long, char) override;

    // 0 bit-identical; 1 a > b; -1 a < b; 2 equal but different bits (0.0
    // and -0.0), unordered, or a null pointer.
    int Compare(const void* a, const void* b) override;
    // Rescans the extremes unless no record changed since the last rescan.
    void MaxMinTune() override;

    // Conversions with the scale and origin of the curve's own pen; the
    // surface's scroll is left out when ignoreScroll is not 0. 0 when the
    // curve has no draw block or the axis has no length.
    float Point2PhysA(int p, PLANSHET* surface, char ignoreScroll) override;
    float Point2PhysO(int p, PLANSHET* surface, char ignoreScroll) override;
    int Phys2PointA(float x, PLANSHET* surface, char ignoreScroll) override;
    int Phys2PointO(float y, PLANSHET* surface, char ignoreScroll) override;

    // A long curve read in place is drawn with a summary of its values by
    // blocks, kept beside the records; off, every drawing reads every record
    // of its strip (the picture is the same either way).
    void DrawFromSummary(bool on) { drawFromSummary_ = on; }
    bool DrawFromSummary() const { return drawFromSummary_; }
    // Bytes the summary holds now (0 before the first drawing that used it).
    size_t SummaryBytes();
    // Brings the summary up to date now, as the drawing would: a reader
    // that appends a long curve piece by piece extends it with each piece,
    // so that the first drawing does not build it for all records at once.
    void BringSummary();

    // A curve whose hooks supply its records (with a PointsKey hook) keeps
    // points made ahead, off the window's thread: what the hooks give for
    // records 0 .. n - 1 (record 0 is taken from the hooks here). The
    // drawing reads them where they lie, as it reads records of its own,
    // while the hooks' key is the one they were kept under; after that they
    // are dropped. False, and nothing kept, when the hooks have no key now
    // or the count is not the curve's.
    bool KeepPoints(std::vector<POSITIONPHYS>&& points);
    // The points kept, while they still hold; null otherwise.
    const POSITIONPHYS* KeptPoints();

    DataFloatLegParams& LegParam() { return legParam_; }
    LEGENDFLT* LegendFlt() const;
    DrawBlockFlt* Block() { return DrawBlockOf(PencilCurrent()); }

    float NullFloat() { return ReadValue(NullValue()); }
    bool IsNullFloat(float v);
    static float ReadValue(const void* p);

  protected:
    bool PlainFloatValues() const override { return true; }
    void TakeBlockSummary(grafon::RecordSummary&& made) override;

  private:
    struct Axis {
        float origin;  // value at the axis start, scroll applied or not
        double span;   // value across the axis length
        int length;
    };
    Axis AxisA(PLANSHET* s, bool ignoreScroll);
    Axis AxisO(PLANSHET* s, bool ignoreScroll);
    // Whether the drawing reads the records where they lie (no hooks supply
    // them).
    bool ReadInPlace();
    // Draws the records between the abscissa values from and to; true when
    // paging moved the ordinate window.
    bool DrawCurve(PLANSHET* s, PENCIL* pen, double from, double to, bool paging, double spanO);

    DataFloatLegParams legParam_;
    // Built by the drawing, on the thread that draws, under the lock: two
    // threads drawing the same curve at once take turns.
    grafon::RecordSummary summary_;
    std::mutex summaryLock_;
    bool drawFromSummary_ = true;
    std::vector<POSITIONPHYS> keptPoints_;
    uint64_t keptKey_ = 0;
};

DATAFLOAT* new_DATAFLOAT(const std::string& name, unsigned long capacity, OBJ* parent);
void delete_DATAFLOAT(DATAFLOAT* curve);
