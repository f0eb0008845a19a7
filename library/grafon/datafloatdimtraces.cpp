// Offset traces of a multi-channel series: every record is a line standing
// at its index, its channels running along the ordinate and its values
// deflecting it along the abscissa, optionally filled against a level.
// MakeDim thins a record to at most two points (its extremes) per device
// point along the channel axis; MakeCanvas clips the trace at its level and
// at the window before it is stored, so the surface only gets what shows.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

constexpr int kCopyPen = 13;

bool Unset(float v) {
    return std::bit_cast<uint32_t>(v) == DATAFLOATDIM::kUnset;
}

uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// The point on segment a-b at abscissa x (a's ordinate on an upright
// segment).
POSITIONPHYS AtAbscissa(const POSITIONPHYS& a, const POSITIONPHYS& b, double x) {
    const double dx = double(b.x) - a.x;
    if (dx == 0 || !std::isfinite(dx)) return {float(x), a.y};
    return {float(x), float(a.y + (x - a.x) * (double(b.y) - a.y) / dx)};
}

POSITIONPHYS AtOrdinate(const POSITIONPHYS& a, const POSITIONPHYS& b, double y) {
    const double dy = double(b.y) - a.y;
    if (dy == 0 || !std::isfinite(dy)) return {a.x, float(y)};
    return {float(a.x + (y - a.y) * (double(b.x) - a.x) / dy), float(y)};
}

}  // namespace

void DATAFLOATDIM::MakeDim(long first, long last, float beg, float step, float upO, float x0,
                           float m, float amp, const float* values, long& count, POSITIONPHYS* out,
                           float shift) {
    count = 0;
    if (!values || !out || first > last || first < 0) return;
    // Channels per device point; a huge ratio only means one group.
    const double ratio = step != 0 ? double(upO) / step : 0;
    const long group = std::isfinite(ratio) && ratio >= 2 ? long(std::min(ratio, 1e9)) : 1;
    auto x = [&](double v) { return float(double(x0) - (v - m) * amp); };
    for (long c = first; c <= last; ++c) {
        const float pos = float(double(c) * step + beg);
        const float raw = values[c];
        if (Unset(raw)) {
            // Unset channels lead in quietly and end a begun trace.
            if (count > 0) return;
            continue;
        }
        if (group < 2) {
            out[count++] = {x(double(raw) + shift), pos};
            continue;
        }
        const long end = std::min(last, c + group - 1);
        long hi = -1, lo = -1;
        for (long k = c; k <= end; ++k) {
            if (Unset(values[k])) continue;
            if (hi < 0 || values[k] > values[hi]) hi = k;
            if (lo < 0 || values[k] < values[lo]) lo = k;
        }
        // The extreme whose channel comes first is written first.
        out[count++] = {x(double(values[std::min(hi, lo)]) + shift), pos};
        if (hi != lo) out[count++] = {x(double(values[std::max(hi, lo)]) + shift), pos};
        c = end;
    }
}

void DATAFLOATDIM::MakeCanvas(std::vector<unsigned long>& counts, unsigned int trace,
                              unsigned int n, POSITIONPHYS* src, std::vector<POSITIONPHYS>& out,
                              float level, float begA, float endA, float begO, float endO,
                              unsigned char mode) {
    if (!src || n == 0) return;
    if (counts.size() <= trace) counts.resize(size_t(trace) + 1, 0);
    if (level > endA) level = endA;
    // The trace's ends are cut where they leave the window.
    if (n >= 2) {
        POSITIONPHYS& a = src[n - 2];
        POSITIONPHYS& b = src[n - 1];
        if (a.y < endO && endO < b.y) b = AtOrdinate(a, b, endO);
        if (a.x < endA && endA < b.x) b = AtAbscissa(a, b, endA);
        POSITIONPHYS& f = src[0];
        POSITIONPHYS& g = src[1];
        if (f.y < begO && begO < g.y) f = AtOrdinate(g, f, begO);
        if (f.x < begA && begA < g.x) f = AtAbscissa(g, f, begA);
    }
    unsigned long& used = counts[trace];
    auto add = [&](POSITIONPHYS q) {
        out.push_back(q);
        ++used;
        // An upright run keeps only its ends.
        const size_t u = out.size();
        if (mode == 0 && used >= 3 && Bits(out[u - 1].x) == Bits(out[u - 2].x) &&
            Bits(out[u - 2].x) == Bits(out[u - 3].x)) {
            out[u - 2].y = out[u - 1].y;
            out.pop_back();
            --used;
        }
    };
    auto inside = [&](const POSITIONPHYS& q) { return begA <= q.x && q.x <= level; };
    auto reaches = [&](const POSITIONPHYS& a, const POSITIONPHYS& b) {
        return (a.x <= level || b.x <= level) && (a.x >= begA || b.x >= begA) &&
               (a.x <= endA || b.x <= endA);
    };
    // Where the segment from a toward b crosses into the window, at a's
    // abscissa held to the window and the level.
    auto crossing = [&](const POSITIONPHYS& a, const POSITIONPHYS& b) {
        const double x =
            std::min(std::clamp(double(a.x), double(begA), double(endA)), double(level));
        return AtAbscissa(a, b, x);
    };
    for (unsigned int i = 0; i < n; ++i) {
        const POSITIONPHYS& p = src[i];
        if (inside(p)) {
            add(p);
            continue;
        }
        if (i > 0 && reaches(src[i - 1], p)) add(crossing(p, src[i - 1]));
        if (i > 0) {
            if (mode == 1 && p.x < begA && p.x <= level)
                add({begA, p.y});
            else
                add({PhysBreak(), PhysBreak()});
        }
        if (i + 1 < n && (p.x <= level || src[i + 1].x <= level)) add(crossing(p, src[i + 1]));
    }
}

void DATAFLOATDIM::DrawTraces(unsigned long r, int type, PLANSHET* s, PENCIL* pen,
                              const DrawBlockFltDim& b, double begA, double endA, double begO,
                              double endO, double stripBegO, double stripEndO) {
    const unsigned long count = Count();
    const long channels = long(std::min<unsigned long>(channels_, Floats()));
    if (r >= count || channels <= 0) return;
    const unsigned long from = r == 0 ? 1 : r, to = r == 0 ? count - 1 : r;
    const double upO = double(s->ResolutionO()) * s->ScaleO();
    const double amp = double(b.SCALEA) * b.SCALE;
    const bool ownIndex = Bits(b.INDEXFORALL) == kUnset;
    const bool rowPens = type == 14 || type == 15;
    const bool aroundMean = type == 3 || type == 15;
    const bool fill = b.COMPARECOLORON != 0;
    PENCIL fillPen("", nullptr);
    fillPen.COLOR = int(b.COMPARECOLOR);
    fillPen.WIDTH = 1;
    fillPen.STYLE = 1;
    // One trace at a time: drawn in the order they were built, each with
    // its fill after it.
    std::vector<float> values(static_cast<size_t>(channels));
    std::vector<POSITIONPHYS> next(static_cast<size_t>(channels));
    std::vector<POSITIONPHYS> trace(static_cast<size_t>(channels));
    std::vector<POSITIONPHYS> data, colour;
    std::vector<unsigned long> lenDim, lenDimColor;
    for (unsigned long i = from; i <= to; ++i) {
        if (IsNullRow(i)) continue;
        const double a = amp * CompanionAt(gainSeries_, i, 1.0f);
        const double x0 = ownIndex ? double(GetIndex(i, 0)) : double(b.INDEXFORALL);
        const double m = aroundMean ? double(RowStatistics(i).mean) : double(b.BASE);
        const double step = CompanionAt(stepSeries_, i, deltaIndex_);
        const double beg = begIndex_ + CompanionAt(begSeries_, i, 0);
        const double end = double(channels_) * step + beg;
        const double shift = CompanionAt(shiftSeries_, i, 0);
        const double level = x0 - (double(b.LEVELCOMPARE) - m) * a;
        const double fillLevel = x0 - (double(b.LEVELCOMPARECOLOR) - m) * a;
        if (!(step > 0) || !std::isfinite(step) || !std::isfinite(a)) continue;
        if ((beg > stripBegO && beg > stripEndO) || (stripBegO > end && stripEndO > end)) continue;
        // The channels over the ordinate strip, never past the row.
        long first = stripBegO <= beg ? 0 : long(std::trunc((stripBegO - beg) / step));
        long last =
            stripEndO >= end ? channels - 1 : long(std::trunc((stripEndO - beg) / step + 1));
        first = std::clamp(first, 0L, channels - 1);
        last = std::clamp(last, 0L, channels - 1);
        std::memcpy(values.data(), Record(i) + 4, 4 * size_t(channels));
        long n = 0;
        MakeDim(first, last, float(beg), float(step), float(upO), float(x0), float(m), float(a),
                values.data(), n, next.data(), float(shift));
        data.clear();
        lenDim.assign(1, 0);
        if (n == 0) continue;
        std::copy(next.begin(), next.begin() + n, trace.begin());
        MakeCanvas(lenDim, 0, unsigned(n), trace.data(), data, float(level), float(begA),
                   float(endA), float(begO), float(endO), 0);
        colour.clear();
        lenDimColor.assign(1, 0);
        if (fill) {
            // One reserved point opens the polygon on the fill level.
            colour.push_back({float(fillLevel), 0});
            lenDimColor[0] = 1;
            std::copy(next.begin(), next.begin() + n, trace.begin());
            MakeCanvas(lenDimColor, 0, unsigned(n), trace.data(), colour, float(fillLevel),
                       float(begA), float(endA), float(begO), float(endO), 1);
            // Closed along the fill level: the reserved point takes the
            // first added point's ordinate, and one more point follows the
            // last one that is not a break.
            auto firstSet = std::find_if(colour.begin() + 1, colour.end(),
                                         [](const POSITIONPHYS& q) { return !IsPhysBreak(q.x); });
            if (firstSet == colour.end()) {
                colour.clear();
            } else {
                colour[0].y = firstSet->y;
                while (IsPhysBreak(colour.back().x)) colour.pop_back();
                if (colour.back().x != float(fillLevel))
                    colour.push_back({float(fillLevel), colour.back().y});
            }
        }
        PENCIL own("", nullptr);
        PENCIL* use = pen;
        if (rowPens) {
            const DimRowLook look = RowLook(i);
            own.COLOR = int(look.colour);
            own.WIDTH = look.width;
            own.STYLE = pen->STYLE;
            use = &own;
        }
        if (!data.empty()) s->LinePhys(data.data(), int(data.size()), use, kCopyPen);
        if (colour.size() >= 3) s->FillPhys(colour.data(), int(colour.size()), &fillPen, kCopyPen);
    }
}
