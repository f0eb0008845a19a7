// Laying out and drawing the legend of a multi-channel series, and its hit
// test. Coordinates are points of the surface's axis frame.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendfit.h"
#include "grafon/legendfltdim.h"
#include "grafon/legendparts.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

using namespace legendparts;

namespace {

// Sizes, paints and probes the legend around a plot, in a manner chosen by the draw type. Draw is
// the entry: a surface that was not the last one laid out goes to Layout, which stores the full
// frames and shrinks the surface's own to leave margins; later calls on that surface paint. The
// painters store the plot frames they find and swap between them and the full frames, carrying
// points across through relative coordinates. FindObj turns a point into a zone number from those
// stored frames, margins and parts, so a layout and a drawing have to come before it.
void Blank(PLANSHET* s, const char* format, int x, int y, int colour, const LF* font, int bg) {
    char text[32];
    std::snprintf(text, sizeof text, format, "");
    s->PrintText(text, x, y, colour, font, bg, 0);
}

}  // namespace

// The type is the low byte of TYPEDRAW, so 0x010D counts as 13. A pen without a draw block gives
// 0.
int LEGENDFLTDIM::DrawType(const DataFloatDimLegParams& p) const {
    const DrawBlockFltDim* b = DrawBlockDimOf(p.pen);
    return b ? (b->TYPEDRAW & 0xFF) : 0;
}

// Returns true when the legend was painted. A missing surface, pen or series, or a type that none
// of the four tests accepts, is refused before the layout or the surface is touched.
bool LEGENDFLTDIM::Draw(void* parameters) {
    auto* p = static_cast<DataFloatDimLegParams*>(parameters);
    if (!p || !p->surface || !p->pen || !Series) return false;
    const int type = DrawType(*p);
    if (!Axes(type) && !ChannelScale(type) && !Polar(type) && !Ruled(type)) return false;
    PLANSHET* s = p->surface;
    // Layout dereferences FONTA and FONTO directly, so both go through FontOf first.
    FontOf(p->FONTA);
    FontOf(p->FONTO);
    // One surface is remembered at a time. Another one gets a layout alone on this call, and going
    // back to the first lays it out again; false tells the caller that the legend is not painted
    // yet.
    if (s != LayoutSurface) {
        Layout(*p, s, type);
        return false;
    }
    if (Axes(type)) DrawAxes(*p, s);
    if (ChannelScale(type)) DrawScale(*p, s);
    if (Polar(type)) DrawRosette(*p, s);
    if (Ruled(type)) DrawRuled(*p, s);
    return true;
}

// Stores the frames as they are on entry, before ShrinkFrames cuts them, because the painters and
// the hit tests place the margins in the full frames. The polar and ruled layouts rely on this
// having been done.
void LEGENDFLTDIM::Layout(DataFloatDimLegParams& p, PLANSHET* s, int type) {
    FullAbsciss = s->Absciss();
    FullOrdinat = s->Ordinat();
    if (Polar(type)) {
        LayoutPolar(p, s);
        return;
    }
    if (Ruled(type)) {
        LayoutRuled(p, s);
        return;
    }
    LF& fontA = *p.FONTA;
    LF& fontO = *p.FONTO;
    const int hO = s->HeightSymbols("(", &fontO), hA = s->HeightSymbols("(", &fontA);
    const int g = Gap;
    LeftMargin = BottomMargin = 0;
    // Upward abscissa texts need the room of their length.
    auto turnedAbsciss = [&] {
        // Level abscissa text needs no change. Otherwise the title and value rows take widths
        // instead of heights, the value row that of a sample number, while the pen's room in
        // AbscissParts[1] stays.
        if (fontA.ESCAPEMENT != kVertical && fontA.ORIENTATION != kVertical) return;
        AbscissParts[0] = s->WidthSymbols(Title(p.TITLEA).c_str(), &fontA) + p.WIDTHOB;
        AbscissParts[2] = s->WidthSymbols("10000.24", &fontA);
        BottomMargin = AbscissParts[0] + AbscissParts[1] + AbscissParts[2];
    };
    if (Axes(type)) {
        // The parts are the title's room, the pen and the value column. With hO 12, WIDTHAB 1, a
        // pen of 2 and Gap 3 the margin is 13 + 2 + 12 + 6 = 33.
        OrdinatParts[0] = hO + p.WIDTHAB;
        OrdinatParts[1] = p.pen->WIDTH;
        OrdinatParts[2] = hO;
        LeftMargin = OrdinatParts[0] + OrdinatParts[1] + OrdinatParts[2] + 2 * g;
        AbscissParts[0] = hA + p.WIDTHOB;
        AbscissParts[1] = p.WIDTHA;
        // Kind 2 has room for two lines of text at a tick, hence the double row; DrawAbsciss puts
        // the second line at half of it.
        AbscissParts[2] = p.TYPEDRAWA == 2 ? 2 * hA : hA;
        BottomMargin = AbscissParts[0] + AbscissParts[1] + AbscissParts[2];
        turnedAbsciss();
    } else if (ChannelScale(type)) {
        OrdinatParts[0] = hO + p.WIDTHAB;
        OrdinatParts[1] = hO;
        OrdinatParts[2] = hO;
        LeftMargin = hO + p.WIDTHAB + g + hO + g;
        AbscissParts[0] = hA + p.WIDTHOB;
        AbscissParts[1] = p.WIDTHA;
        AbscissParts[2] = hA;
        BottomMargin = AbscissParts[0] + AbscissParts[1] + AbscissParts[2];
    }
    LayoutSurface = s;
    if (Axes(type)) {
        s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), kWhite);
        // With both fonts level, one is turned: fontO when the abscissa frame lies level (y1
        // equals y2), else fontA. The change stays in the parameters' font, so the next layout
        // finds it turned and leaves both alone.
        if (fontA.ESCAPEMENT == 0 && fontA.ORIENTATION == 0 && fontO.ESCAPEMENT == 0 &&
            fontO.ORIENTATION == 0) {
            LF& f = FullAbsciss.y1 == FullAbsciss.y2 ? fontO : fontA;
            f.ESCAPEMENT = f.ORIENTATION = kVertical;
        }
        // Run again because fontA may just have been turned. If it was upright from the start, the
        // same sizes come out.
        turnedAbsciss();
    }
    // A hidden title gives up its whole margin, values and ticks included, and the painters skip
    // that side by the same test.
    if (Hidden(p.TITLEO)) LeftMargin = 0;
    if (Hidden(p.TITLEA)) BottomMargin = 0;
    ShrinkFrames(s, LeftMargin, BottomMargin);
}

// Expects the shrunken plot frames on the surface and leaves them there on both paths, with the
// ordinate shown or hidden.
void LEGENDFLTDIM::DrawAxes(DataFloatDimLegParams& p, PLANSHET* s) {
    PlotAbsciss = s->Absciss();
    PlotOrdinat = s->Ordinat();
    // The shift since the last drawing, for strips that are scrolled before new texts go in: a
    // mark of 100 and an offset of 130 give 30. The marks move on right after, or the next drawing
    // would count the same points again.
    const int dA = s->ScrollOffsetA() - ScrollMarkA;
    const int dO = s->ScrollOffsetO() - ScrollMarkO;
    ScrollMarkA = s->ScrollOffsetA();
    ScrollMarkO = s->ScrollOffsetO();
    // Origin, height and end values are read while the plot frames are set. The origin is kept in
    // relative coordinates, so it can be turned into a point of the full frames later.
    const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
    const int hp = s->LengthOrdinat();
    const float lower = s->Point2PhysO(0), upper = s->Point2PhysO(hp);

    if (!Hidden(p.TITLEO)) {
        Use(s, FullAbsciss, FullOrdinat);
        const POSITIONPOINT o = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y);
        DrawBevel(s, this, std::max(o.y, BottomMargin), LeftMargin, s->LengthOrdinat(), WIDTHFRAME,
                  p.BGCOLORO);
        Use(s, PlotAbsciss, PlotOrdinat);
    }
    DrawGrid(p, s, Gap, this);
    if (!Hidden(p.TITLEA)) DrawAbsciss(p, s, dA, false);

    if (!Hidden(p.TITLEO)) {
        Use(s, FullAbsciss, FullOrdinat);
        const int oy = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y).y;
        const LF* font = p.FONTO.get();
        const std::string& title = Title(p.TITLEO);
        const int g = Gap, pw = p.pen->WIDTH, hO = OrdinatParts[2], h = s->LengthOrdinat();
        const int colour = p.pen->COLOR, bg = ReadableBackground(p.pen->COLOR, p.BGCOLORO);
        // An open bracket: an upright line right of the value column, with a short arm toward the
        // values at each end.
        TempPen pen("PenO", this, colour, p.pen->STYLE, pw);
        Polyline(s, &pen,
                 {{hO / 2 + g + pw / 2, oy + g},
                  {hO + g + pw / 2, oy + g},
                  {hO + g + pw / 2, h - g - pw / 2},
                  {hO / 2 + g + pw / 2, h - g - pw / 2}});
        legendfit::OrdinatTexts t;
        t.title = title;
        // Text on this side runs along the ordinate, so its width is taken off y: h 400 and a
        // title 100 wide start it at 150.
        t.titleAt = h / 2 - s->WidthSymbols(title.c_str(), font) / 2;
        t.titleBeside = true;
        t.from = oy;
        t.to = h;
        char text[64];
        // Both numbers are padded to ten characters, the lower one behind and the upper one in
        // front: 12.5 becomes "12.50     " below and "     12.50" above. This keeps the digits at
        // the outer ends of the axis.
        std::snprintf(text, sizeof text, "%-10s", "");
        t.lowerBlank = text;
        std::snprintf(text, sizeof text, "%-10.2f", double(lower));
        t.lower = text;
        t.lowerAt = oy + pw + g;
        std::snprintf(text, sizeof text, "%10s", "");
        t.upperBlank = text;
        t.upperBlankAt = oy + hp - pw - g - s->WidthSymbols("          ", font);
        std::snprintf(text, sizeof text, "%10.2f", double(upper));
        t.upper = text;
        t.upperAt = oy + hp - pw - g - s->WidthSymbols(text, font);
        // The plan either accepts the texts as laid out or brings a font, a place and a shown flag
        // for each. Title and values both have to follow it, or they would be placed by different
        // rules.
        const legendfit::OrdinatPlan plan = legendfit::FitOrdinat(s, t, *font);
        const int titleX = hO + pw + g + 1;
        if (plan.asLaidOut)
            s->PrintText(title.c_str(), titleX, t.titleAt, colour, font, bg, 0);
        else if (plan.title.shown)
            s->PrintText(title.c_str(), titleX, plan.title.at, colour, &plan.title.font, bg, 0);
        // Shifts the value column by dO before the numbers are printed, so the fresh ones are not
        // carried along.
        s->ScrollRegion(0, dO, 0, oy + pw, s->HeightSymbols("W", font), h);
        if (plan.asLaidOut) {
            s->PrintText(t.lowerBlank.c_str(), g, t.lowerAt, colour, font, bg, 0);
            s->PrintText(t.lower.c_str(), g, t.lowerAt, colour, font, bg, 0);
            s->PrintText(t.upperBlank.c_str(), g, t.upperBlankAt, colour, font, bg, 0);
            s->PrintText(t.upper.c_str(), g, t.upperAt, colour, font, bg, 0);
        } else {
            for (const legendfit::Placed* v : {&plan.lower, &plan.upper})
                if (v->shown) s->PrintText(v->text.c_str(), g, v->at, colour, &v->font, bg, 0);
        }
        LowerValue = lower;
        UpperValue = upper;
    }
    Use(s, PlotAbsciss, PlotOrdinat);
}

// Here the ordinate strip is not scrolled, yet ScrollMarkO moves on too, so a later shift counts
// from this drawing. The frames stored first are the ones FindObj uses for a channel scale.
void LEGENDFLTDIM::DrawScale(DataFloatDimLegParams& p, PLANSHET* s) {
    ScaleAbsciss = s->Absciss();
    ScaleOrdinat = s->Ordinat();
    const int dA = s->ScrollOffsetA() - ScrollMarkA;
    ScrollMarkA = s->ScrollOffsetA();
    ScrollMarkO = s->ScrollOffsetO();
    const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
    // ResolutionO 0.1, ScaleO 2, 400 points and a start of 10 give a top value of 0.1 * 2 * 400 +
    // 10 = 90. This has to be worked out before the switch to the full frames, since LengthOrdinat
    // follows the frames in force.
    const double bottomValue = s->BegOGren();
    const double topValue =
        double(s->ResolutionO()) * s->ScaleO() * s->LengthOrdinat() + s->BegOGren();

    DrawGrid(p, s, Gap, this);
    if (!Hidden(p.TITLEA)) DrawAbsciss(p, s, dA, true);
    if (!Hidden(p.TITLEO)) {
        Use(s, FullAbsciss, FullOrdinat);
        const int oy = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y).y;
        const int g = Gap, h = s->LengthOrdinat(), pr = OrdinatParts[1];
        const LF* font = p.FONTO.get();
        const std::string& title = Title(p.TITLEO);
        const int colour = p.pen->COLOR, bg = ReadableBackground(p.pen->COLOR, p.BGCOLORO);
        DrawBevel(s, this, std::max(oy, BottomMargin), LeftMargin, h, WIDTHFRAME, bg);
        // Centres the title between oy + g and h - g: h 420, oy 20, g 5 and a title 80 wide give
        // 195 + 25 - 40 = 180. The mark starts from the same y0.
        const int y0 = (h - oy - 2 * g) / 2 + oy + g - s->WidthSymbols(title.c_str(), font) / 2;
        s->PrintText(title.c_str(), g, y0, colour, font, bg, 0);
        // A wavy mark in the series' pen tells which curve the scale is for.
        TempPen mark("PenLeg", this, colour, p.pen->STYLE, 1);
        const int x0 = g + OrdinatParts[0] + pr / 2, a = pr / 2;
        Polyline(s, &mark,
                 {{x0, y0},
                  {x0, y0 + 5},
                  {x0 - a, y0 + 10},
                  {x0 + a, y0 + 15},
                  {x0 - a, y0 + 20},
                  {x0 + a, y0 + 25},
                  {x0, y0 + 30},
                  {x0, y0 + 35}});
        // The range values stand in the label column, right of the mark.
        const int x = g + OrdinatParts[0] + pr;
        char text[64];
        Blank(s, "%-10s", x, oy + g, colour, font, bg);
        std::snprintf(text, sizeof text, "%-10.3f", bottomValue);
        s->PrintText(text, x, oy + g, colour, font, bg, 0);
        std::snprintf(text, sizeof text, "%.3f", topValue);
        // Measured from ten blanks, not from the number, so the top value keeps its place when its
        // count of digits changes.
        const int topY = h - g - s->WidthSymbols("          ", font);
        Blank(s, "%-10s", x, topY, colour, font, bg);
        s->PrintText(text, x, topY, colour, font, bg, 0);
    }
    Use(s, ScaleAbsciss, ScaleOrdinat);
}

// Serves both the axes and the channel scale; with scale set, the axis line and the title are left
// out and labels are plain numbers. Works in the full frames and puts back the ones it found.
void LEGENDFLTDIM::DrawAbsciss(DataFloatDimLegParams& p, PLANSHET* s, int dA, bool scale) {
    const LF* font = p.FONTA.get();
    const std::string& title = Title(p.TITLEA);
    const int g = Gap, penRoom = AbscissParts[1], row = AbscissParts[2];
    const int scroll = s->ScrollOffsetA();
    const double resA = s->ResolutionA(), scaleA = s->ScaleA(), begA = s->BegAGren();
    // The value at scroll 0. With it, a step's value follows from the step's number alone.
    const double va = begA - scaleA * scroll * resA;
    const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
    const Frames plot = Save(s);
    Use(s, FullAbsciss, FullOrdinat);
    const int ox = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y).x;
    const int w = s->LengthAbsciss();
    const int ya = penRoom / 2 + row + 1;

    TempPen pen("PenA", this, p.COLORA, p.TYPEA, p.WIDTHA);
    if (scale) {
        s->ScrollRegion(dA, 0, ox + p.WIDTHA, 0, w, penRoom + row);
    } else {
        // The title stands above ya and so outside the strip scrolled next: it stays put while old
        // ticks and labels move by dA.
        Segment(s, &pen, ox + g, ya, w, ya, kCopyPen);
        s->PrintText(title.c_str(), w / 2 - s->WidthSymbols(title.c_str(), font) / 2,
                     row + penRoom + 1, p.COLORA, font, kWhite, 0);
        s->ScrollRegion(dA, 0, ox + p.WIDTHA, 0, w, ya);
    }
    const double big = resA > 0 ? p.DELTAB / resA : 0;
    // Checked ahead of the division by big and of a loop that would not advance on a step of 0.
    if (Drawable(big)) {
        const char kind = p.TYPEDRAWA;
        std::vector<legendfit::TickLabel> ticks;
        std::vector<double> values;
        // With scroll 130 and big 50 the first step in view is k = ceil(2.6) = 3. It lies 3 * 50 -
        // 130 = 20 points past the plot's start, and its step value is the value of that point. x
        // stays a double and is cut to a point for drawing, so a fractional step does not drift.
        double k = std::trunc(std::ceil(scroll / big));
        for (double x = ox + Phase(scroll, big); x <= w; x += big, k += 1) {
            legendfit::TickLabel t;
            t.x = x;
            t.k = k;
            t.at = p.WIDTHA + int(x) + g;
            const double atStep = k * scaleA * p.DELTAB + va;
            if (scale) {
                char text[64];
                std::snprintf(text, sizeof text, "%-.2f", atStep);
                t.first = text;
            } else {
                // Time labels count from the plot's start, numbers are the step values.
                const double sinceStart = begA + (x - ox) * scaleA * resA;
                values.push_back(kind == 1 || kind == 2 ? sinceStart : atStep);
            }
            ticks.push_back(std::move(t));
        }
        if (!scale) {
            // Texts are matched to ticks by position, so the loop above has to add one value for
            // each tick, in the same order.
            const std::vector<TickText> texts =
                AbscissTickTexts(kind, values, Series->GetStartIndex());
            for (size_t i = 0; i < ticks.size(); ++i) {
                ticks[i].shown = texts[i].shown;
                ticks[i].first = texts[i].first;
                ticks[i].second = texts[i].second;
            }
        }
        const int every = legendfit::ThinLabels(s, ticks, font, big, p.WIDTHA, w);
        // Labels wider than a step stand on every n-th tick over a cleared
        // row; the ticks between them are short marks at the axis line.
        if (every > 0) s->EraseRegion(ox + g, 0, w, ya - penRoom / 2, kWhite);
        for (const legendfit::TickLabel& t : ticks) {
            const int xi = int(t.x);
            // k counts from the unscrolled start, so with every at 3 the long ticks are 9, 12, 15
            // wherever the window stands. Counting from the window's edge would make them jump
            // while scrolling.
            if (every <= 1 || int64_t(t.k) % every == 0)
                Segment(s, &pen, g + xi, row / 2, g + xi, ya, kCopyPen);
            if (scale) {
                // At 0 the row was not cleared as a whole, so each label's place is blanked on its
                // own.
                if (every == 0) Blank(s, "%-10s", t.at, 1, p.COLORA, font, kWhite);
                if (t.shown) s->PrintText(t.first.c_str(), t.at, 1, p.COLORA, font, kWhite, 0);
                continue;
            }
            if (!t.shown) continue;
            s->PrintText(t.first.c_str(), t.at, kind == 2 ? 0 : 1, p.COLORA, font, kWhite, 0);
            if (!t.second.empty())
                s->PrintText(t.second.c_str(), t.at, row / 2, p.COLORA, font, kWhite, 0);
        }
        // The short marks take a fifth of the long tick, but at least 2 points. A row of 12 and a
        // pen of 2 give ya 14, long ticks from 6 to 14 and short ones from 12 to 14.
        if (every > 1)
            for (const legendfit::TickLabel& t : ticks)
                if (int64_t(t.k) % every != 0)
                    Segment(s, &pen, g + int(t.x), ya - std::max(2, (ya - row / 2) / 5),
                            g + int(t.x), ya, kCopyPen);
    }
    Use(s, plot.a, plot.o);
}

// "Row %.1f m" with 2.5 gives "Row 2.5 m", while a title with "%d" or with two conversions comes
// back as typed. So does one without a conversion, in which a doubled percent sign stays doubled
// because nothing formats it.
std::string RowCaption(const std::string& format, double index) {
    // The title is user text: it reaches snprintf only when it holds
    // exactly one float conversion and nothing else that formats.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        size_t digits = 0;
        while (j < format.size() && std::isdigit((unsigned char)format[j])) ++j, ++digits;
        // Two digits at most, here for the width and below for the precision, bound both at 99 and
        // so the padding a title can ask for.
        if (digits > 2) return format;
        if (j < format.size() && format[j] == '.') {
            ++j;
            digits = 0;
            while (j < format.size() && std::isdigit((unsigned char)format[j])) ++j, ++digits;
            if (digits > 2) return format;
        }
        // A star, a length letter or a percent sign at the very end is turned away here as well.
        if (j >= format.size() || !std::strchr("eEfFgGaA", format[j])) return format;
        ++conversions;
        i = j;
    }
    if (conversions != 1) return format;
    // The first call measures. The buffer gets one place more for the closing zero, which the last
    // resize takes off again.
    const int n = std::snprintf(nullptr, 0, format.c_str(), index);
    if (n < 0) return format;
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), index);
    text.resize(size_t(n));
    return text;
}

void LEGENDFLTDIM::DrawCaption(DataFloatDimLegParams& p, PLANSHET* s) {
    // The owner names the record its caption is for; otherwise the record
    // being drawn.
    const uintptr_t owned = Series->Hooks.Owner[0];
    // Owner 0 counts as none, and one past the end is ignored: of 10 records 3 is taken, while 0
    // and 10 fall back to DrawRecord.
    const unsigned long r =
        owned > 0 && owned < Series->NumbElements() ? (unsigned long)owned : Series->DrawRecord();
    // The fallback is checked against the size too, so an empty series shows 0 and no record is
    // read.
    const double index = r < Series->NumbElements() ? Series->GetIndex(r, 1) : 0.0;
    const std::string text = RowCaption(Title(p.TITLEO), index);
    s->PrintText(text.c_str(), 0, 0, p.COLORO, p.FONTO.get(), kWhite, 0);
}

// Returns this object with a zone, or null with zone 0xFF. The zone is reset before the other
// checks, so a refused query does not keep an old one. Parameters come from the series, not from
// the caller.
OBJ* LEGENDFLTDIM::FindObj(const char* type, void* query) {
    auto* q = static_cast<HitQuery*>(query);
    if (q) q->zone = 0xFF;
    if (!q || !type || std::string_view(type) != kClassName || !Series || !LayoutSurface ||
        q->kind != 1)
        return nullptr;
    DataFloatDimLegParams& p = Series->LegParam();
    if (!p.TITLEA || !p.TITLEO || (Hidden(p.TITLEA) && Hidden(p.TITLEO)) || !p.pen) return nullptr;
    const int drawType = DrawType(p);
    const bool axes = Axes(drawType);
    if (Polar(drawType)) return FindPolar(p, *q);
    // The ruled scales share the channel scale's columns; type 14 has none.
    if (!axes && !ChannelScale(drawType) && drawType != 13 && drawType != 15) return nullptr;

    PLANSHET* s = LayoutSurface;
    const Frames saved = Save(s);
    if (axes)
        Use(s, PlotAbsciss, PlotOrdinat);
    else
        Use(s, ScaleAbsciss, ScaleOrdinat);
    // pt, in the plot frames, serves to tell that a point lies below the plot; r, in the full
    // frames, serves the other tests. The surface gets its own frames back before the zones are
    // told apart.
    const POSITIONPOINT origin = s->ConvertAO2Rel(0, 0);
    const POSITIONPOINT pt = s->ConvertRel2AO(q->x, q->y);
    Use(s, FullAbsciss, FullOrdinat);
    const POSITIONPOINT r = s->ConvertRel2AO(q->x, q->y);
    const int oy = s->ConvertRel2AO(origin.x, origin.y).y;
    const int h = s->LengthOrdinat(), fullW = s->LengthAbsciss();
    Use(s, saved.a, saved.o);
    const int g = Gap, l = LeftMargin, b = BottomMargin, hO = OrdinatParts[2];
    const bool ordinat = !Hidden(p.TITLEO), absciss = !Hidden(p.TITLEA);
    const bool inStripY = oy + g <= r.y && r.y <= h - g;

    uint8_t zone = 0xFF;
    if (axes && ordinat) {
        const int w = p.pen->WIDTH;
        // With hO 12, g 3 and a pen of 2 the line is hit from x 13 to 20, three points to either
        // side. It overlaps the value column (0 to 15) and the title's side (from 18), so it has
        // to be tested first. The end values reach 7 * hO along the axis.
        if (hO + g - 3 < r.x && r.x <= hO + g + w + 3 && oy + g + w < r.y && r.y <= h - g - w)
            zone = 1;
        else if (0 <= r.x && r.x <= hO + g && oy + g <= r.y && r.y <= oy + g + 7 * hO)
            zone = 2;
        else if (0 <= r.x && r.x <= hO + g && h - 7 * hO - g <= r.y && r.y <= h - g)
            zone = 3;
        else if (hO + g + w < r.x && r.x < l && inStripY)
            zone = 4;
    } else if (!axes) {
        // The title column on the left, the label column beside it, each cut
        // in thirds along the ordinate.
        const int split = g + OrdinatParts[0];
        // With h 320 and oy 20 a third is 100, so the parts change at y 120 and 220. In the label
        // column the lower part is zone 2 and the upper one zone 3, as for the end values of the
        // axes.
        const int third = (h - oy) / 3;
        const int part = r.y < oy + third ? 0 : r.y < oy + 2 * third ? 1 : 2;
        if (ordinat && inStripY && split < r.x && r.x <= l)
            zone = part == 0 ? 2 : part == 1 ? 1 : 3;
        else if (ordinat && inStripY && 0 <= r.x && r.x <= split && part == 1)
            zone = 4;
        else if (absciss && pt.y < 1 && l <= r.x && r.x <= fullW && 0 <= r.y && r.y <= b)
            zone = 5;
    }
    q->zone = zone;
    return zone == 0xFF ? nullptr : this;
}
