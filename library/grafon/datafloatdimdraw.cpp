// Drawing a multi-channel series: one row as a curve over its channels
// (the program's style), one row as a polar diagram, and every row as a
// curve over the channel axis. Device work stays proportional to the
// window: the single-row curve samples once per device column, the polar
// styles once per channel.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendfltdim.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

constexpr int kCopyPen = 13;
// Radians per degree: 180 times this is about 3.14159.
constexpr float kDegree = 0.0174533f;

// Compares the word, not the value: an unset channel reads as NaN, and NaN equals nothing, itself
// included. A NaN with another bit pattern is not unset here, so callers that must stop those as
// well test isnan or isfinite besides.
bool Unset(float v) {
    return std::bit_cast<uint32_t>(v) == DATAFLOATDIM::kUnset;
}

// Rows are raw bytes, so the value is copied out; reading through a cast pointer would break the
// aliasing rules of the language.
float ReadFloat(const void* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// Scratch points reused from call to call; a vector grows geometrically.
std::vector<POSITIONPHYS>& Scratch() {
    // One vector serves all callers, and each call empties it. A function must not keep using the
    // reference across a call to another function that takes Scratch too, or its points vanish;
    // DrawRow and DrawBand both hold it while they draw.
    static std::vector<POSITIONPHYS> points;
    points.clear();
    return points;
}

// Draws the collected run and empties it in either case, so callers use it as a break in the
// curve. A run of one point draws nothing here, unlike in DrawBand, which doubles a lone point.
void Line(PLANSHET* s, PENCIL* pen, std::vector<POSITIONPHYS>& run) {
    if (run.size() >= 2) s->LinePhys(run.data(), int(run.size()), pen, kCopyPen);
    run.clear();
}

// The window in physical values and the strip a scroll uncovered.
struct Window {
    double begA, endA, begO, endO;  // the whole window
    double stripBegA, stripEndA, stripBegO, stripEndO;
    double upA, upO;  // physical units per point
    // Abscissa scroll in points since the last drawing; 0 when nothing moved or when the scroll
    // was as long as the window. With 0 the strip along that axis is the whole window.
    long dA = 0;
};

}  // namespace

uint32_t RampColour(float v, float vmin, float vmax, uint32_t cmin, uint32_t cmax) {
    double t = 0;
    // Taken in double, since the difference of two large floats could overflow. A descending ramp
    // works as well: from 10 down to 0, the value 2.5 gives -7.5 / -10 = 0.75.
    const double span = double(vmax) - vmin;
    // A NaN would pass through the clamp and make the integer conversion undefined, and an empty
    // ramp would divide by zero; t stays 0 instead, which gives cmin. For a ramp 0 to 10 and a
    // component 0 to 200, the value 2.5 gives t 0.25 and component 50.
    if (span != 0 && std::isfinite(span) && std::isfinite(v)) t = (double(v) - vmin) / span;
    t = std::clamp(t, 0.0, 1.0);
    uint32_t colour = 0;
    for (int shift : {0, 8, 16}) {
        // Between lo and hi, so the conversion truncates like trunc would.
        const int lo = int(cmin >> shift & 0xFF), hi = int(cmax >> shift & 0xFF);
        colour |= uint32_t(std::clamp(int(lo + t * (hi - lo)), 0, 255)) << shift;
    }
    return colour;
}

namespace {

// Sets the surface's frame from the draw block and works out the window.
Window Frame(PLANSHET* s, const DrawBlockFltDim& b, int32_t* lastScroll) {
    // Must run before the drawing methods, which read the scales it puts on the surface. The
    // window's begin is the draw block's begin plus the scroll turned into physical units.
    Window w{};
    s->BegOGren(float(b.BEGGRENO + double(s->ScrollOffsetO()) * b.SCALEO * s->ResolutionO()));
    s->ScaleO(b.SCALEO);
    s->BegAGren(float(b.BEGGRENA + double(s->ScrollOffsetA()) * b.SCALEA * s->ResolutionA()));
    s->ScaleA(b.SCALEA);
    w.begA = s->BegAGren();
    w.begO = s->BegOGren();
    w.upA = double(s->ResolutionA()) * b.SCALEA;
    w.upO = double(s->ResolutionO()) * b.SCALEO;
    const long la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    w.endA = w.begA + la * w.upA;
    w.endO = w.begO + lo * w.upO;
    long dA = s->ScrollOffsetA() - long(lastScroll[0]);
    long dO = s->ScrollOffsetO() - long(lastScroll[1]);
    // A scroll of a whole window length or more leaves no old picture to keep, so it counts as no
    // scroll and the strip becomes the whole window.
    if (std::labs(dA) >= la) dA = 0;
    if (std::labs(dO) >= lo) dO = 0;
    w.dA = dA;
    // A positive scroll uncovers the far end, a negative one the near end. With 100 points of 2
    // units from 0, a scroll of 10 gives the strip 180 to 200 and a scroll of -10 gives 0 to 20.
    w.stripBegA = dA > 0 ? w.begA + (la - dA) * w.upA : w.begA;
    w.stripEndA = dA < 0 ? w.stripBegA + std::labs(dA) * w.upA : w.endA;
    w.stripBegO = dO > 0 ? w.begO + (lo - dO) * w.upO : w.begO;
    w.stripEndO = dO < 0 ? w.stripBegO + std::labs(dO) * w.upO : w.endO;
    if (lastScroll) {
        // Remembers the scroll this drawing was made for, so the next call measures from here. A
        // caller that does not draw has to pass a copy, as FindObj does, or the next drawing would
        // miss its strip.
        lastScroll[0] = s->ScrollOffsetA();
        lastScroll[1] = s->ScrollOffsetO();
    }
    return w;
}

}  // namespace

void DATAFLOATDIM::MakeArray(long first, long last, float begA, float endA, float beg, float step,
                             float gain, float shift, const float* values, long& count,
                             POSITIONPHYS* out) {
    count = 0;
    // The count is already 0 here, so a refused call leaves the caller with an empty curve.
    if (!values || !out || first > last) return;
    long i0 = first, i1 = last;
    // The window can be turned into channel numbers only with a usable step; otherwise the whole
    // span first to last is taken. With beg 0, step 0.5 and the window 1 to 2, the channels are 2
    // to 4. Taking the smaller and the larger quotient lets a negative step work too.
    if (step != 0 && std::isfinite(step)) {
        const double a = std::trunc((double(begA) - beg) / step);
        const double b = std::trunc((double(endA) - beg) / step);
        const double lo = std::min(a, b), hi = std::max(a, b);
        // The part of the row over the window; a window wider than the row
        // on both sides takes the whole row.
        i0 = long(std::clamp(lo, double(first), double(last) + 1));
        // The limits one past either end make a window beside the row give an empty loop: right of
        // it i0 becomes last + 1, left of it i1 becomes first - 1. Clamping before the conversion
        // also keeps huge quotients within the range of long.
        i1 = long(std::clamp(hi, double(first) - 1, double(last)));
    }
    for (long c = i0; c <= i1; ++c) {
        const float v = values[c];
        // Shift comes before gain: the value 3 with shift 1 and gain 2 gives 8. The position is
        // worked out from the channel number, so rounding does not build up along the row.
        out[count++] = {float(double(c) * step + beg), Unset(v) ? v : (v + shift) * gain};
    }
}

namespace {

// Draws the runs of points whose coordinate along one axis lies in the band
// [lo, hi], each extended to where the curve crosses the band's edge; NaN
// coordinates break the curve.
void DrawBand(const POSITIONPHYS* p, long count, float lo, float hi, bool alongA, PLANSHET* s,
              PENCIL* pen) {
    // Lets the caller give the band's edges in either order; the tests below need lo to be the
    // smaller.
    if (lo > hi) std::swap(lo, hi);
    auto along = [&](const POSITIONPHYS& q) { return alongA ? q.x : q.y; };
    auto across = [&](const POSITIONPHYS& q) { return alongA ? q.y : q.x; };
    auto make = [&](double a, double c) {
        return alongA ? POSITIONPHYS{float(a), float(c)} : POSITIONPHYS{float(c), float(a)};
    };
    // A NaN along the band fails both comparisons by itself; across the band nothing is compared,
    // so NaN has to be tested there.
    auto inside = [&](const POSITIONPHYS& q) {
        return along(q) >= lo && along(q) <= hi && !std::isnan(across(q));
    };
    // The point where the segment from a (outside) to b reaches the band.
    auto cross = [&](const POSITIONPHYS& a, const POSITIONPHYS& b) {
        // The point a lies outside, so it is past one of the two edges, and that edge is where the
        // segment enters. With hi 10, a at 12 with 0 across and b at 8 with 4 across give the
        // crossing at 10 with 2 across.
        const double edge = along(a) > hi ? hi : lo;
        if (along(a) == along(b)) return make(edge, across(a));
        return make(edge, across(a) + (edge - along(a)) * (double(across(b)) - across(a)) /
                                          (double(along(b)) - along(a)));
    };
    // A neighbour at infinity along the band would make the crossing infinity divided by infinity,
    // a NaN point, so the run then ends at its own last point.
    auto usable = [&](const POSITIONPHYS& q) {
        return !std::isnan(q.x) && !std::isnan(q.y) && std::isfinite(along(q));
    };
    std::vector<POSITIONPHYS>& run = Scratch();
    for (long k = 0; k < count;) {
        if (!inside(p[k])) {
            ++k;
            continue;
        }
        long e = k;
        while (e + 1 < count && inside(p[e + 1])) ++e;
        run.clear();
        // The crossing is taken from the outside point toward the run, here before the run's
        // points and below after them, so the points stay in curve order.
        if (k > 0 && usable(p[k - 1])) run.push_back(cross(p[k - 1], p[k]));
        run.insert(run.end(), p + k, p + e + 1);
        if (e + 1 < count && usable(p[e + 1])) run.push_back(cross(p[e + 1], p[e]));
        if (run.size() == 1) run.push_back(run.front());  // a lone point shows as a dot
        s->LinePhys(run.data(), int(run.size()), pen, kCopyPen);
        // The point at e + 1 is known to be outside or past the end, so the search goes on from
        // there.
        k = e + 1;
    }
}

}  // namespace

void DATAFLOATDIM::DrawCanvas(long count, POSITIONPHYS* p, float, float, float begO, float endO,
                              PLANSHET* s, PENCIL* pen) {
    if (!p || count <= 0 || !s) return;
    DrawBand(p, count, begO, endO, false, s, pen);
}

unsigned char DATAFLOATDIM::Draw(unsigned long r, char full) {
    // Recorded before any check, so it names the last request even when nothing could be drawn.
    drawRecord_ = r;
    PLANSHET* s = PlanshetCurrent();
    PENCIL* pen = PencilCurrent();
    DrawBlockFltDim* b = Block();
    if (NumbElements() == 0 || !pen || !s || !b) return 0;
    const int type = b->TYPEDRAW & 0xFFFF;
    // A low word such as 0xFF07 marks the series hidden. Returning ahead of Frame leaves the
    // surface's frame and the remembered scroll as they were.
    if ((type & 0xFF00) == 0xFF00) return 1;
    const Window w = Frame(s, *b, DrawOffsets());
    legParam_.pen = pen;
    legParam_.surface = s;

    unsigned char result = 0;
    if (full == 0) {
        // The series waits for the legend's layout pass: while the legend reports 0, the drawing
        // below and the link are skipped. Once it has been drawn the result is 1, even if the
        // chosen row then turns out to be a null row.
        if (!legend_ || !legend_->Draw(&legParam_)) return 0;
        result = 1;
    }
    switch (type) {
        case 7:
            if (DrawRow(r, s, pen, w.stripBegA, w.endA, w.stripBegO, w.stripEndO)) result = 1;
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            if (DrawPolar(r, type, s, pen, *b)) result = 1;
            break;
        case 3:
        case 12:
        case 14:
        case 15:
            // The traces receive the ordinate range twice, as the whole window and as the
            // uncovered strip, whereas along the abscissa they get the strip alone.
            DrawTraces(r, type, s, pen, *b, w.stripBegA, w.stripEndA, w.begO, w.endO, w.stripBegO,
                       w.stripEndO);
            result = 1;
            break;
        case 4:
            // Gets the whole window together with the scroll distance instead of a strip, because
            // this style restarts from the records it clamped at the window's edges.
            DrawFilledTraces(s, pen, *b, w.begA, w.endA, w.begO, w.endO, w.dA);
            result = 1;
            break;
        case 5:
            DrawThreshold(s, pen, *b, w.stripBegA, w.stripEndA, w.begO, w.endO);
            result = 1;
            break;
        case 6:
            DrawColourMap(s, pen, *b, w.stripBegA, w.stripEndA, w.begO, w.endO);
            result = 1;
            break;
        case 13: {
            DrawChannelCurves(r, s, pen, w.stripBegA, w.stripEndA, w.stripBegO, w.stripEndO);
            result = 1;
            break;
        }
        default:
            // Styles this series does not draw (and hidden ones, such as
            // the legend-only 0x107) leave the plot empty.
            result = 1;
            break;
    }
    if (LinkCurrent()) LinkCurrent()->Draw();
    return result;
}

bool DATAFLOATDIM::IsNullRow(unsigned long r) {
    // Record 0 and numbers past the end count as null rows, so callers can pass a record number
    // without checking its range first.
    if (r == 0 || r >= Count()) return true;
    // The row's index takes the first 4 bytes of the record; the channels follow it.
    const unsigned char* row = Record(r) + 4;
    const unsigned long n = Floats();
    for (unsigned long j = 0; j < n; ++j)
        if (!Unset(ReadFloat(row + 4 * j))) return false;
    return true;
}

// Answers the fallback when there is no companion, no such record, no data, the no-value word or a
// NaN, so drawing can use the result in arithmetic directly.
float DATAFLOATDIM::CompanionAt(const std::unique_ptr<DATA>& c, unsigned long r, float fallback) {
    if (!c || r >= c->NumbElements()) return fallback;
    const void* p = c->GetData(r, 0);
    if (!p) return fallback;
    const float v = ReadFloat(p);
    return std::bit_cast<uint32_t>(v) == DATA::kNoValueBits || std::isnan(v) ? fallback : v;
}

bool DATAFLOATDIM::DrawRow(unsigned long r, PLANSHET* s, PENCIL* pen, double begA, double endA,
                           double begO, double endO) {
    // False is kept for a row with nothing to show; an unusable scale below draws nothing but
    // still counts as done.
    if (IsNullRow(r)) return false;
    const long channels = long(std::min<unsigned long>(channels_, Floats()));
    const double beg = CompanionAt(begSeries_, r, 0);
    const double end = double(deltaIndex_) * channels_ + beg;
    const double up = double(s->ResolutionA()) * s->ScaleA();
    // Bounds the loop by the window's width, twice over with two to spare, however small a column
    // is against the range asked for.
    const long columns = 2L * std::max(1, s->LengthAbsciss()) + 2;
    if (!(up > 0) || !std::isfinite(up)) return true;
    const unsigned char* row = Record(r) + 4;
    auto value = [&](long i) { return ReadFloat(row + 4 * i); };
    std::vector<POSITIONPHYS>& run = Scratch();
    // A window that starts left of the channel axis draws from its start.
    const double from = std::max(begA, beg);
    for (long n = 0; n < columns; ++n) {
        const double x = from + n * up;
        if (x > endA || x > end) break;
        const long i = long(std::trunc(x));
        if (i < 0 || i + 1 >= channels) continue;
        const float a = value(i), c = value(i + 1);
        // Interpolating from or toward an unset channel would give NaN, so the curve is broken
        // between its set neighbours.
        if (Unset(a) || Unset(c)) {
            Line(s, pen, run);
            continue;
        }
        const double y = a + (x - i) * (double(c) - a);
        if (y >= begO && y <= endO)
            run.push_back({float(x), float(y)});
        else
            Line(s, pen, run);
    }
    Line(s, pen, run);
    return true;
}

bool DATAFLOATDIM::DrawPolar(unsigned long r, int type, PLANSHET* s, PENCIL* pen,
                             const DrawBlockFltDim& b) {
    if (IsNullRow(r)) return false;
    const double delta = deltaIndex_;
    // The ordinate's far end serves as the radius of the outer circle, and rMax is the value that
    // falls on it once the begin value BEGGRENRO is added.
    const float R = s->Point2PhysO(s->LengthOrdinat());
    const float rMax = R + b.BEGGRENRO;
    if (!std::isfinite(R) || !std::isfinite(rMax)) return true;
    // Channels around the circle, never more than the row holds.
    unsigned long k360 = channels_;
    // One turn is enough: a step of 7 degrees gives 360 / 7 = 51.4, so 52 channels at most, and a
    // step of 1 stops a row of 400 channels at 360.
    if (delta > 0) k360 = std::min<unsigned long>(k360, (unsigned long)std::ceil(360.0 / delta));
    const unsigned long floats = Floats();
    const unsigned char* row = Record(r) + 4;
    const bool fullCircle = delta > 0 && double(channels_) * delta >= 360.0;
    const bool lines = type == 8 || type == 11;
    const unsigned long packs = (type == 10 || type == 11) ? packs_ : 1;
    // The value BEGGRENRO lies at the centre and rMax at radius R. The absolute difference sets
    // the sense of rotation: with ZEROPOL 0, theta 90 lands at 90 degrees for DIRECTPOL 0 and at
    // 270 for DIRECTPOL 360.
    auto at = [&](double theta, double radius) {
        const float angle = float((std::fabs(double(b.DIRECTPOL) - theta) + b.ZEROPOL) * kDegree);
        return s->ConvertPol2Dec(angle, float(radius - b.BEGGRENRO));
    };
    // Not a place on the diagram but a mark for a gap: with R 100 it is 101, 101, which fails the
    // bounds test further down and so ends the run.
    const POSITIONPHYS breakPoint{R + 1, R + 1};
    std::vector<POSITIONPHYS> points;
    for (unsigned long p = 0; p < packs; ++p) {
        // Channel k of pack p; a single-pack style reads the first pack.
        auto value = [&](unsigned long k, float& v) {
            const unsigned long j = packs > 1 ? k * packs_ + p : k;
            if (k >= k360 || j >= floats) return false;
            v = ReadFloat(row + 4 * j);
            return !Unset(v) && std::isfinite(v);
        };
        PENCIL ramp("", nullptr);
        PENCIL* use = pen;
        if (packs > 1 || type == 10 || type == 11) {
            ramp.WIDTH = pen->WIDTH;
            ramp.STYLE = pen->STYLE;
            // The colour follows the pack's number, not its values: on a ramp from 0 to 4, pack 1
            // lies a quarter of the way up. A pen of its own keeps the series pen unchanged.
            ramp.COLOR = int(RampColour(float(p), b.VMIN, b.VMAX, b.CMIN, b.CMAX));
            use = &ramp;
        }
        points.clear();
        for (unsigned long k = 0; k < k360; ++k) {
            const double theta = double(k) * delta;
            float v;
            if (!value(k, v)) {
                if (lines) points.push_back(breakPoint);
                continue;
            }
            if (!lines) {
                // Dots below the begin value or above the outer circle are put at the centre.
                // Repeats in a row are dropped next, so a stretch of such channels costs a single
                // point.
                const POSITIONPHYS q = at(theta, v < b.BEGGRENRO || v > rMax ? b.BEGGRENRO : v);
                if (points.empty() || points.back().x != q.x || points.back().y != q.y)
                    points.push_back(q);
                continue;
            }
            if (v <= rMax) {
                points.push_back(at(theta, std::max(v, b.BEGGRENRO)));
                continue;
            }
            // Above the outer circle: cut where the line crosses it.
            float prev, next;
            // The previous value must be below rMax and v is above it, so the division for the
            // crossing cannot be by zero. With prev 8, v 12, rMax 10, a step of 10 and theta 50,
            // the line leaves the circle at 40 + 2 * 10 / 4 = 45 degrees.
            const bool hasPrev = k > 0 && value(k - 1, prev) && prev < rMax;
            // The last channel's neighbour is channel 0, which counts as one only if the channels
            // go all the way round.
            const unsigned long n = k + 1 < k360 ? k + 1 : 0;
            const bool hasNext =
                k > 0 && (k + 1 < k360 || fullCircle) && value(n, next) && next < rMax;
            if (hasPrev)
                points.push_back(
                    at(theta - delta + (rMax - prev) * delta / (double(v) - prev), rMax));
            // The break between the two crossings keeps them from being joined by a chord. Inside
            // a stretch of channels above the circle nothing is added, since the break made on
            // leaving still holds.
            if (hasPrev || hasNext || k == 0) points.push_back(breakPoint);
            if (hasNext)
                points.push_back(at(theta + (rMax - v) * delta / (double(next) - v), rMax));
        }
        if (!lines) {
            if (!points.empty()) s->PointPhys(points.data(), int(points.size()), use, kCopyPen);
            continue;
        }
        // Repeating the first point closes the trace; if that point is a break, no closing line
        // appears.
        if (!points.empty()) points.push_back(points.front());
        std::vector<POSITIONPHYS> run;
        for (const POSITIONPHYS& q : points) {
            if (std::fabs(q.x) <= std::fabs(R) && std::fabs(q.y) <= std::fabs(R))
                run.push_back(q);
            else
                Line(s, use, run);
        }
        Line(s, use, run);
    }
    return true;
}

double DATAFLOATDIM::ValueAt(unsigned long r, double pos, double beg) const {
    const long channels = long(std::min<unsigned long>(channels_, Floats()));
    const double step = deltaIndex_;
    if (channels <= 0 || !(step > 0)) return NAN;
    const double t = (pos - beg) / step;
    // The first test is written as a negation so that a NaN position is refused as well. The upper
    // limit is included, because the last channel answers for its own position.
    if (!(t >= 0) || t > double(channels - 1)) return NAN;
    // Truncation is rounding down here, as t is not negative. With beg 10 and step 0.5, position
    // 11.25 gives t 2.5: halfway between channels 2 and 3.
    const long c = long(t);
    const unsigned char* row = Record(r) + 4;
    const float a = ReadFloat(row + 4 * c);
    if (Unset(a)) return NAN;
    // The last channel stands for itself: there is no channel after it.
    if (c + 1 >= channels) return a;
    const float n = ReadFloat(row + 4 * (c + 1));
    if (Unset(n)) return NAN;
    return a + (t - c) * (double(n) - a);
}

// Applies the position rules of ValueAt once for many rows. The result holds only for rows with
// this begin, the present channel step and the present channel count. An unusable step makes t
// NaN, which fails the test and gives channel -1.
DATAFLOATDIM::ChannelSpots DATAFLOATDIM::Spots(const std::vector<double>& positions,
                                               double beg) const {
    ChannelSpots spots;
    const long channels = long(std::min<unsigned long>(channels_, Floats()));
    const double step = deltaIndex_;
    spots.channel.reserve(positions.size());
    spots.fraction.reserve(positions.size());
    for (double pos : positions) {
        const double t = channels > 0 && step > 0 ? (pos - beg) / step : NAN;
        const bool held = t >= 0 && t <= double(channels - 1);
        const long c = held ? long(t) : -1;
        spots.channel.push_back(c);
        spots.fraction.push_back(held ? t - double(c) : 0.0);
    }
    return spots;
}

// Gives what ValueAt gives at the same positions, unset neighbours and the last channel included,
// so a change to one has to be made in the other.
void DATAFLOATDIM::SampleRow(unsigned long r, const ChannelSpots& spots, double* out) const {
    const long channels = long(std::min<unsigned long>(channels_, Floats()));
    const unsigned char* row = Record(r) + 4;
    for (size_t j = 0; j < spots.channel.size(); ++j) {
        const long c = spots.channel[j];
        double v = NAN;
        if (c >= 0) {
            const float a = ReadFloat(row + 4 * c);
            if (!Unset(a)) {
                if (c + 1 >= channels) {
                    v = a;
                } else {
                    const float n = ReadFloat(row + 4 * (c + 1));
                    if (!Unset(n)) v = a + spots.fraction[j] * (double(n) - a);
                }
            }
        }
        out[j] = v;
    }
}

namespace {

// The colour map's cells, column by column; bounded so that a large
// window is drawn in batches instead of overflowing.
constexpr size_t kMaxCells = size_t(1) << 20;
constexpr uint32_t kNoColour = PLANSHET::kNoCellColour;

}  // namespace

void DATAFLOATDIM::DrawColourMap(PLANSHET* s, PENCIL* seriesPen, const DrawBlockFltDim& b,
                                 double begA, double endA, double begO, double endO) {
    const unsigned long count = Count();
    const double upA = double(s->ResolutionA()) * s->ScaleA();
    const double upO = double(s->ResolutionO()) * s->ScaleO();
    // A count below 2 means there is no record besides the null row, and the record arithmetic
    // below relies on at least one.
    if (count < 2 || !(upA > 0) || !(upO > 0) || !(deltaIndex_ > 0)) return;
    // The two forms of GetIndex run in opposite directions: given a float it answers a record
    // number, given a record number it answers that record's index. A 0 here is the null row, so
    // the map starts at record 1.
    unsigned long r0 = GetIndex(float(begA), 1), r1 = GetIndex(float(endA), 1);
    if (r0 == 0) r0 = 1;
    // The first record at or after the window's end; the last one when the
    // window ends past the records.
    if (r1 == 0 && endA >= GetIndex(count - 1, 0))
        r1 = count - 1;
    else if (r1 + 1 < count)
        ++r1;
    if (r1 == 0 || r1 >= count) r1 = count - 1;
    const double x0 = std::max(begA, double(GetIndex(r0, 0)));
    const double x1 = std::min(endA, double(GetIndex(r1, 0)));
    const long columnsMax = 2L * std::max(1, s->LengthAbsciss()) + 2;

    // The device rows: the channel positions in view, one per device row.
    const double beg = CompanionAt(begSeries_, r0, 0);
    const double axisEnd = beg + deltaIndex_ * double(channels_ ? channels_ - 1 : 0);
    const double p0 = std::max(beg, begO), p1 = std::min(axisEnd, endO);
    std::vector<double> positions;
    std::vector<int> rows;
    for (long j = 0; j <= s->LengthOrdinat(); ++j) {
        const double pos = p0 + j * upO;
        if (pos > p1) break;
        positions.push_back(pos);
        // One device row per position, counted from the first: converting
        // each would round some rows together and leave others empty.
        rows.push_back(s->Phys2PointO(float(p0)) + int(j));
    }
    const size_t height = positions.size();
    if (height == 0) return;

    PENCIL pen("", nullptr);
    pen.COLOR = seriesPen->COLOR;
    pen.WIDTH = 1;
    pen.STYLE = seriesPen->STYLE;
    std::vector<int32_t> columns;
    // The cells are kept from call to call: a full window is megabytes,
    // which fresh pages on every redraw would cost more than filling.
    static std::vector<uint32_t> colours;
    colours.clear();
    auto flush = [&] {
        s->ColourCells(columns.data(), columns.size(), rows.data(), height, colours.data(), &pen,
                       kCopyPen);
    };
    // With 1000 device rows a batch holds 1048 columns. At least 2 are needed, because a batch
    // starts with the last column of the one before and must have room for a new one.
    const size_t columnCap = std::max<size_t>(2, kMaxCells / height);
    colours.reserve(std::min<size_t>(columnCap, size_t(columnsMax)) * height);
    const ChannelSpots spots = Spots(positions, beg);
    std::vector<double> here(height), there(height);
    unsigned long sampled = ~0ul;  // none yet
    double taken = -3.4e38;
    for (long n = 0; n < columnsMax; ++n) {
        // The last column lands on the last record despite rounding.
        const double x = std::min(x0 + n * upA, x1);
        // With x0 0, a column of 1 and x1 10.7, step 11 is within half a column of the end and is
        // held to 10.7; step 12 ends the loop.
        if (x0 + n * upA > x1 + upA / 2) break;
        const unsigned long r = GetIndex(float(x), 1);
        // The last record stands alone at its index.
        const unsigned long next = r + 1 < count ? r + 1 : r;
        if (r == 0 || IsNullRow(r) || IsNullRow(next)) continue;
        const double ia = GetIndex(r, 0), ib = GetIndex(next, 0);
        // A column is added only if its record's index lies at least one column width past the
        // last position taken. With a width of 1 and the last at 5, a record at 5.4 is passed over
        // and one at 6 is taken; the first always passes.
        if (ia - taken < upA) continue;
        taken = x;
        // Two records at the same index would divide by zero; the earlier one then stands alone.
        const double f = ib > ia ? std::clamp((x - ia) / (ib - ia), 0.0, 1.0) : 0.0;
        if (columns.size() == columnCap) {
            // A full grid is drawn; its last column starts the next one.
            flush();
            colours.erase(colours.begin(), colours.end() - long(height));
            columns.assign(1, columns.back());
        }
        columns.push_back(s->Phys2PointA(float(x)));
        if (r != sampled) {
            // Neighbouring columns mostly fall between the same two records.
            if (r == sampled + 1 && next == r + 1) {
                // The later row of the last pair is the earlier row of this one, so swapping saves
                // sampling it again. The starting value of sampled wraps to 0 when 1 is added, and
                // r is at least 1, so the first column cannot take this branch.
                std::swap(here, there);
            } else {
                SampleRow(r, spots, here.data());
            }
            SampleRow(next, spots, there.data());
            sampled = r;
        }
        for (size_t j = 0; j < height; ++j) {
            const double va = here[j], vb = there[j];
            // An unset channel in either record makes v NaN, even where f is 0, and the cell stays
            // without colour, as do cells below LEVELCOMPARE.
            const double v = va + f * (vb - va);
            colours.push_back(std::isnan(v) || v < b.LEVELCOMPARE
                                  ? kNoColour
                                  : RampColour(float(v), b.VMIN, b.VMAX, b.CMIN, b.CMAX));
        }
    }
    flush();
    if (!columns.empty()) seriesPen->COLOR = pen.COLOR;  // the last colour drawn
}

void DATAFLOATDIM::DrawChannelCurves(unsigned long r, PLANSHET* s, PENCIL*, double begA,
                                     double endA, double begO, double endO) {
    const unsigned long count = Count();
    // Record 0 asks for all records, and the null row itself is left out by starting at 1.
    const unsigned long from = r == 0 ? 1 : r, to = r == 0 ? count - 1 : r;
    if (r >= count || channels_ == 0) return;
    // Large enough for whatever MakeArray returns, as a pack's span is at most the channel count.
    std::vector<POSITIONPHYS> curve(channels_);
    for (unsigned long i = from; i <= to && i < count; ++i) {
        const DimRowLook look = RowLook(i);
        if (!look.visible) continue;
        const DimRowStatistics st = RowStatistics(i);
        // Such a row reports kNoChannel as its first channel, which is no position to start a span
        // from.
        if (st.count == 0) continue;
        const float step = CompanionAt(stepSeries_, i, deltaIndex_);
        // The companion's value is added to the series' own begin, while the step, gain and shift
        // from the companions are used as they are.
        const float beg = begIndex_ + CompanionAt(begSeries_, i, 0);
        const float gain = CompanionAt(gainSeries_, i, 1.0f);
        const float shift = CompanionAt(shiftSeries_, i, 0);
        const unsigned char* row = Record(i) + 4;
        for (unsigned long p = 0; p < packs_; ++p) {
            // Stops at a pack the row does not hold in full, so the copy below stays inside the
            // record.
            if ((p + 1) * channels_ > Floats()) break;
            std::vector<float> values(channels_);
            std::memcpy(values.data(), row + 4 * p * channels_, 4 * channels_);
            if (std::all_of(values.begin(), values.end(), Unset)) continue;
            // The set span of the row, kept within the pack.
            const long first =
                long(std::min<unsigned long>(st.firstChannel % channels_, channels_ - 1));
            const long last = long(std::min<unsigned long>(st.lastChannel, channels_ - 1));
            long n = 0;
            MakeArray(first, last, float(begA), float(endA), beg, step, gain, shift, values.data(),
                      n, curve.data());
            PENCIL pen("", nullptr);
            // The look's colour moves down one byte per pack: 0x112233 gives 0x1122 for pack 1 and
            // 0x11 for pack 2, and pack 4 starts over with the full colour.
            pen.COLOR = int(look.colour >> (8 * (p % 4)));
            pen.WIDTH = look.width;
            pen.STYLE = int(look.style + p);
            if (n > 0)
                DrawCanvas(n, curve.data(), float(begA), float(endA), float(begO), float(endO), s,
                           &pen);
        }
    }
}

OBJ* DATAFLOATDIM::FindObj(const char* type, void* query) {
    auto* q = static_cast<HitQuery*>(query);
    PLANSHET* s = PlanshetCurrent();
    PENCIL* pen = PencilCurrent();
    DrawBlockFltDim* b = Block();
    if (!q || !type || std::string_view(type) != kClassName || q->kind != 1 || !s || !pen || !b ||
        !s->PointInRegion(q->x, q->y) || (b->TYPEDRAW & 0xFF) <= 1)
        return nullptr;
    // Frame writes the present scroll into what it is given. The copy keeps a hit test from using
    // up the scroll that the next Draw needs to find its strip.
    int32_t scroll[2] = {DrawOffsets()[0], DrawOffsets()[1]};
    const Window w = Frame(s, *b, scroll);
    legParam_.pen = pen;
    legParam_.surface = s;
    const POSITIONPOINT p = s->ConvertRel2AO(q->x, q->y);
    const double A = Point2PhysA(p.x, s, 0), O = Point2PhysO(p.y, s, 0);
    const double beg = begIndex_, end = double(channels_) * deltaIndex_ + beg;
    // For the channel curves the channel axis lies along the abscissa and values along the
    // ordinate, so the hit area is the rectangle of the channel span and the value extremes. The
    // other styles have record indices along the abscissa and channels along the ordinate.
    if ((b->TYPEDRAW & 0xFF) == 13)
        return beg <= A && A <= end && ext_.valueMin <= O && O <= ext_.valueMax ? this : nullptr;
    const unsigned long n = NumbElements();
    unsigned long first = GetIndex(float(w.stripBegA), 1), last = GetIndex(float(w.stripEndA), 1);
    if (first == 0) first = 1;
    if (last == 0 && w.dA == 0) last = n ? n - 1 : 0;
    if (first > last) std::swap(first, last);
    const double i0 = GetIndex(first, 0), i1 = GetIndex(last, 0);
    // The last record is given some width past its index, the span shared out over the count:
    // indices 0 to 100 with 11 records accept up to about 109.1. With a single record in view the
    // abscissa is not tested.
    const bool hit = beg <= O && O <= end &&
                     (first == last || (i0 <= A && A <= i1 + (i1 - i0) / std::max(1ul, n)));
    return hit ? this : nullptr;
}

namespace {

struct AxisMap {
    double b, e;
    int length;
};

}  // namespace

// Works from the draw block and the surface's scroll, not from the frame set by the last drawing,
// so conversions are right before a series has been drawn. Without a block or surface both ends
// stay 0.
static AxisMap MapA(DrawBlockFltDim* blk, PLANSHET* s, char ignoreScroll) {
    AxisMap m{0, 0, s ? s->LengthAbsciss() : 0};
    if (!blk || !s) return m;
    const double per = double(blk->SCALEA) * s->ResolutionA();
    m.b = blk->BEGGRENA + (ignoreScroll ? 0 : s->ScrollOffsetA() * per);
    m.e = m.length * per + m.b;
    return m;
}

static AxisMap MapO(DrawBlockFltDim* blk, PLANSHET* s, char ignoreScroll) {
    AxisMap m{0, 0, s ? s->LengthOrdinat() : 0};
    if (!blk || !s) return m;
    const double per = double(blk->SCALEO) * s->ResolutionO();
    m.b = blk->BEGGRENO + (ignoreScroll ? 0 : s->ScrollOffsetO() * per);
    m.e = m.length * per + m.b;
    return m;
}

// With an axis from 10 to 30 over 100 points, point 25 is 15. ToPoint goes the other way, from 15
// back to 25.
static float ToPhys(const AxisMap& m, int p) {
    return m.length == 0 ? 0 : float(m.b + p * (m.e - m.b) / m.length);
}

static int ToPoint(const AxisMap& m, float x) {
    // Equal ends come from a missing draw block or a zero scale, and would divide by zero.
    if (m.length == 0 || m.e == m.b) return 0;
    return TruncToPoint(m.length * (x - m.b) / (m.e - m.b));
}

float DATAFLOATDIM::Point2PhysA(int p, PLANSHET* s, char ignore) {
    return ToPhys(MapA(Block(), s, ignore), p);
}
float DATAFLOATDIM::Point2PhysO(int p, PLANSHET* s, char ignore) {
    return ToPhys(MapO(Block(), s, ignore), p);
}
int DATAFLOATDIM::Phys2PointA(float x, PLANSHET* s, char ignore) {
    return ToPoint(MapA(Block(), s, ignore), x);
}
int DATAFLOATDIM::Phys2PointO(float y, PLANSHET* s, char ignore) {
    return ToPoint(MapO(Block(), s, ignore), y);
}
