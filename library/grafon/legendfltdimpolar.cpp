// The polar rosette around a multi-channel row drawn as a polar diagram:
// a frame, twelve spokes every 30 degrees with compass labels, value rings
// at the big and small abscissa steps and the row caption. Coordinates are
// points of the surface's axis frame; the centre is the point of physical
// value 0 on both axes, where the series puts its polar origin.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendfltdim.h"
#include "grafon/legendparts.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

using namespace legendparts;

namespace {

// Reserves margins around a polar plot, paints the rosette and tells which of its texts a point
// hits. LayoutPolar serves the first call for a surface, after Layout has stored the full frames;
// DrawRosette serves later ones and keeps the shrunken frames for FindPolar. Frame and title are
// painted in the full frames; circles, spokes and values in the plot's. DrawRosette and FindPolar
// both work the centre out from physical 0, so it follows the surface's scale.
constexpr double kRadiansPerDegree = 0.0174532925;
// These two texts are measured, not printed: kWidest sets the margin and the frame's distance,
// kMiddle the boxes of the two values beside the centre.
constexpr const char* kWidest = "180° Ю";
constexpr const char* kMiddle = "90° Ю";
// Rings closer than this would paint the rosette over.
constexpr double kMinRing = 2.0;
// Never more rings than a window could show apart.
constexpr int kMaxRings = 4096;

int Trunc(double v) {
    return TruncToPoint(v);
}

// The centre comes by value, so CirclePoint gets the address of a copy and the caller's point
// stays as it is.
void Circle(PLANSHET* s, PENCIL* pen, POSITIONPOINT c, int radius) {
    s->CirclePoint(&c, radius, pen, kCopyPen);
}

}  // namespace

// Both margins take the larger need: labels 48 wide and text rows of 14 and 12 give max(48, 26) =
// 48. A hidden title then clears its own margin without changing the other, which is why this
// comes after the maximum.
void LEGENDFLTDIM::LayoutPolar(DataFloatDimLegParams& p, PLANSHET* s) {
    LF& fontA = FontOf(p.FONTA);
    LF& fontAB = FontOf(p.FONTAB);
    int b = Hidden(p.TITLEA) ? 0 : s->HeightSymbols("(", &fontA);
    int l = 0;
    if (!Hidden(p.TITLEO)) {
        l = s->WidthSymbols(kWidest, &fontAB);
        b += s->HeightSymbols("(", &fontAB);
    }
    LeftMargin = BottomMargin = std::max(l, b);
    LayoutSurface = s;
    if (Hidden(p.TITLEO)) LeftMargin = 0;
    if (Hidden(p.TITLEA)) BottomMargin = 0;
    legendparts::ShrinkFrames(s, LeftMargin, BottomMargin, LeftMargin, BottomMargin);
}

// Needs the plot frames set and leaves them set. They are stored before the check of the block, so
// FindPolar has them even when nothing is painted.
void LEGENDFLTDIM::DrawRosette(DataFloatDimLegParams& p, PLANSHET* s) {
    ScaleAbsciss = s->Absciss();
    ScaleOrdinat = s->Ordinat();
    const DrawBlockFltDim* block = DrawBlockDimOf(p.pen);
    if (!block) return;
    LF& fontA = FontOf(p.FONTA);
    LF& fontAB = FontOf(p.FONTAB);
    LF& fontAS = FontOf(p.FONTAS);
    LF& fontOB = FontOf(p.FONTOB);
    LF& fontO = FontOf(p.FONTO);
    const int wide = s->WidthSymbols(kWidest, &fontAB);
    const int high = s->HeightSymbols(kWidest, &fontAB);
    // Two corners of the plot in relative coordinates, to be found again once the full frames are
    // in force.
    const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
    const POSITIONPOINT plotEnd = s->ConvertAO2Rel(s->LengthAbsciss(), s->LengthOrdinat());

    // The strip left of the plot, the title and the frame, in the full frames.
    Use(s, FullAbsciss, FullOrdinat);
    const POSITIONPOINT o = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y);
    const POSITIONPOINT e = s->ConvertRel2AO(plotEnd.x, plotEnd.y);
    const int fullW = s->LengthAbsciss(), fullH = s->LengthOrdinat();
    s->EraseRegion(0, 0, o.x, fullH, p.BGCOLORO);
    if (!Hidden(p.TITLEA)) {
        const std::string& title = Title(p.TITLEA);
        const int h = s->HeightSymbols(title.c_str(), &fontA);
        s->PrintText(title.c_str(), fullW / 2 - s->WidthSymbols(title.c_str(), &fontA) / 2,
                     fullH - h, p.pen->COLOR, &fontA, kWhite, 0);
    }
    {
        TempPen frame("PenB", this, 0x000000, 1, p.WIDTHOB);
        // The frame keeps one widest label's width and height off the plot, leaving room for the
        // compass texts outside the rim. The first corner is repeated to close it.
        Polyline(s, &frame,
                 {{o.x - wide, o.y - high},
                  {e.x + wide, o.y - high},
                  {e.x + wide, e.y + high},
                  {o.x - wide, e.y + high},
                  {o.x - wide, o.y - high}});
    }
    Use(s, ScaleAbsciss, ScaleOrdinat);
    // Title and frame stand without the ordinate title; the rosette and its values do not. Leaving
    // here is harmless to the render hint, which is changed further down.
    if (Hidden(p.TITLEO)) return;

    // The old hint is put back at the end, so a return added in between would have to restore it
    // as well.
    const int hint = s->RenderHint();
    s->RenderHint(1);
    const int la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    const POSITIONPOINT c{s->Phys2PointA(0.0f), s->Phys2PointO(0.0f)};
    // The radius is the smaller distance from the centre to the right and upper edges: 400 by 300
    // points with the centre at (200, 150) give 150. A centre beyond those edges gives 0, not a
    // negative radius, and then no rings follow.
    const int r = std::max(0, std::min(la - c.x, lo - c.y));
    TempPen penB("PenB", this, 0x000000, 1, p.WIDTHOB);
    TempPen penAB("PenAB", this, p.COLORAB, p.TYPEAB, p.WIDTHAB);
    TempPen penAS("PenAS", this, p.COLORAS, p.TYPEAS, p.WIDTHAS);
    Circle(s, &penB, c, r);

    // Spokes every 30 degrees, labelled around the rim.
    static const char* const kCompass[4] = {" C", " В", " Ю", " З"};
    for (int theta = 0; theta < 360; theta += 30) {
        // DIRECTPOL sets the sense of turning: at 0 the angle grows with theta, at 360 it falls.
        // With DIRECTPOL 360 and ZEROPOL 90, theta 30 gives 330 + 90 = 420 degrees, the same
        // direction as 60.
        const double angle =
            (std::fabs(double(block->DIRECTPOL) - theta) + block->ZEROPOL) * kRadiansPerDegree;
        const POSITIONPHYS d = s->ConvertPol2Dec(float(angle), float(r));
        const POSITIONPOINT rim{Trunc(c.x + double(d.x)), Trunc(c.y + double(d.y))};
        Segment(s, &penAB, c.x, c.y, rim.x, rim.y, kCopyPen);
        const bool main = theta % 90 == 0;
        char text[32];
        // Spokes at multiples of 90 carry a letter, found by theta / 90, so 270 takes the fourth.
        // The others show the bare angle in the lesser font and colour.
        std::snprintf(text, sizeof text, "%.0f°%s", double(theta),
                      main ? kCompass[theta / 90] : "");
        LF& font = main ? fontAB : fontAS;
        const int colour = main ? p.COLORAB : p.COLORAS;
        const int w = s->WidthSymbols(text, &font), h = s->HeightSymbols(text, &font);
        // Texts stand on their anchor and run rightward.
        int x = rim.x, y = rim.y;
        // The shifts go by theta, not by the rim point, and suit 0 at the top and 90 at the right.
        // At 210 both w and h are taken off, which puts the text's upper right corner on the rim.
        switch (theta) {
            case 0:
                x -= w / 2;
                break;
            case 90:
                y -= h / 2;
                break;
            case 180:
                x -= w / 2, y -= h;
                break;
            case 270:
                x -= w, y -= h / 2;
                break;
            default:
                if (theta > 90 && theta < 270) y -= h;
                if (theta > 180) x -= w;
                break;
        }
        s->PrintText(text, x, y, colour, &font, p.BGCOLORO, 0);
    }
    // This cross follows the surface's axes whatever ZEROPOL turns the spokes to; the ring values
    // are set along it.
    Segment(s, &penAB, c.x, c.y, c.x + r, c.y, kCopyPen);
    Segment(s, &penAB, c.x, c.y, c.x - r, c.y, kCopyPen);
    Segment(s, &penAB, c.x, c.y, c.x, c.y + r, kCopyPen);
    Segment(s, &penAB, c.x, c.y, c.x, c.y - r, kCopyPen);

    // Value rings at every big step, small rings between them.
    const double res = s->ResolutionA();
    const double big = res > 0 ? p.DELTAB / res : 0, small = res > 0 ? p.DELTAS / res : 0;
    // A step that is not finite or too small draws no rings, and the count is capped besides.
    // DELTAB 10 at a resolution of 0.25 gives 40 points, so a radius of 150 holds rings at 40, 80
    // and 120.
    if (std::isfinite(big) && big >= kMinRing) {
        int n = 1;
        for (double rho = big; rho <= r && n <= kMaxRings; rho += big, ++n) {
            Circle(s, &penAB, c, Trunc(rho));
            char text[64];
            // The value goes by the ring's number, not by its rounded radius: BEGGRENRO 5, SCALEA
            // 2 and DELTAB 10 make the third ring 5 + 3 * 2 * 10 = 65.
            std::snprintf(text, sizeof text, "%.2f",
                          double(block->BEGGRENRO) + n * double(block->SCALEA) * p.DELTAB);
            const int w = s->WidthSymbols(text, &fontOB), h = s->HeightSymbols(text, &fontOB);
            const int q = Trunc(rho);
            // Inside each ring and beside the cross, clear of the compass
            // labels outside the rim.
            for (POSITIONPOINT at :
                 {POSITIONPOINT{c.x + q - w, c.y - h}, POSITIONPOINT{c.x - w, c.y + q - h},
                  POSITIONPOINT{c.x - q, c.y}, POSITIONPOINT{c.x, c.y - q}})
                s->PrintText(text, at.x, at.y, p.COLOROB, &fontOB, p.BGCOLORO, 0);
        }
    }
    if (std::isfinite(small) && small >= kMinRing) {
        // Counting starts at the centre, where a ring would have no radius, so the first pass
        // draws nothing.
        int n = 0;
        for (double rho = 0; rho <= r && n <= kMaxRings; rho += small, ++n)
            if (rho > 0) Circle(s, &penAS, c, Trunc(rho));
    }

    // The caption at the origin, the centre's value beside the centre and
    // the ordinate value right of the middle.
    DrawCaption(p, s);
    // Sized from kMiddle and not from the numbers, because FindPolar measures the same text for
    // zones 2 and 3. A change here has to be made there too.
    const int w = s->WidthSymbols(kMiddle, &fontO), h = s->HeightSymbols(kMiddle, &fontO);
    char text[64];
    std::snprintf(text, sizeof text, "%-.2f", double(block->BEGGRENRO));
    s->PrintText(text, c.x - w, c.y - h, p.COLORO, &fontO, p.BGCOLORO, 0);
    std::snprintf(text, sizeof text, "%-.2f",
                  double(s->Point2PhysO(c.y)) + double(block->BEGGRENRO));
    s->PrintText(text, la - w, c.y, p.COLORO, &fontO, p.BGCOLORO, 0);
    s->RenderHint(hint);
    Use(s, ScaleAbsciss, ScaleOrdinat);
}

// Relies on FindObj having checked that a surface was laid out. Zone 1 is the title, 2 the value
// at the centre and 3 the one at the right edge. The title is sought in the full frames, the
// values in the plot's, just as they were painted.
OBJ* LEGENDFLTDIM::FindPolar(DataFloatDimLegParams& p, HitQuery& q) {
    PLANSHET* s = LayoutSurface;
    LF& fontA = FontOf(p.FONTA);
    LF& fontO = FontOf(p.FONTO);
    const Frames saved = Save(s);
    Use(s, ScaleAbsciss, ScaleOrdinat);
    const POSITIONPOINT pt = s->ConvertRel2AO(q.x, q.y);
    const POSITIONPOINT c{s->Phys2PointA(0.0f), s->Phys2PointO(0.0f)};
    const int la = s->LengthAbsciss();
    Use(s, FullAbsciss, FullOrdinat);
    const POSITIONPOINT r = s->ConvertRel2AO(q.x, q.y);
    const int fullW = s->LengthAbsciss(), fullH = s->LengthOrdinat();
    const std::string& title = Title(p.TITLEA);
    const int tw = s->WidthSymbols(title.c_str(), &fontA),
              th = s->HeightSymbols(title.c_str(), &fontA);
    const int w = s->WidthSymbols(kMiddle, &fontO), h = s->HeightSymbols(kMiddle, &fontO);
    Use(s, saved.a, saved.o);
    uint8_t zone = 0xFF;
    // The title is centred, so half its width counts to either side: 100 wide in 600 points is hit
    // from 250 to 350.
    if (!Hidden(p.TITLEA) && std::abs(r.x - fullW / 2) <= tw / 2 && fullH - th <= r.y &&
        r.y <= fullH)
        zone = 1;
    else if (!Hidden(p.TITLEO) && c.x - w <= pt.x && pt.x <= c.x && c.y - h <= pt.y && pt.y <= c.y)
        zone = 2;
    else if (!Hidden(p.TITLEO) && la - w <= pt.x && pt.x <= la && c.y <= pt.y && pt.y <= c.y + h)
        zone = 3;
    q.zone = zone;
    return zone == 0xFF ? nullptr : this;
}
