/*
 * Converts physical coordinates to points along two axis segments, from there to device
 * coordinates, and back. The drawing methods that take physical points get their scale from
 * PointsPerUnit, draw nothing when a span is zero, and hand the converted points to the matching
 * point-level method, such as LinePoint or FillPoint. Lines and fills are thinned on the way,
 * since many samples may share one device column. Axis segments, region corner and physical bounds
 * are shared state read again on each call, so a change takes effect with the next conversion.
 */
#include "grafon/planshet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "grafon/columnreduce.h"
#include "grafon/cpudispatch.h"
#include "grafon/physconvert.h"

namespace {

// Length of a segment in points, truncated toward zero.
int SegmentLength(const REGIONPOINT& s) {
    // Widened to double before subtracting, so far-apart ends cannot overflow an int. A segment
    // from (0,0) to (3,4) has length 5.
    const double dx = double(s.x2) - s.x1;
    const double dy = double(s.y2) - s.y1;
    return TruncToPoint(std::sqrt(dx * dx + dy * dy));
}

bool BreakBits(const POSITIONPHYS& p) {
    return IsPhysBreak(p.x) || IsPhysBreak(p.y);
}

}  // namespace

PLANSHET::PLANSHET(const char* name, const REGIONPOINT* region, const REGIONPOINT* absciss,
                   const REGIONPOINT* ordinat, float resolutionA, float resolutionO, void* device,
                   const char* deviceName, OBJ* parent)
    : OBJ(name ? name : "", parent), resolutionA_(resolutionA), resolutionO_(resolutionO) {
    TypeObj(kClassName);
    if (region) region_ = *region;
    if (absciss) absciss_ = *absciss;
    if (ordinat) ordinat_ = *ordinat;
    Device(device, deviceName);
}

PLANSHET::~PLANSHET() = default;

void PLANSHET::AbsRegion(int x1, int y1, int x2, int y2) {
    region_ = {x1, y1, x2, y2};
    // Runs after region_ is set, so RefreshParams works with the new rectangle.
    RefreshParams();
}

void PLANSHET::Absciss(int x1, int y1, int x2, int y2) {
    absciss_ = {x1, y1, x2, y2};
}

void PLANSHET::Ordinat(int x1, int y1, int x2, int y2) {
    ordinat_ = {x1, y1, x2, y2};
}

int PLANSHET::LengthAbsciss() {
    return SegmentLength(absciss_);
}

int PLANSHET::LengthOrdinat() {
    return SegmentLength(ordinat_);
}

// Scales the distance from the axis start by points per unit: with a start of 0, a span of 10 and
// an axis 200 points long, x = 2.5 gives 50. A zero span has no scale and answers 1.
int PLANSHET::Phys2PointA(float x) {
    const double span = SpanA();
    if (span == 0) return 1;
    return TruncToPoint((double(x) - begAGren_) * LengthAbsciss() / span);
}

int PLANSHET::Phys2PointO(float y) {
    const double span = SpanO();
    if (span == 0) return 1;
    return TruncToPoint((double(y) - begOGren_) * LengthOrdinat() / span);
}

// Goes the other way from Phys2PointA; here the axis length is the divisor, so an axis of length
// zero answers 0.
float PLANSHET::Point2PhysA(int p) {
    const int len = LengthAbsciss();
    if (len == 0) return 0;
    return float(begAGren_ + double(p) * SpanA() / len);
}

float PLANSHET::Point2PhysO(int p) {
    const int len = LengthOrdinat();
    if (len == 0) return 0;
    return float(begOGren_ + double(p) * SpanO() / len);
}

// Each device coordinate follows the abscissa if that segment changes in it, else the ordinate, so
// the axes may be swapped. With the abscissa from (50,300) to (250,300) and the ordinate from
// (50,300) to (50,100), a = 100 and o = 50 give x = 50 + 100 * 200 / 200 = 150 and y = 300 + 50 *
// -200 / 200 = 250. Products are formed in 64 bits, since two ints multiplied can exceed 32.
POSITIONPOINT PLANSHET::AxisToDevice(int a, int o, bool addCorner) {
    const int64_t la = LengthAbsciss();
    const int64_t lo = LengthOrdinat();
    if (la == 0 || lo == 0) return {0, 0};
    int64_t x, y;
    if (absciss_.x1 != absciss_.x2)
        x = absciss_.x1 + int64_t(a) * (int64_t(absciss_.x2) - absciss_.x1) / la;
    else
        x = ordinat_.x1 + int64_t(o) * (int64_t(ordinat_.x2) - ordinat_.x1) / lo;
    if (absciss_.y1 != absciss_.y2)
        y = absciss_.y1 + int64_t(a) * (int64_t(absciss_.y2) - absciss_.y1) / la;
    else
        y = ordinat_.y1 + int64_t(o) * (int64_t(ordinat_.y2) - ordinat_.y1) / lo;
    if (addCorner) {
        x += region_.x1;
        y += region_.y1;
    }
    return {TruncToPoint(double(x)), TruncToPoint(double(y))};
}

void PLANSHET::ConvertAO2RelInPlace(POSITIONPOINT* points, int count) {
    if (!points || count <= 0) return;
    const int64_t la = LengthAbsciss();
    const int64_t lo = LengthOrdinat();
    if (la == 0 || lo == 0) {
        std::fill(points, points + count, POSITIONPOINT{0, 0});
        return;
    }
    // The same mapping as AxisToDevice, with the choice of axis, origin and divisor made once
    // before the loop. A change to the formula there has to be repeated here, or single points and
    // whole arrays would land apart.
    const bool xFromA = absciss_.x1 != absciss_.x2;
    const bool yFromA = absciss_.y1 != absciss_.y2;
    const int64_t x0 = (xFromA ? absciss_.x1 : ordinat_.x1) + (pathDepth_ == 0 ? region_.x1 : 0);
    const int64_t y0 = (yFromA ? absciss_.y1 : ordinat_.y1) + (pathDepth_ == 0 ? region_.y1 : 0);
    const int64_t xd =
        xFromA ? int64_t(absciss_.x2) - absciss_.x1 : int64_t(ordinat_.x2) - ordinat_.x1;
    const int64_t yd =
        yFromA ? int64_t(absciss_.y2) - absciss_.y1 : int64_t(ordinat_.y2) - ordinat_.y1;
    const int64_t xl = xFromA ? la : lo;
    const int64_t yl = yFromA ? la : lo;
    for (int i = 0; i < count; ++i) {
        // Both inputs are read before the point is overwritten, because with swapped axes device x
        // comes from the ordinate and device y from the abscissa.
        const int64_t xs = xFromA ? points[i].x : points[i].y;
        const int64_t ys = yFromA ? points[i].x : points[i].y;
        points[i] = {TruncToPoint(double(x0 + xs * xd / xl)),
                     TruncToPoint(double(y0 + ys * yd / yl))};
    }
}

POSITIONPOINT PLANSHET::DeviceToAxis(int x, int y, bool subtractCorner) {
    const double la = LengthAbsciss();
    const double lo = LengthOrdinat();
    if (la == 0 || lo == 0) return {0, 0};
    double px = x, py = y;
    if (subtractCorner) {
        px -= region_.x1;
        py -= region_.y1;
    }
    // Device units per axis point, with the sign giving direction: an ordinate running from y =
    // 300 up to y = 100 over 200 points has kOy = -1, so a smaller device y means a larger
    // ordinate.
    const double kAx = (double(absciss_.x2) - absciss_.x1) / la;
    const double kAy = (double(absciss_.y2) - absciss_.y1) / la;
    const double kOx = (double(ordinat_.x2) - ordinat_.x1) / lo;
    const double kOy = (double(ordinat_.y2) - ordinat_.y1) / lo;
    if (kAx != 0 && kOy != 0)
        return {TruncToPoint((px - ordinat_.x1) / kAx), TruncToPoint((py - absciss_.y1) / kOy)};
    if (kAy != 0 && kOx != 0)
        return {TruncToPoint((py - absciss_.y1) / kAy), TruncToPoint((px - ordinat_.x1) / kOx)};
    // Segments not parallel to the device axes have no such inverse.
    return {x, y};
}

// The region corner is added while pathDepth_ is zero, which makes the result equal to
// ConvertAO2Abs; at any other depth it is left out. ConvertRel2AO tests the same condition, so the
// pair stays consistent as long as the depth does not change between the calls.
POSITIONPOINT PLANSHET::ConvertAO2Rel(int a, int o) {
    return AxisToDevice(a, o, pathDepth_ == 0);
}

POSITIONPOINT PLANSHET::ConvertRel2AO(int x, int y) {
    return DeviceToAxis(x, y, pathDepth_ == 0);
}

POSITIONPOINT PLANSHET::ConvertAO2Abs(int a, int o) {
    return AxisToDevice(a, o, true);
}

POSITIONPOINT PLANSHET::ConvertAbs2AO(int x, int y) {
    return DeviceToAxis(x, y, true);
}

// Both edges belong to the region, so a rectangle with x1 equal to x2 still holds one column; one
// with its corners reversed holds no point.
bool PLANSHET::PointInRegion(int x, int y) {
    return region_.x1 <= x && x <= region_.x2 && region_.y1 <= y && y <= region_.y2;
}

void PLANSHET::StrokesPoint(const PenStroke* strokes, size_t count, int rop) {
    for (size_t i = 0; i < count; ++i) {
        POSITIONPOINT p[2] = {strokes[i].a, strokes[i].b};
        LinePoint(p, 2, strokes[i].pen, rop);
    }
}

// The running totals are updated before ScrollRegion is called, so code reached from there already
// sees the new position.
void PLANSHET::ScrollPoint(long dx, long dy, long a1, long o1, long a2, long o2) {
    scrollA_ += int32_t(dx);
    scrollO_ += int32_t(dy);
    ScrollRegion(dx, dy, a1, o1, a2, o2);
}

void PLANSHET::ScrollPhys(float da, float dor) {
    const double spanA = SpanA();
    const double spanO = SpanO();
    if (spanA == 0 || spanO == 0) return;
    const int la = LengthAbsciss();
    const int lo = LengthOrdinat();
    // The shift applies to the whole axis area. With 200 points over a span of 10, da = 0.5 moves
    // 10 points; a shift that comes to less than one point is dropped, not carried over to the
    // next call.
    ScrollPoint(TruncToPoint(da * la / spanA), TruncToPoint(dor * lo / spanO), 0, 0, la, lo);
}

namespace {

constexpr int kPinnedLow = -int(kPointLimit);  // where TruncToPoint puts NaN

// Below this many points, or fewer than this many points a column, the
// points are reduced one by one.
constexpr int kColumnWalkMinimum = 256;
constexpr double kColumnWalkDensity = 8.0;

// Highest and lowest of ys[from, to), folded into hi and lo.
template <int>
[[gnu::always_inline]] inline void FoldExtremesBody(const int* ys, int from, int to, int& hi,
                                                    int& lo) {
    // Works on local copies because hi and lo are int references that could alias ys; without that
    // possibility the loop can be vectorised. Starting from the caller's values lets a column be
    // folded in several runs.
    int h = hi, l = lo;
    for (int j = from; j < to; ++j) {
        h = std::max(h, ys[j]);
        l = std::min(l, ys[j]);
    }
    hi = h;
    lo = l;
}

[[gnu::optimize("O3"), gnu::target("avx2")]] void FoldExtremesAvx2(const int* ys, int from, int to,
                                                                   int& hi, int& lo) {
    // The template argument serves to give the two wrappers separate bodies, each compiled for its
    // wrapper's instruction set.
    FoldExtremesBody<1>(ys, from, to, hi, lo);
}

[[gnu::optimize("O3")]] void FoldExtremesPlain(const int* ys, int from, int to, int& hi, int& lo) {
    FoldExtremesBody<0>(ys, from, to, hi, lo);
}

void FoldExtremes(const int* ys, int from, int to, int& hi, int& lo) {
    if (grafon::CpuHasAvx2())
        FoldExtremesAvx2(ys, from, to, hi, lo);
    else
        FoldExtremesPlain(ys, from, to, hi, lo);
}

// Painting code may leave the upper halves of the wide vector registers in
// use, after which every narrow vector instruction pays for a merge (a long
// conversion pass then runs at half speed or worse); clearing them first
// keeps it at full speed.
void ClearUpperVectorState() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx");
    if (wide) asm volatile("vzeroupper");
#endif
}

// Appends a closed column: five or more points as first, maximum, minimum,
// last; fewer as they came.
[[gnu::noinline]] void CloseColumn(std::vector<POSITIONPOINT>& out, int x, int count, int y1,
                                   int y2, int y3, int y4, int hi, int lo, int last) {
    // Ordinates 3, 9, 1, 4, 6 become 3, 9, 1, 6, which paints the same vertical extent and joins
    // the neighbouring columns at the same heights. A count of 0 appends nothing, so callers may
    // close a column that was never opened.
    if (count >= 5) {
        out.insert(out.end(), {{x, y1}, {x, hi}, {x, lo}, {x, last}});
        return;
    }
    const int ys[4] = {y1, y2, y3, y4};
    for (int i = 0; i < count; ++i) out.push_back({x, ys[i]});
}

}  // namespace

// kA and kO are written just when the answer is true; callers must not read them after false.
bool PLANSHET::PointsPerUnit(double& kA, double& kO) {
    const double spanA = SpanA();
    const double spanO = SpanO();
    if (spanA == 0 || spanO == 0) return false;
    kA = LengthAbsciss() / std::fabs(spanA);
    kO = LengthOrdinat() / std::fabs(spanO);
    return true;
}

// False means the walk does not suit these points and the caller has to draw them another way;
// true with an empty out means there is nothing to draw.
bool PLANSHET::ReduceByColumnWalk(const POSITIONPHYS* points, int count,
                                  const grafon::OrdinateWindow* window,
                                  std::vector<POSITIONPOINT>& out,
                                  const grafon::SummarisedRecords* summary) {
    out.clear();
    double kA, kO;
    // PointsPerUnit comes last in the chain, so passing this line guarantees that kA and kO are
    // set.
    if (!points || count < kColumnWalkMinimum || !PointsPerUnit(kA, kO)) return false;
    const double begA = begAGren_;
    // The distance between the first and last abscissa estimates how many columns are covered.
    // Over 800 columns, 10000 points pass (6400 < 10000); over 2000 columns they do not (16000).
    // If either end is NaN the comparison is false and the walk is refused.
    const double first = (double(points[0].x) - begA) * kA;
    const double last = (double(points[count - 1].x) - begA) * kA;
    return std::fabs(last - first) * kColumnWalkDensity < count &&
           grafon::ReduceByColumns(points, count, begA, kA, begOGren_, kO, out, window, summary);
}

bool PLANSHET::ReduceInWindow(const POSITIONPHYS* points, int count, float lo, float hi,
                              std::vector<POSITIONPOINT>& out,
                              const grafon::SummarisedRecords* summary) {
    const grafon::OrdinateWindow window{lo, hi};
    return ReduceByColumnWalk(points, count, &window, out, summary);
}

// Where the walk does not apply, LinePhys tries it again without the summary
// (failing alike) and reduces point by point.
void PLANSHET::LinePhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop,
                        const grafon::SummarisedRecords& summary) {
    std::vector<POSITIONPOINT> buf;
    if (points && count > 0 && ReduceByColumnWalk(points, count, nullptr, buf, &summary)) {
        if (!buf.empty()) LinePoint(buf.data(), int(buf.size()), pen, rop);
        return;
    }
    LinePhys(points, count, pen, rop);
}

// One linear pass: each point is converted, and a run of points in one device
// column collapses to four (first, maximum, minimum, last), so the device
// sees at most four points per column however long the series is. The buffer
// belongs to the call and grows only as far as the reduced polyline needs.
void PLANSHET::LinePhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop) {
    if (!points || count <= 0) return;
    double kA, kO;
    if (!PointsPerUnit(kA, kO)) return;
    const double begA = begAGren_;
    const double begO = begOGren_;

    std::vector<POSITIONPOINT> buf;
    // Many points a column in index order: found column by column.
    if (ReduceByColumnWalk(points, count, nullptr, buf)) {
        if (!buf.empty()) LinePoint(buf.data(), int(buf.size()), pen, rop);
        return;
    }
    // Room for four points a column plus a little slack, but not more than the input: a million
    // points on an axis of 800 start with space for 3216. Breaks or points off the axis can need
    // more, and the vector then grows.
    buf.reserve(std::min<size_t>(size_t(count), 4 * size_t(LengthAbsciss()) + 16));
    // The open column, in locals so the scan runs in registers: its first
    // four ordinates as they came and, from the second point on, the highest,
    // the lowest and the last.
    int cx = 0, cn = 0, y1 = 0, y2 = 0, y3 = 0, y4 = 0, hi = 0, lo = 0, last = 0;
    ClearUpperVectorState();
    constexpr int kBlock = 1024;
    int xs[kBlock], ys[kBlock];
    // Conversion goes through fixed stack arrays a block at a time. The open column lives outside
    // this loop, so one that straddles a block boundary continues unbroken.
    for (int base = 0; base < count; base += kBlock) {
        const int n = std::min(kBlock, count - base);
        grafon::ConvertPhysBlock(points + base, n, begA, kA, begO, kO, xs, ys);
        int slowUntil = 0;  // points that must go one by one (a break may be among them)
        for (int j = 0; j < n; ++j) {
            // The common case: a long run in the open column. Find where it
            // ends and fold its extremes in one pass; a pinned ordinate in it
            // may be a break, so such a run goes point by point instead.
            if (j >= slowUntil && cn >= 4 && xs[j] == cx && cx != kPinnedLow) {
                // With cn at least 4, y1 to y4 are already filled, so a run can only alter the
                // extremes, the count and the last ordinate. Columns at the pinned abscissa are
                // kept out because their points may be breaks.
                int end = j + 1;
                while (end < n && xs[end] == cx) ++end;
                // Folds into trial copies; hi and lo take them over only once the run is known to
                // hold no pinned ordinate.
                int h = hi, l = lo;
                FoldExtremes(ys, j, end, h, l);
                if (l != kPinnedLow) {
                    hi = h;
                    lo = l;
                    cn += end - j;
                    last = ys[end - 1];
                    // The loop's own increment then moves on to the first point after the run.
                    j = end - 1;
                    continue;
                }
                // Marks the run as one to take singly; without it, each of its points would scan
                // the rest of the run again.
                slowUntil = end;
            }
            const int px = xs[j], py = ys[j];
            // The cheap integer test filters nearly all points. A pinned value may also be an
            // ordinary number far out of range, so the original floats decide whether it is a
            // break.
            if ((px == kPinnedLow || py == kPinnedLow) && BreakBits(points[base + j]))
                [[unlikely]] {
                CloseColumn(buf, cx, cn, y1, y2, y3, y4, hi, lo, last);
                // Zeroing the count makes the next point open a new column even in the same cx, so
                // no line is drawn across the break.
                cn = 0;
                if (!buf.empty()) LinePoint(buf.data(), int(buf.size()), pen, rop);
                buf.clear();
                // LinePoint has just run painting code, so the state is cleared again before
                // scanning goes on.
                ClearUpperVectorState();
                continue;
            }
            // The cn > 0 test is needed because cx starts at 0 and keeps its value after a break:
            // a first point in that column would otherwise join a column that does not exist.
            if (px == cx && cn > 0) [[likely]] {
                ++cn;
                if (cn <= 4) [[unlikely]] {
                    if (cn == 2)
                        y2 = py;
                    else if (cn == 3)
                        y3 = py;
                    else
                        y4 = py;
                }
                hi = std::max(hi, py);
                lo = std::min(lo, py);
                last = py;
            } else {
                CloseColumn(buf, cx, cn, y1, y2, y3, y4, hi, lo, last);
                cx = px;
                cn = 1;
                y1 = py;
                // The first ordinate is left out of the extremes because it is sent separately as
                // y1. Ordinates 9, 3, 1, 4, 6 therefore give 9, 6, 1, 6. Starting from the
                // opposite limits lets the second point set both.
                hi = std::numeric_limits<int>::min();
                lo = std::numeric_limits<int>::max();
            }
        }
    }
    // The last column has no successor to close it, so it is closed here before the final polyline
    // goes out.
    CloseColumn(buf, cx, cn, y1, y2, y3, y4, hi, lo, last);
    if (!buf.empty()) LinePoint(buf.data(), int(buf.size()), pen, rop);
}

// Fills keep two points per device column (first and last); a coordinate
// below its axis origin is pinned to the origin.
void PLANSHET::FillPhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop) {
    if (!points || count <= 0) return;
    double kA, kO;
    if (!PointsPerUnit(kA, kO)) return;
    std::vector<POSITIONPOINT> buf;
    buf.reserve(std::min<size_t>(size_t(count), 2 * size_t(LengthAbsciss()) + 16));
    for (int i = 0; i < count; ++i) {
        const POSITIONPHYS& p = points[i];
        if (IsPhysBreak(p.x)) {
            // A break in the abscissa ends the current outline, and the points after it form a
            // separate fill.
            if (!buf.empty()) FillPoint(buf.data(), int(buf.size()), pen, rop);
            buf.clear();
            continue;
        }
        const int px = std::max(0, TruncToPoint((p.x - double(begAGren_)) * kA));
        const int py = std::max(0, TruncToPoint((p.y - double(begOGren_)) * kO));
        const size_t n = buf.size();
        // Once a column holds two points, the second is overwritten: ordinates 2, 5, 3 in one
        // column leave 2 and 3. The first stays, so the outline enters and leaves the column at
        // the right heights.
        if (n >= 2 && buf[n - 1].x == px && buf[n - 2].x == px) {
            buf[n - 1].y = py;
            continue;
        }
        buf.push_back({px, py});
    }
    if (!buf.empty()) FillPoint(buf.data(), int(buf.size()), pen, rop);
}

void PLANSHET::PointPhys(const POSITIONPHYS* points, int count, PENCIL* pen, int rop) {
    if (!points || count <= 0) return;
    double kA, kO;
    if (!PointsPerUnit(kA, kO)) return;
    std::vector<POSITIONPOINT> buf;
    buf.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        buf.push_back({TruncToPoint((points[i].x - double(begAGren_)) * kA),
                       TruncToPoint((points[i].y - double(begOGren_)) * kO)});
    // Points are not thinned here: the buffer holds one for each input, which is why count is
    // passed on unchanged.
    PointPoint(buf.data(), count, pen, rop);
}

void PLANSHET::CirclePhys(const POSITIONPHYS* centre, float radius, PENCIL* pen, int rop) {
    if (!centre) return;
    double kA, kO;
    if (!PointsPerUnit(kA, kO)) return;
    POSITIONPOINT c{TruncToPoint((centre->x - double(begAGren_)) * kA),
                    TruncToPoint((centre->y - double(begOGren_)) * kO)};
    // The radius is measured in ordinate units for both directions, so the circle stays round when
    // the two axes have different scales.
    CirclePoint(&c, TruncToPoint(radius * kO), pen, rop);
}

void PLANSHET::ArcPhys(const POSITIONPHYS* centre, float radiusA, float radiusO, float angle1,
                       float angle2, PENCIL* pen, int rop) {
    if (!centre) return;
    double kA, kO;
    if (!PointsPerUnit(kA, kO)) return;
    POSITIONPOINT c{TruncToPoint((centre->x - double(begAGren_)) * kA),
                    TruncToPoint((centre->y - double(begOGren_)) * kO)};
    // Unlike a circle, an arc scales each radius by its own axis, so equal physical radii may give
    // an ellipse; the angles are passed on as given.
    ArcPoint(&c, TruncToPoint(radiusA * kA), TruncToPoint(radiusO * kO), angle1, angle2, pen, rop);
}

void PLANSHET::PrintTextPhys(POSITIONPHYS point, const char* text, int colour, const void* font,
                             int bkcolour, int mode) {
    double kA, kO;
    if (!PointsPerUnit(kA, kO)) return;
    PrintText(text, TruncToPoint((point.x - double(begAGren_)) * kA),
              TruncToPoint((point.y - double(begOGren_)) * kO), colour, font, bkcolour, mode);
}

// The angle is in radians and comes first here, whereas ConvertDec2Pol returns the radius in the
// first field and the angle in the second.
POSITIONPHYS PLANSHET::ConvertPol2Dec(float angle, float radius) {
    return {float(radius * std::cos(double(angle))), float(radius * std::sin(double(angle)))};
}

POSITIONPHYS PLANSHET::ConvertDec2Pol(float x, float y) {
    const float radius = float(std::sqrt(double(x) * x + double(y) * y));
    constexpr double pi = std::numbers::pi;
    double angle = 0;  // also the answer at the origin
    if (x != 0 && y != 0) {
        angle = std::atan2(double(y), double(x));
        // atan2 answers between -pi and pi; adding a full turn below the axis brings the angle
        // into the range from 0 to 2 pi. For (1, -1), -pi/4 becomes 7 pi/4. Points on an axis are
        // handled by the branches below, and the positive x axis keeps the initial 0.
        if (y < 0) angle += 2 * pi;
    } else if (x == 0 && y > 0) {
        angle = pi / 2;
    } else if (x == 0 && y < 0) {
        angle = 3 * pi / 2;
    } else if (x < 0 && y == 0) {
        angle = pi;
    }
    return {radius, float(angle)};
}

OBJ* PLANSHET::FindObj(const char* type, void* query) {
    if (!query) return nullptr;
    auto* q = static_cast<HitQuery*>(query);
    // Set before the other checks, so a query that fails them does not keep the zone of an earlier
    // hit.
    q->zone = 0xFF;
    if (!type || std::strcmp(type, TypeObj()) != 0 || q->kind != 1) return nullptr;
    const POSITIONPOINT p = ConvertRel2AO(q->x, q->y);
    const int a = p.x, o = p.y;
    const int la = LengthAbsciss(), lo = LengthOrdinat();
    // Zones 1 and 4 do not end the search, so later tests may replace them. With la = 400 and lo =
    // 300, the point (200, 305) leaves zone 1 with a null result, while (200, 295) lies inside the
    // area and ends as zone 3 with this object.
    if (lo - 10 <= o && o <= lo + 10) q->zone = 1;
    // Tested before the band around the ordinate, so a point near the origin counts as zone 2. The
    // band has no limit along the abscissa and also catches points beyond its ends.
    if (-10 <= o && o <= 10) {
        q->zone = 2;
        return this;
    }
    if (la - 2 <= a && a <= la + 2) q->zone = 4;
    if (-2 <= a && a <= 2) {
        q->zone = 5;
        return this;
    }
    if (0 <= o && o <= lo && 0 <= a && a <= la) {
        q->zone = 3;
        return this;
    }
    return nullptr;
}

// Answers 0 for a slanted segment and for one of zero length, so callers must allow for neither
// letter.
char PLANSHET::AbscissOrnt() const {
    if (absciss_.x1 == absciss_.x2 && absciss_.y1 != absciss_.y2) return 'v';
    if (absciss_.x1 != absciss_.x2 && absciss_.y1 == absciss_.y2) return 'h';
    return 0;
}

char PLANSHET::OrdinatOrnt() const {
    if (ordinat_.x1 == ordinat_.x2 && ordinat_.y1 != ordinat_.y2) return 'v';
    if (ordinat_.x1 != ordinat_.x2 && ordinat_.y1 == ordinat_.y2) return 'h';
    return 0;
}

const std::string& PLANSHET::LayoutExpression(int i) const {
    // Static, so the reference returned for a number out of range stays valid after the call.
    static const std::string empty;
    if (i < 0 || i >= kLayoutExpressions) return empty;
    return layout_[size_t(i)];
}

void PLANSHET::LayoutExpression(int i, const std::string& text) {
    if (i < 0 || i >= kLayoutExpressions) return;
    layout_[size_t(i)] = text;
}
