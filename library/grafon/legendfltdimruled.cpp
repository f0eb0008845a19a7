// Ruled scales around a multi-channel plot: a bevelled strip on the left
// and one at the bottom, each with long ticks and step values at the big
// steps, short ticks at the small ones, and grid lines across the plot.
// Every drawing erases and redraws its strips whole, so it needs no scroll
// marks. Coordinates are points of the surface's axis frame.

#include <cmath>
#include <cstdio>
#include <string>

#include "grafon/datafloatdim.h"
#include "grafon/legendfltdim.h"
#include "grafon/legendparts.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

using namespace legendparts;

namespace {

// Reserves a strip on each side that has a title and paints a ruler in it. LayoutRuled sizes the
// strips from text heights and pen widths and stores margins and parts; DrawRuled reads them back,
// so a layout on the same surface has to come first. Both strips go through the same steps: erase,
// bevel, title, then the big steps with their small ones. Ticks and texts are placed in the full
// frames, grid lines in the plot frames.
constexpr int kGrey = 0x7F7F7F;
constexpr int kDown = -900;  // orientation of text turned to read downward
// Never more ticks than a window could show apart.
constexpr int kMaxTicks = 100000;

}  // namespace

// Needs the full frames already stored by Layout, since the shrinking at the end changes the
// surface's own. The parts are title, line and step values: 14 + 1 + 12 with SecondGap 2 and a
// frame of 2 make a bottom margin of 33.
void LEGENDFLTDIM::LayoutRuled(DataFloatDimLegParams& p, PLANSHET* s) {
    LF& fontA = FontOf(p.FONTA);
    LF& fontO = FontOf(p.FONTO);
    LF& fontAB = FontOf(p.FONTAB);
    const std::string& titleA = Title(p.TITLEA);
    const std::string& titleO = Title(p.TITLEO);
    const int f = WIDTHFRAME;
    AbscissParts[0] = s->HeightSymbols(titleA.c_str(), &fontA);
    AbscissParts[1] = p.WIDTHA;
    AbscissParts[2] = s->HeightSymbols(titleA.c_str(), &fontAB);
    BottomMargin = AbscissParts[0] + AbscissParts[1] + AbscissParts[2] + SecondGap + 2 * f;
    OrdinatParts[0] = s->HeightSymbols(titleO.c_str(), &fontO);
    OrdinatParts[1] = p.WIDTHA;
    OrdinatParts[2] = s->HeightSymbols(titleO.c_str(), &fontO);
    LeftMargin = OrdinatParts[0] + OrdinatParts[1] + OrdinatParts[2] + Gap + 2 * f;
    LayoutSurface = s;
    // Cleared after the parts are set, so a hidden side loses its margin while the parts keep
    // their sizes.
    if (Hidden(p.TITLEO)) LeftMargin = 0;
    if (Hidden(p.TITLEA)) BottomMargin = 0;
    ShrinkFrames(s, LeftMargin, BottomMargin);
}

// Comes with the plot frames set and leaves them set. They are stored before the early return, so
// the hit test has them even when both strips are hidden.
void LEGENDFLTDIM::DrawRuled(DataFloatDimLegParams& p, PLANSHET* s) {
    ScaleAbsciss = s->Absciss();
    ScaleOrdinat = s->Ordinat();
    const bool ordinat = !Hidden(p.TITLEO), absciss = !Hidden(p.TITLEA);
    if (!ordinat && !absciss) return;
    LF& fontA = FontOf(p.FONTA);
    LF& fontO = FontOf(p.FONTO);
    LF& fontAB = FontOf(p.FONTAB);
    LF& fontOB = FontOf(p.FONTOB);
    const int f = WIDTHFRAME, L = LeftMargin, B = BottomMargin;
    // The plot's size, scale and scroll are read before the switch to the full frames, because
    // lengths follow the frames in force.
    const int plotW = s->LengthAbsciss(), plotH = s->LengthOrdinat();
    const double resA = s->ResolutionA(), resO = s->ResolutionO();
    const double scaleA = s->ScaleA(), scaleO = s->ScaleO();
    const int scrollA = s->ScrollOffsetA(), scrollO = s->ScrollOffsetO();
    // The value at the k-th big step counts from the unscrolled start.
    const double startA = s->BegAGren() - double(scrollA) * scaleA * resA;
    const double startO = s->BegOGren() - double(scrollO) * scaleO * resO;
    auto full = [&] { Use(s, FullAbsciss, FullOrdinat); };
    auto plot = [&] { Use(s, ScaleAbsciss, ScaleOrdinat); };
    full();
    const int LA = s->LengthAbsciss(), LO = s->LengthOrdinat();
    TempPen penB("PenB", this, 0x000000, 1, f);
    TempPen penA("PenA", this, p.COLORA, p.TYPEA, p.WIDTHA);
    TempPen penO("PenO", this, p.pen->COLOR, p.pen->STYLE, p.pen->WIDTH);
    TempPen penAB("PenAB", this, p.COLORAB, p.TYPEAB, p.WIDTHAB);
    TempPen penAS("PenAS", this, p.COLORAS, p.TYPEAS, p.WIDTHAS);
    TempPen penOB("PenOB", this, p.COLOROB, p.TYPEOB, p.WIDTHOB);
    TempPen penOS("PenOS", this, p.COLOROS, p.TYPEOS, p.WIDTHOS);

    if (ordinat) {
        const std::string& title = Title(p.TITLEO);
        const int tO = OrdinatParts[0];
        s->EraseRegion(0, B, L, LO, p.BGCOLORO);
        Polyline(s, &penB, {{L - f, B}, {0, B}, {0, LO}});
        // The bevel is a black pair of edges and a grey pair drawn with the same pen. Black is put
        // back afterwards because the bottom strip begins with it.
        penB.pen.COLOR = kGrey;
        Polyline(s, &penB, {{L - f, B}, {L - f, LO}, {0, LO}});
        penB.pen.COLOR = 0x000000;
        const bool down = fontO.ORIENTATION == kDown;
        // Text turned downward extends to the other side of its anchor, so the anchor moves across
        // the title's room. z does the same for the step values.
        s->PrintText(title.c_str(), down ? f + tO : f,
                     (LO - B) / 2 + B - s->WidthSymbols(title.c_str(), &fontO) / 2, p.pen->COLOR,
                     &fontO, p.BGCOLORO, 0);
        // Long ticks cross the strip from the title's room to the plot, short ones the nearer
        // half. With L 34, a frame of 2 and a title of 12, long ticks start at 14 and short ones
        // at 24.
        const int shortFrom = (L - (f + tO)) / 2 + f + tO, longFrom = f + tO;
        const int z = down ? s->HeightSymbols("0", &fontOB) : 0;
        const double big = resO > 0 ? p.DELTOB / resO : 0;
        const double small = resO > 0 ? p.DELTOS / resO : 0;
        auto tick = [&](double y, int from) {
            Segment(s, &penO, from, B + int(y), L, B + int(y), kCopyPen);
        };
        // A grid line belongs to the plot frames, so the lambda sets them and then returns to the
        // full frames, which the next tick and text rely on.
        auto grid = [&](PENCIL* pen, double y) {
            plot();
            Segment(s, pen, 0, int(y), plotW, int(y), kCopyPen);
            full();
        };
        if (Drawable(big)) {
            const double phase = Phase(scrollO, big);
            int n = 0;
            // Small steps ahead of the first big one are reached by going backward from it, since
            // the main loop starts there.
            if (Drawable(small))
                for (double y = phase - small; y >= 0 && n < kMaxTicks; y -= small, ++n)
                    tick(y, shortFrom);
            // With scroll 130 and big 50, k starts at 3. At resolution 0.1, scale 1, DELTOB 5 and
            // a start of 50, startO is 37 and the first value 3 * 5 + 37 = 52, which is that of
            // the point 20 points up the plot.
            double k = std::ceil(scrollO / big);
            for (double y = phase; y <= LO && n < kMaxTicks; y += big, k += 1, ++n) {
                grid(&penOB, y);
                tick(y, longFrom);
                char text[64];
                std::snprintf(text, sizeof text, " %-.3f", k * scaleO * p.DELTOB + startO);
                s->PrintText(text, f + tO + z, B + int(y), p.pen->COLOR, &fontOB, p.BGCOLORO, 0);
                if (!Drawable(small)) continue;
                // Small steps begin anew from each big one and stop short of the next, so their
                // rounding does not carry over. n counts big and small together against the one
                // limit.
                for (double ys = y + small; ys < y + big && ys <= LO && n < kMaxTicks;
                     ys += small, ++n) {
                    grid(&penOS, ys);
                    tick(ys, shortFrom);
                }
            }
        }
    }

    if (absciss) {
        const std::string& title = Title(p.TITLEA);
        const int tA = AbscissParts[0], wA = p.WIDTHA;
        // Texts stand on their anchor here: the title at the strip's foot,
        // the step values on top of the title's room.
        s->EraseRegion(L, 0, LA, B, p.BGCOLORA);
        Polyline(s, &penB, {{L, 0}, {L, B - f}, {LA, B - f}});
        penB.pen.COLOR = kGrey;
        Polyline(s, &penB, {{L, f}, {LA, f}, {LA, B - f}});
        penB.pen.COLOR = 0x000000;
        s->PrintText(title.c_str(), (LA + L) / 2 - s->WidthSymbols(title.c_str(), &fontA) / 2, f,
                     p.COLORA, &fontA, p.BGCOLORA, 0);
        // The same halving as on the left, but ticks end a line's width below the strip's top: B
        // 34, wA 1, a frame of 2 and a title of 14 give long ticks from 16 to 33 and short ones
        // from 24.
        const int shortFrom = ((B - wA) - (f + tA)) / 2 + f + tA, longFrom = f + tA;
        const double big = resA > 0 ? p.DELTAB / resA : 0;
        const double small = resA > 0 ? p.DELTAS / resA : 0;
        auto tick = [&](double x, int from) {
            Segment(s, &penA, L + int(x), from, L + int(x), B - wA, kCopyPen);
        };
        auto grid = [&](PENCIL* pen, double x) {
            plot();
            Segment(s, pen, int(x), 0, int(x), plotH, kCopyPen);
            full();
        };
        if (Drawable(big)) {
            const double phase = Phase(scrollA, big);
            int n = 0;
            if (Drawable(small))
                for (double x = phase - small; x >= 0 && n < kMaxTicks; x -= small, ++n)
                    tick(x, shortFrom);
            double k = std::ceil(scrollA / big);
            for (double x = phase; x <= LA && n < kMaxTicks; x += big, k += 1, ++n) {
                grid(&penAB, x);
                tick(x, longFrom);
                char text[64];
                // The leading blank keeps the number off the tick it starts from.
                std::snprintf(text, sizeof text, " %-.3f", k * scaleA * p.DELTAB + startA);
                s->PrintText(text, L + int(x), f + tA, p.COLORA, &fontAB, p.BGCOLORA, 0);
                if (!Drawable(small)) continue;
                for (double xs = x + small; xs < x + big && xs <= LA && n < kMaxTicks;
                     xs += small, ++n) {
                    grid(&penAS, xs);
                    tick(xs, shortFrom);
                }
            }
        }
    }
    // The plot frames go back on the surface whichever strips were painted.
    plot();
}
