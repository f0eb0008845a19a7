#pragma once
// The abstract drawing surface: a rectangle of a device, an abscissa and an
// ordinate segment inside it, and for each axis the device resolution
// (millimetres per point), the physical value at the origin and the scale
// (physical units per millimetre). It converts between physical values, the
// axis frame, the drawing frame and device points, and hands device points to
// the few operations that a concrete surface (window, printer) supplies.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grafon/obj.h"

class PENCIL;
namespace grafon {
struct OrdinateWindow;
struct SummarisedRecords;
}

struct REGIONPOINT {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const REGIONPOINT&) const = default;
};

struct POSITIONPOINT {
    int32_t x = 0, y = 0;
    bool operator==(const POSITIONPOINT&) const = default;
};

// A physical point; a coordinate whose bits are all set breaks a polyline.
struct POSITIONPHYS {
    float x = 0, y = 0;
};

// One of a batch of two-point strokes, each with its own pen.
struct PenStroke {
    POSITIONPOINT a, b;
    PENCIL* pen = nullptr;
};

inline constexpr uint32_t kPhysBreakBits = 0xFFFFFFFFu;

inline float PhysBreak() {
    float f;
    std::memcpy(&f, &kPhysBreakBits, sizeof f);
    return f;
}

inline bool IsPhysBreak(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == kPhysBreakBits;
}

// The record a caller hands to FindObj of a surface, curve or legend.
#pragma pack(push, 1)
struct HitQuery {
    uint8_t kind = 0;  // 1: a point
    int32_t x = 0;     // device points
    int32_t y = 0;
    uint32_t reserved = 0;  // not read by the library
    uint8_t zone = 0xFF;    // written by the hit test: the part hit, 0xFF for none
};
#pragma pack(pop)

class PLANSHET : public OBJ {
public:
    static constexpr const char* kClassName = "PLANSHET";
    static constexpr int kLayoutExpressions = 12;

    // Each rectangle given (not null) is copied; the device handle and name
    // are stored with Device().
    PLANSHET(const char* name, const REGIONPOINT* region, const REGIONPOINT* absciss,
             const REGIONPOINT* ordinat, float resolutionA, float resolutionO, void* device,
             const char* deviceName, OBJ* parent);
    ~PLANSHET() override;

    virtual REGIONPOINT AbsRegion() const { return region_; }
    virtual void AbsRegion(int x1, int y1, int x2, int y2);
    virtual int HightPoint() { return 0; }
    virtual int WidthPoint() { return 0; }
    virtual float ResolutionA() { return resolutionA_; }
    virtual void ResolutionA(float mmPerPoint) { resolutionA_ = mmPerPoint; }
    virtual float ResolutionO() { return resolutionO_; }
    virtual void ResolutionO(float mmPerPoint) { resolutionO_ = mmPerPoint; }
    virtual float BegAGren() { return begAGren_; }
    virtual void BegAGren(float v) { begAGren_ = v; }
    virtual float ScaleA() { return scaleA_; }
    virtual void ScaleA(float v) { scaleA_ = v; }
    virtual float BegOGren() { return begOGren_; }
    virtual void BegOGren(float v) { begOGren_ = v; }
    virtual float ScaleO() { return scaleO_; }
    virtual void ScaleO(float v) { scaleO_ = v; }
    // font is an LF record (grafon/lf.h) or null for the default font.
    virtual int WidthSymbols(const char*, const void*) { return 0; }
    virtual int HeightSymbols(const char*, const void*) { return 0; }
    // The length a printed text covers along its run, its background box
    // included; WidthSymbols where the device cannot tell.
    virtual int TextLength(const char* text, const void* font) { return WidthSymbols(text, font); }
    virtual void RefreshParams() {}

    // Physical value to axis-frame point and back, with the surface's own
    // origin and scale. Phys2Point answers 1 when the span is 0.
    virtual int Phys2PointA(float x);
    virtual int Phys2PointO(float y);
    virtual float Point2PhysA(int p);
    virtual float Point2PhysO(int p);

    virtual REGIONPOINT Absciss() const { return absciss_; }
    virtual void Absciss(int x1, int y1, int x2, int y2);
    virtual REGIONPOINT Ordinat() const { return ordinat_; }
    virtual void Ordinat(int x1, int y1, int x2, int y2);
    virtual int LengthAbsciss();
    virtual int LengthOrdinat();

    // Axis frame to device points: Abs always adds the region's corner; Rel
    // adds it only outside off-screen drawing (path depth 0), so the result
    // addresses the window there and the region's copy inside a path.
    virtual POSITIONPOINT ConvertAO2Rel(int a, int o);
    virtual POSITIONPOINT ConvertRel2AO(int x, int y);
    virtual POSITIONPOINT ConvertAO2Abs(int a, int o);
    virtual POSITIONPOINT ConvertAbs2AO(int x, int y);
    virtual bool PointInRegion(int x, int y);

    // Device operations a concrete surface supplies. The point arrays hold
    // axis-frame points; a surface may convert them in place.
    virtual void LinePoint(POSITIONPOINT*, int, PENCIL*, int) {}
    // Each stroke as LinePoint draws it, in turn; a surface may draw them
    // together where the raster operation makes their order immaterial.
    virtual void StrokesPoint(const PenStroke* strokes, size_t count, int rop);
    virtual void FillPoint(POSITIONPOINT*, int, PENCIL*, int) {}
    // Adds dx and dy to the accumulated scroll, then ScrollRegion with all six.
    virtual void ScrollPoint(long dx, long dy, long a1, long o1, long a2, long o2);
    virtual void ScrollRegion(long, long, long, long, long, long) {}

    virtual void LinePhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop);
    // LinePhys of points read in place from records that have a summary:
    // the very polyline, its columns' extremes taken from the summary.
    void LinePhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop,
                  const grafon::SummarisedRecords& summary);
    virtual void FillPhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop);
    virtual void ScrollPhys(float da, float dor);
    virtual void PrintText(const char*, int, int, int, const void*, int, int) {}
    virtual void PrintTextPhys(POSITIONPHYS point, const char* text, int colour, const void* font,
                               int bkcolour, int mode);
    virtual bool Active() { return active_; }
    virtual void Active(bool on) { active_ = on; }
    virtual void EraseRegion(int, int, int, int, int) {}
    virtual void BegPath(unsigned long) {}
    // Returns the path depth that remains.
    virtual int EndPath(unsigned long) { return 0; }
    // Returns false when nothing was done (no buffering, or a slot out of range).
    virtual bool CopyPath(unsigned long, unsigned char, unsigned short) { return false; }
    // A grid of colour cells: cell (k, j) covers the axis points from
    // columns[k] up to, not including, columns[k + 1] on the axis row
    // rows[j]; colours holds height colours per column, column after column
    // (0x00BBGGRR, or kNoCellColour to leave the picture as it is). The last
    // column only bounds the one before it. This draws each row's runs of
    // one colour as lines with pen, whose COLOR ends as the last colour
    // drawn; a surface with an image behind it writes the pixels itself.
    static constexpr uint32_t kNoCellColour = 0xFF000000u;
    virtual void ColourCells(const int32_t* columns, size_t n, const int32_t* rows, size_t height,
                             const uint32_t* colours, PENCIL* pen, int rop);
    virtual void CirclePoint(POSITIONPOINT*, int, PENCIL*, int) {}
    virtual void CirclePhys(const POSITIONPHYS* centre, float radius, PENCIL* pen, int rop);
    virtual void PointPoint(POSITIONPOINT*, int, PENCIL*, int) {}
    virtual void PointPhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop);
    // (angle in radians, radius) to (x, y) and (x, y) to (radius, angle).
    virtual POSITIONPHYS ConvertPol2Dec(float angle, float radius);
    virtual POSITIONPHYS ConvertDec2Pol(float x, float y);
    virtual void RenderHint(int) {}
    virtual int RenderHint() { return renderHint_; }
    virtual void ArcPoint(POSITIONPOINT*, int, int, float, float, PENCIL*, int) {}
    virtual void ArcPhys(const POSITIONPHYS* centre, float radiusA, float radiusO, float angle1,
                         float angle2, PENCIL* pen, int rop);

    // Hit test of the axis frame; query is a HitQuery whose zone it writes.
    OBJ* FindObj(const char* type, void* query) override;

    // 'v' for a vertical segment, 'h' for a horizontal one, else 0.
    char AbscissOrnt() const;
    char OrdinatOrnt() const;

    // Accumulated scroll in points; the owner reads and resets it.
    int ScrollOffsetA() const { return scrollA_; }
    void ScrollOffsetA(int points) { scrollA_ = points; }
    int ScrollOffsetO() const { return scrollO_; }
    void ScrollOffsetO(int points) { scrollO_ = points; }

    int PathDepth() const { return pathDepth_; }

    // The layout expressions (abscissa, ordinate, region: four each) the
    // owner evaluates again with CalcCoord when its window changes size.
    const std::string& LayoutExpression(int i) const;
    void LayoutExpression(int i, const std::string& text);

    // Physical span of each axis, with the surface's own resolution getter.
    double SpanA() { return double(scaleA_) * LengthAbsciss() * ResolutionA(); }
    double SpanO() { return double(scaleO_) * LengthOrdinat() * ResolutionO(); }
    // Device points per physical unit along each axis; false when a span is 0
    // (nothing can be drawn then).
    bool PointsPerUnit(double& kA, double& kO);
    // The polyline LinePhys hands the device for a long curve of many points
    // a column, when every ordinate lies within [lo, hi]; false (out empty)
    // when some does not, or the points are not of that kind.
    bool ReduceInWindow(const POSITIONPHYS* points, int count, float lo, float hi,
                        std::vector<POSITIONPOINT>& out,
                        const grafon::SummarisedRecords* summary = nullptr);

protected:
    void SetPathDepth(int depth) { pathDepth_ = depth; }
    // Device point = segment start + step x axis point, step per axis.
    POSITIONPOINT AxisToDevice(int a, int o, bool addCorner);
    POSITIONPOINT DeviceToAxis(int x, int y, bool subtractCorner);
    // ConvertAO2Rel over a whole array, in place, with the segment lengths
    // worked out once.
    void ConvertAO2RelInPlace(POSITIONPOINT* points, int count);
    // The column-by-column reduction of LinePhys, when it applies.
    bool ReduceByColumnWalk(const POSITIONPHYS* points, int count,
                            const grafon::OrdinateWindow* window, std::vector<POSITIONPOINT>& out,
                            const grafon::SummarisedRecords* summary = nullptr);

private:
    REGIONPOINT region_;
    REGIONPOINT absciss_;
    REGIONPOINT ordinat_;
    bool active_ = false;
    int32_t renderHint_ = 0;
    int32_t scrollA_ = 0;
    int32_t scrollO_ = 0;
    float resolutionA_ = 0;
    float resolutionO_ = 0;
    float begAGren_ = 0;
    float scaleA_ = 1;
    float begOGren_ = 0;
    float scaleO_ = 1;
    int pathDepth_ = 0;
    std::array<std::string, kLayoutExpressions> layout_;
};

// Device points never reach this far; coordinates beyond are pinned here.
inline constexpr double kPointLimit = 1073741824.0;  // 2^30

// Truncates toward zero; values beyond +-kPointLimit are pinned there instead
// of overflowing the int, and NaN goes to the lower one.
inline int TruncToPoint(double v) {
    v = v > -kPointLimit ? v : -kPointLimit;
    v = v < kPointLimit ? v : kPointLimit;
    return static_cast<int>(v);
}
