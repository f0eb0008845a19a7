// The filled styles of a multi-channel series: colour-filled traces, where
// each record fills the area between its index and its trace column by
// column in ramp colours, and the threshold fill, which strokes every
// device column wherever the sampled picture reaches the level. Both sample
// once per device column and row, so their cost follows the window, not the
// series.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

constexpr int kCopyPen = 13;

bool Unset(float v) {
    return std::bit_cast<uint32_t>(v) == DATAFLOATDIM::kUnset;
}

float ReadFloat(const unsigned char* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

void Stroke(PLANSHET* s, PENCIL* pen, int x, int y1, int y2) {
    POSITIONPOINT line[2] = {{x, y1}, {x, y2}};
    s->LinePoint(line, 2, pen, kCopyPen);
}

}  // namespace

bool DATAFLOATDIM::RecordsOver(double a, double b, unsigned long& first, unsigned long& last) {
    const unsigned long count = Count();
    if (count < 2 || !(a <= b)) return false;
    const double lo = GetIndex(1ul, 0), hi = GetIndex(count - 1, 0);
    if (b < lo || a > hi) return false;
    first = a <= lo ? 1 : GetIndex(float(a), 1);
    if (first == 0) first = 1;
    if (first < count && GetIndex(first, 0) < a) ++first;
    last = b >= hi ? count - 1 : GetIndex(float(b), 1);
    if (last == 0 || last >= count) last = count - 1;
    return first <= last && first < count;
}

void DATAFLOATDIM::DrawThreshold(PLANSHET* s, PENCIL* seriesPen, const DrawBlockFltDim& b,
                                 double begA, double endA, double begO, double endO) {
    const unsigned long count = Count();
    const double upA = double(s->ResolutionA()) * s->ScaleA();
    const double upO = double(s->ResolutionO()) * s->ScaleO();
    unsigned long r0 = 0, r1 = 0;
    if (!(upA > 0) || !(upO > 0) || !(deltaIndex_ > 0) || !std::isfinite(deltaIndex_) ||
        channels_ == 0 || !RecordsOver(begA, endA, r0, r1))
        return;
    const double x0 = GetIndex(r0, 0), x1 = GetIndex(r1, 0);
    // One column per device column at most, whatever the records' spacing.
    const long columnsMax = 2L * std::max(1, s->LengthAbsciss()) + 2;
    const long rowsMax = std::max(0, s->LengthOrdinat());
    const double axisSpan = deltaIndex_ * double(channels_ - 1);
    PENCIL pen("", nullptr);
    pen.COLOR = seriesPen->COLOR;
    pen.WIDTH = seriesPen->WIDTH;
    pen.STYLE = seriesPen->STYLE;
    bool drew = false;
    const int firstColumn = s->Phys2PointA(float(x0));
    std::vector<double> positions, here, there;
    ChannelSpots spots;
    double spotsBeg = NAN;
    unsigned long sampled = ~0ul;  // none yet
    for (long n = 0; n < columnsMax; ++n) {
        const double x = x0 + n * upA;
        if (x > x1) break;
        const unsigned long r = GetIndex(float(x), 1);
        const unsigned long next = r + 1 < count ? r + 1 : r;
        if (r == 0 || IsNullRow(r) || IsNullRow(next)) continue;
        const double ia = GetIndex(r, 0), ib = GetIndex(next, 0);
        const double f = ib > ia ? std::clamp((x - ia) / (ib - ia), 0.0, 1.0) : 0.0;
        const double beg = CompanionAt(begSeries_, r, 0);
        const double p0 = std::max(beg, begO), p1 = std::min(beg + axisSpan, endO);
        // One device column per step, counted from the first: converting
        // each would round some columns together and leave others empty.
        const int column = firstColumn + int(n);
        const int row0 = s->Phys2PointO(float(p0));
        if (!(beg == spotsBeg) || spots.channel.empty()) {
            // The rows' channels follow the record's begin index.
            positions.clear();
            for (long j = 0; j <= rowsMax && p0 + j * upO <= p1; ++j)
                positions.push_back(p0 + j * upO);
            spots = Spots(positions, beg);
            spotsBeg = beg;
            sampled = ~0ul;
            here.resize(positions.size());
            there.resize(positions.size());
        }
        if (r != sampled) {
            SampleRow(r, spots, here.data());
            SampleRow(next, spots, there.data());
            sampled = r;
        }
        bool open = false;
        int openRow = 0;
        double top = 0;
        auto close = [&](int row) {
            pen.COLOR = int(RampColour(float(top), b.VMIN, b.VMAX, b.CMIN, b.CMAX));
            Stroke(s, &pen, column, openRow, row);
            drew = true;
            open = false;
        };
        long j = 0;
        for (; j < long(positions.size()); ++j) {
            const double v = here[size_t(j)] + f * (there[size_t(j)] - here[size_t(j)]);
            // An unset or unreadable value is below any level: it closes.
            const bool reaches = !std::isnan(v) && v >= b.LEVELCOMPARE;
            if (open) {
                if (!reaches || v <= b.LEVELCOMPARE) {
                    close(row0 + int(j));
                    continue;
                }
                top = std::max(top, v);
            } else if (reaches) {
                open = true;
                openRow = row0 + int(j);
                top = v;
            }
        }
        if (open) close(row0 + int(j));
    }
    if (drew) seriesPen->COLOR = pen.COLOR;
}

void DATAFLOATDIM::DrawFilledTraces(PLANSHET* s, PENCIL* seriesPen, const DrawBlockFltDim& b,
                                    double begA, double endA, double begO, double endO, long dA) {
    const unsigned long count = Count();
    const double upA = double(s->ResolutionA()) * s->ScaleA();
    const double upO = double(s->ResolutionO()) * s->ScaleO();
    const double delta = deltaIndex_;
    unsigned long first = 0, last = 0;
    const bool any = RecordsOver(begA, endA, first, last);
    // After a scroll only the records from (or up to) the edge record of
    // the last drawing need drawing again.
    auto inWindow = [&](unsigned long r) {
        return r > 0 && r < count && GetIndex(r, 0) >= begA && GetIndex(r, 0) <= endA;
    };
    if (dA > 0 && inWindow(lastClipped_))
        first = lastClipped_;
    else if (dA < 0 && inWindow(firstClipped_))
        last = firstClipped_;
    firstClipped_ = lastClipped_ = 0;
    const long channels = long(std::min<unsigned long>(channels_, Floats()));
    const int rowsMax = std::max(0, s->LengthOrdinat());
    if (!any || !(upA > 0) || !(upO > 0) || !(delta > 0) || !std::isfinite(delta) || channels < 2 ||
        rowsMax == 0 || !std::isfinite(b.SCALE))
        return;

    const int begColumn = s->Phys2PointA(float(begA)), endColumn = s->Phys2PointA(float(endA));
    PENCIL pen("", nullptr);
    pen.COLOR = seriesPen->COLOR;
    pen.WIDTH = seriesPen->WIDTH;
    pen.STYLE = seriesPen->STYLE;
    bool drew = false;
    double taken = -3.4e38;
    // Per device row: the trace's column and value.
    std::vector<int> traceColumn;
    std::vector<double> values;
    for (unsigned long r = first; r <= last && r < count; ++r) {
        if (IsNullRow(r)) continue;
        const double x0 = GetIndex(r, 0);
        if (x0 - taken < upA) continue;
        taken = x0;
        if (x0 < begA) continue;
        const unsigned char* row = Record(r) + 4;
        const double beg = CompanionAt(begSeries_, r, 0);
        const double end = delta * double(channels_) + beg;
        // The trace stands around the row's smallest magnitude.
        double m = 3.4e38;
        for (long c = 0; c < channels; ++c) {
            const float v = ReadFloat(row + 4 * c);
            if (!Unset(v) && std::isfinite(v)) m = std::min(m, double(std::fabs(v)));
        }
        if (m == 3.4e38) continue;
        const double p0 = std::max(beg, begO);
        const int row0 = s->Phys2PointO(float(p0));
        traceColumn.clear();
        values.clear();
        bool reaches = false, valued = false;
        double vMax = 0, vMin = 0;
        for (int j = 0; j <= rowsMax; ++j) {
            const double pos = p0 + j * upO;
            if (pos > end || pos > endO) break;
            const long c = long(std::trunc((pos - beg) / delta));
            if (c >= channels - 1) break;
            const float a = ReadFloat(row + 4 * c), n = ReadFloat(row + 4 * (c + 1));
            double v = NAN;
            if (!Unset(a) && !Unset(n))
                v = a + (pos - (c * delta + beg)) * (double(n) - a) / delta - m;
            if (!std::isfinite(v)) {
                // No value: the row keeps to the record's own column.
                traceColumn.push_back(s->Phys2PointA(float(x0)));
                values.push_back(NAN);
                continue;
            }
            if (!valued) vMax = vMin = v;
            valued = true;
            vMax = std::max(vMax, v);
            vMin = std::min(vMin, v);
            double t = x0 - v * b.SCALE;
            if (t < endA) reaches = true;
            if (t > endA) {
                t = endA;
                if (lastClipped_ == 0) lastClipped_ = r;
            } else if (t < begA) {
                t = begA;
                firstClipped_ = r;
            }
            traceColumn.push_back(s->Phys2PointA(float(t)));
            values.push_back(v);
        }
        // A record that stays right of the window ends the pass: the
        // records after it stand further right still.
        if (!reaches) break;
        const int home = s->Phys2PointA(float(x0));
        int left = home, right = home;
        for (int c : traceColumn) {
            left = std::min(left, c);
            right = std::max(right, c);
        }
        const double level = x0 - double(b.LEVELCOMPARE) * b.SCALE;
        const int stop = std::min(s->Phys2PointA(float(level)), endColumn);
        const double step = (vMax - vMin) / std::abs(double(right) - left + 1);
        double w = vMax;
        for (int col = left; col <= right && col <= stop; ++col, w -= step) {
            if (col < begColumn) continue;
            pen.COLOR = int(RampColour(float(w), b.VMIN, b.VMAX, b.CMIN, b.CMAX));
            // The rows whose fill between the index and the trace covers
            // this column, in runs.
            const int rows = int(traceColumn.size());
            for (int j = 0; j < rows;) {
                auto covers = [&](int k) {
                    const int t = traceColumn[size_t(k)];
                    return std::min(t, home) <= col && col <= std::max(t, home) &&
                           !std::isnan(values[size_t(k)]);
                };
                if (!covers(j)) {
                    ++j;
                    continue;
                }
                int e = j;
                while (e + 1 < rows && covers(e + 1)) ++e;
                Stroke(s, &pen, col, row0 + j, row0 + e + 1);
                drew = true;
                j = e + 1;
            }
        }
    }
    if (drew) seriesPen->COLOR = pen.COLOR;
}
