/*
 * Does the measuring, label making and line drawing behind a curve legend. The frame helpers
 * replace the surface's two axis frames in place, so the calls after them work in the new
 * coordinates and the caller has to restore the old ones. Grid lines and abscissa ticks get their
 * start from the same phase calculation, which keeps labels under their lines. Label texts are
 * made in passes over the whole row, adding decimals until neighbours differ.
 */
#include "grafon/legendparts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace legendparts {

namespace {
constexpr double kMinStep = 1.0;
}  // namespace

const std::string& Title(const std::optional<std::string>& t) {
    // Static, so that the returned reference outlives the call.
    static const std::string empty;
    return t ? *t : empty;
}

bool Hidden(const std::optional<std::string>& t) {
    return t && !t->empty() && (*t)[0] == '~';
}

LF& FontOf(std::unique_ptr<LF>& f) {
    // The new font is stored in the caller's pointer, so later reads of it find the same record
    // and changes to it last.
    if (!f) f = std::make_unique<LF>();
    return *f;
}

Frames Save(PLANSHET* s) {
    return {s->Absciss(), s->Ordinat()};
}

void Use(PLANSHET* s, const REGIONPOINT& a, const REGIONPOINT& o) {
    s->Absciss(a.x1, a.y1, a.x2, a.y2);
    s->Ordinat(o.x1, o.y1, o.x2, o.y2);
}

void Segment(PLANSHET* s, PENCIL* pen, int x1, int y1, int x2, int y2, int rop) {
    POSITIONPOINT p[2] = {{x1, y1}, {x2, y2}};
    s->LinePoint(p, 2, pen, rop);
}

void Polyline(PLANSHET* s, PENCIL* pen, std::initializer_list<POSITIONPOINT> points) {
    POSITIONPOINT p[8];
    int n = 0;
    for (const POSITIONPOINT& q : points)
        if (n < 8) p[n++] = q;
    s->LinePoint(p, n, pen, kCopyPen);
}

double Phase(int scroll, double step) {
    // Scroll 50 with step 40 gives 2 * 40 - 50 = 30; scroll 80 gives 0. The step must be above
    // zero, which callers ensure by testing Drawable first.
    return scroll == 0 ? 0 : std::ceil(scroll / step) * step - scroll;
}

bool Drawable(double step) {
    return std::isfinite(step) && step >= kMinStep;
}

void DrawGrid(const DataFloatLegParams& p, PLANSHET* s, int g, OBJ* owner) {
    const int w = s->LengthAbsciss(), h = s->LengthOrdinat();
    const double resA = s->ResolutionA(), resO = s->ResolutionO();
    // Each axis' lines go to the surface as one batch.
    std::vector<PenStroke> lines;
    if (resA > 0) {
        const double big = p.DELTAB / resA, small = p.DELTAS / resA;
        if (Drawable(big)) {
            TempPen penB("PenAB", owner, p.COLORAB, p.TYPEAB, p.WIDTHAB);
            TempPen penS("PenAS", owner, p.COLORAS, p.TYPEAS, p.WIDTHAS);
            const double phase = Phase(s->ScrollOffsetA(), big);
            // Starts one big step before the first visible line, so that the small lines to its
            // left are drawn as well; the tests against 0 drop what falls outside.
            for (double x = g + phase - big; x <= w - g; x += big) {
                if (x >= 0) lines.push_back({{int(x), g}, {int(x), h - g}, &penB});
                if (!Drawable(small)) continue;
                // Small lines restart at each big one, so a step that does not divide evenly
                // gathers no drift: with 50 and 15 they stand at 0, 15, 30, 45 and then at 50
                // again.
                for (double xs = x; xs <= w && xs <= x + big; xs += small)
                    if (xs >= 0) lines.push_back({{int(xs), g}, {int(xs), h - g}, &penS});
            }
            // The strokes hold pointers to the two pens, so they must be handed over and cleared
            // before the pens go out of scope.
            s->StrokesPoint(lines.data(), lines.size(), kMaskPen);
            lines.clear();
        }
    }
    if (resO > 0) {
        const double big = p.DELTOB / resO, small = p.DELTOS / resO;
        if (Drawable(big)) {
            TempPen penB("PenOB", owner, p.COLOROB, p.TYPEOB, p.WIDTHOB);
            TempPen penS("PenOS", owner, p.COLOROS, p.TYPEOS, p.WIDTHOS);
            const double phase = Phase(s->ScrollOffsetO(), big);
            for (double y = std::max(0.0, phase - big); y <= h - g; y += big) {
                lines.push_back({{g, int(y)}, {w - g, int(y)}, &penB});
                if (!Drawable(small)) continue;
                for (double ys = y; ys <= h && ys <= y + big; ys += small)
                    lines.push_back({{g, int(ys)}, {w - g, int(ys)}, &penS});
            }
            s->StrokesPoint(lines.data(), lines.size(), kMaskPen);
        }
    }
}

// Draws a black outline with a white edge inside it at the left and bottom, and a light grey one
// at the right and top. One pen is recoloured between the strokes, and the later stroke wins where
// corners meet.
void DrawBevel(PLANSHET* s, OBJ* owner, int m, int l, int h, int f, int background) {
    s->EraseRegion(0, m, l, h, background);
    TempPen pen("PenB", owner, 0, 1, f);
    Polyline(s, &pen, {{l - f, m - f}, {0, m - f}, {0, h}});
    pen.pen.COLOR = kWhite;
    Polyline(s, &pen, {{l, m}, {f, m}, {f, h - f}});
    pen.pen.COLOR = 0;
    Polyline(s, &pen, {{l - f, m - f}, {l - f, h}, {0, h}});
    pen.pen.COLOR = kLightGrey;
    Polyline(s, &pen, {{l - 2 * f, m}, {l - 2 * f, h - f}, {f, h - f}});
}

bool AbscissTickText(char kind, double v, long double startIndex, std::string& first,
                     std::string& second, int decimals) {
    // Number and time labels have one row, so text left from an earlier use must go.
    second.clear();
    if (kind == 1) {
        first = TimeTickText(v, decimals);
        return true;
    }
    if (kind == 2) {
        // The start index and v are both in minutes: 100 and 0.5 make 6030 seconds.
        const double seconds = (double(startIndex) + v) * 60;
        return decimals > 0 ? DateTickText(seconds, first, second, decimals)
                            : DateTickText(std::trunc(seconds), first, second);
    }
    char text[64];
    // The blank flag reserves a place for the sign: 3.5 gives " 3.50" and -3.5 gives "-3.50".
    std::snprintf(text, sizeof text, "% -.*f", 2 + decimals, v);
    first = text;
    return true;
}

std::vector<TickText> AbscissTickTexts(char kind, const std::vector<double>& values,
                                       long double startIndex) {
    constexpr int kMostDecimals = 6;
    std::vector<TickText> texts(values.size());
    // Each pass rewrites the whole row with one more decimal. Ticks at 0, 0.3 and 0.6 s read alike
    // in the first pass and differ in the second. If labels still match at six decimals, that last
    // pass is returned.
    for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
        for (size_t i = 0; i < values.size(); ++i)
            texts[i].shown = AbscissTickText(kind, values[i], startIndex, texts[i].first,
                                             texts[i].second, decimals);
        bool apart = true;
        const TickText* previous = nullptr;
        for (const TickText& t : texts) {
            // Labels that cannot be shown are skipped, so the comparison runs between those
            // visible side by side.
            if (!t.shown) continue;
            if (previous && previous->first == t.first && previous->second == t.second) {
                apart = false;
                break;
            }
            previous = &t;
        }
        if (apart) break;
    }
    return texts;
}

void ShrinkFrames(PLANSHET* s, int left, int bottom, int right, int top) {
    const int w = s->LengthAbsciss(), h = s->LengthOrdinat();
    // The three corners are converted before a frame is set, because setting one changes what the
    // conversion refers to. Each call takes its margins off the current frames, so repeated calls
    // add up.
    POSITIONPOINT origin = s->ConvertAO2Rel(left, bottom);
    POSITIONPOINT endA = s->ConvertAO2Rel(w - right, bottom);
    POSITIONPOINT endO = s->ConvertAO2Rel(left, h - top);
    if (s->PathDepth() == 0) {
        const REGIONPOINT r = s->AbsRegion();
        for (POSITIONPOINT* q : {&origin, &endA, &endO}) {
            q->x -= r.x1;
            q->y -= r.y1;
        }
    }
    s->Absciss(origin.x, origin.y, endA.x, endA.y);
    s->Ordinat(origin.x, origin.y, endO.x, endO.y);
}

namespace {

// Relative luminance of a COLORREF (0x00BBGGRR), as contrast ratios use it.
double Luminance(int colour) {
    // Turns an sRGB channel into linear light. The weights below add up to 1, so luminance runs
    // from 0 for black to 1 for white.
    const auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour & 0xFF) + 0.7152 * channel(colour >> 8 & 0xFF) +
           0.0722 * channel(colour >> 16 & 0xFF);
}

double Contrast(int a, int b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. The ratio runs
    // from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

int ReadableBackground(int text, int background) {
    // Below this ratio a thin text melts into its background.
    constexpr double kReadable = 2.0;
    // Cyan on 0xE1E1E1 reaches about 1.04 and fails; black gives about 16.7 against it and white
    // 1.25, so black is chosen.
    if (Contrast(text, background) >= kReadable) return background;
    return Contrast(text, 0x000000) >= Contrast(text, 0xFFFFFF) ? 0x000000 : 0xFFFFFF;
}

}  // namespace legendparts
