// Laying out and drawing the legend of a float curve, and its hit test.
// Coordinates are points of the surface's axis frame: x along the abscissa
// from its start, y along the ordinate from its start.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/legendfit.h"
#include "grafon/legendflt.h"
#include "grafon/legendparts.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

using namespace legendparts;

namespace {

// Values beyond any real record are pinned rather than overflowing.
long long Whole(double x) {
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so NaN and the
    // infinities become 0 and other values are clamped before the cast.
    return std::isfinite(x) ? (long long)std::clamp(x, -1e15, 1e15) : 0LL;
}

// 10^decimals, decimals 1..6.
long long Units(int decimals) {
    // With decimals 0, which DateTickText can pass, the loop does not run and the unit is a whole
    // second.
    long long u = 1;
    for (int i = 0; i < decimals; ++i) u *= 10;
    return u;
}

// A count of 1/units seconds, taken a thousandth of a unit up so that a value
// just below a whole unit (12.2999999 s) gives that unit rather than the one before.
long long SecondUnits(double seconds, long long units) {
    const double x = seconds * double(units);
    // The nudge follows the sign, so a negative value moves away from zero too: -12.2999999 s in
    // tenths is -122.999999 and becomes -123, not -122.
    return Whole(std::trunc(x + (x < 0 ? -1e-3 : 1e-3)));
}

}  // namespace

// Gives v, in minutes, as days:hours:minutes:seconds after a leading blank. Without decimals each
// field is cut from what the larger ones leave: 1501.5 is 1 day, 1 hour, 1 minute and half a
// minute, hence " 01:01:01:30". With decimals the time becomes one integer count that is then
// split by division.
std::string TimeTickText(double v, int decimals) {
    char text[128];
    if (decimals <= 0) {
        const double days = std::trunc(v / 1440);
        const double hours = std::trunc((v - days * 1440) / 60);
        const double minutes = std::trunc(v - days * 1440 - hours * 60);
        const double seconds = std::trunc((v - days * 1440 - hours * 60 - minutes) * 60);
        std::snprintf(text, sizeof text, " %02lld:%02lld:%02lld:%02lld", Whole(days), Whole(hours),
                      Whole(minutes), Whole(seconds));
        return text;
    }
    // Counted whole, so that a carry reaches the minutes, hours and days.
    decimals = std::min(decimals, 6);
    const long long units = Units(decimals);
    // Huge or non-finite values take the plain branch instead; the recursion ends there because
    // decimals is then 0.
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return TimeTickText(v, 0);
    // For 1.505 minutes and one decimal, units is 10 and the count 903 tenths; 903 % 600 leaves
    // 303 tenths beside 1 minute, printed as " 00:00:01:30.3".
    const long long all = SecondUnits(v * 60, units);
    // The magnitude is split and the sign printed once before the days, since the remainders of a
    // negative count would put a minus into several fields.
    const long long magnitude = all < 0 ? -all : all;
    const long long secondUnits = magnitude % (60 * units), minutesAll = magnitude / (60 * units);
    const char* sign = all < 0 ? "-" : "";
    std::snprintf(text, sizeof text, " %s%02lld:%02lld:%02lld:%02lld.%0*lld", sign,
                  minutesAll / 1440, minutesAll / 60 % 24, minutesAll % 60, secondUnits / units,
                  decimals, secondUnits % units);
    return text;
}

// Takes seconds since the Unix epoch and shows them in the local time zone. Both strings are
// written after the conversion has succeeded, so on false they keep what the caller had in them.
bool DateTickText(double seconds, std::string& date, std::string& time, int decimals) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return false;
    long long fraction = 0;
    const long long units = Units(std::clamp(decimals, 0, 6));
    if (decimals > 0) {
        const long long all = SecondUnits(seconds, units);
        long long whole = all / units;
        fraction = all % units;
        // Integer division rounds toward zero, so a time before the epoch leaves a negative
        // fraction and a second is borrowed: -0.25 s with two decimals is -25 hundredths, which
        // becomes second -1 and fraction 75.
        if (fraction < 0) {
            fraction += units;
            --whole;
        }
        seconds = double(whole);
    }
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    char text[64];
    std::snprintf(text, sizeof text, " %02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900);
    date = text;
    if (decimals > 0)
        std::snprintf(text, sizeof text, " %02d:%02d:%02d.%0*lld", tm.tm_hour, tm.tm_min,
                      tm.tm_sec, std::min(decimals, 6), fraction);
    else
        std::snprintf(text, sizeof text, " %02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    time = text;
    return true;
}

// Works in two passes. A call with a surface not yet laid out goes to Layout, which takes the
// margins off the frames and returns false; the next call with that surface draws and returns
// true. Laying out on each call would shrink the plot again each time.
bool LEGENDFLT::Draw(void* parameters) {
    auto* p = static_cast<DataFloatLegParams*>(parameters);
    if (!p || !p->surface || !Curve || !Curve->PencilCurrent()) return false;
    if (p->surface != LayoutSurface) return Layout(*p, p->surface);
    return DrawLegend(*p, p->surface);
}

bool LEGENDFLT::Layout(DataFloatLegParams& p, PLANSHET* s) {
    // The full frames are kept before ShrinkFrames replaces them: the strips are drawn and
    // hit-tested in these, the grid in the smaller plot frames.
    FullAbsciss = s->Absciss();
    FullOrdinat = s->Ordinat();
    LF& fontA = FontOf(p.FONTA);
    LF& fontO = FontOf(p.FONTO);
    const int penWidth = Curve->PencilCurrent()->WIDTH;
    const int hO = s->HeightSymbols(Title(p.TITLEO).c_str(), &fontO);
    const int hA = s->HeightSymbols(Title(p.TITLEA).c_str(), &fontA);
    // The third entry of each array is read again after the layout: as the text height for the
    // ordinate strip and its hit zones, as the height of the label row for the abscissa.
    OrdinatParts[0] = hO + p.WIDTHAB;
    OrdinatParts[1] = penWidth;
    OrdinatParts[2] = hO;
    AbscissParts[0] = hA + p.WIDTHOB;
    AbscissParts[1] = p.WIDTHA;
    AbscissParts[2] = hA;
    // Types 0 and 1 get room for two lines of text, type 2 for one. With hO 12, WIDTHAB 1, a pen
    // of 2 and Gap 4 that makes 13 + 2 + 12 + 8 = 35 points against 23.
    if (p.TYPEDRAWO == 0 || p.TYPEDRAWO == 1)
        LeftMargin = OrdinatParts[0] + penWidth + hO + 2 * Gap;
    else if (p.TYPEDRAWO == 2)
        LeftMargin = OrdinatParts[0] + penWidth + 2 * Gap;
    BottomMargin = AbscissParts[0] + AbscissParts[1] + AbscissParts[2];

    if (p.TYPEDRAWA == 2) {  // a date row under a time row
        AbscissParts[2] = 2 * hA;
        BottomMargin = hA + p.WIDTHOB + p.WIDTHA + 2 * hA;
    }
    const int numberWidth = s->WidthSymbols("88888.88", &fontA);
    // Turned labels stand on end, so their row must be as high as a number is wide. The sample
    // number stands in for the labels, whose texts are worked out while drawing.
    if (fontA.ESCAPEMENT == kVertical || fontA.ORIENTATION == kVertical) {
        AbscissParts[0] = s->WidthSymbols(Title(p.TITLEA).c_str(), &fontA) + p.WIDTHOB;
        AbscissParts[2] = numberWidth;
        BottomMargin = AbscissParts[0] + AbscissParts[2] + p.WIDTHA;
    }
    TickLength = s->HeightSymbols("W", &fontA) + p.WIDTHOB;
    const bool horizontal = FullAbsciss.y1 == FullAbsciss.y2;
    const bool vertical = FullAbsciss.x1 == FullAbsciss.x2;
    const bool turned = std::abs(fontA.ORIENTATION) == kVertical;
    // Here the text stands at right angles to the abscissa: turned on a horizontal axis, or
    // unturned on a vertical one. The label row needs a number's width again, but the title gets a
    // single text height. Coming last, this replaces the row sizes set above.
    if ((turned && horizontal) || (!turned && vertical)) {
        AbscissParts[0] = hA + p.WIDTHOB;
        AbscissParts[2] = numberWidth;
        BottomMargin = AbscissParts[0] + AbscissParts[2] + p.WIDTHA;
    }

    LayoutSurface = s;
    const int w = s->LengthAbsciss(), h = s->LengthOrdinat();
    s->EraseRegion(0, 0, w, h, kWhite);

    // Texts along the ordinate run upward beside a horizontal abscissa.
    if (fontA.ESCAPEMENT == 0 && fontA.ORIENTATION == 0 && fontO.ESCAPEMENT == 0 &&
        fontO.ORIENTATION == 0) {
        // One font is turned, the other stays at zero. The angle remains in the parameters, so a
        // later layout with the same ones finds it set and turns nothing more.
        LF& f = horizontal ? fontO : fontA;
        f.ESCAPEMENT = f.ORIENTATION = kVertical;
    }
    // Follows the margin cases, so that none of them gives a hidden strip its room back.
    if (Hidden(p.TITLEO)) LeftMargin = 0;
    if (Hidden(p.TITLEA)) BottomMargin = 0;

    // From here on the surface's frames are those of the plot, and DrawLegend reads them as such
    // on entry.
    ShrinkFrames(s, LeftMargin, BottomMargin);
    return false;
}

bool LEGENDFLT::DrawLegend(DataFloatLegParams& p, PLANSHET* s) {
    PlotAbsciss = s->Absciss();
    PlotOrdinat = s->Ordinat();
    // Creates missing fonts now, because the strip methods take the bare pointers and dereference
    // them.
    FontOf(p.FONTA);
    FontOf(p.FONTO);

    if (!Hidden(p.TITLEO)) {
        // The plot's origin is converted out of the plot frames and, after the switch, into the
        // full ones. This gives the place where the strips end, which is why the two conversions
        // must stand on either side of Use.
        const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
        Use(s, FullAbsciss, FullOrdinat);
        const POSITIONPOINT o = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y);
        const int m = std::max(o.y, BottomMargin), l = LeftMargin, f = WIDTHFRAME;
        const int h = s->LengthOrdinat();
        DrawBevel(s, this, m, l, h, f, p.BGCOLORO);
        Use(s, PlotAbsciss, PlotOrdinat);
    }

    // The shift since the last drawing has to be taken before the mark is overwritten.
    const int dx = s->ScrollOffsetA() - ScrollMarkA;
    ScrollMarkA = s->ScrollOffsetA();
    ScrollMarkO = s->ScrollOffsetO();

    // The grid comes first because it needs the plot frames, while the abscissa strip leaves the
    // full ones set.
    DrawGrid(p, s);
    if (!Hidden(p.TITLEA)) DrawAbscissStrip(p, s, dx);
    if (!Hidden(p.TITLEO)) DrawOrdinatStrip(p, s);
    // The next Draw takes whatever frames it finds for the plot's, so they are put back here.
    Use(s, PlotAbsciss, PlotOrdinat);
    return true;
}

void LEGENDFLT::DrawGrid(DataFloatLegParams& p, PLANSHET* s) {
    // The namespace is spelled out because the bare name would find this method instead.
    legendparts::DrawGrid(p, s, Gap, this);
}

void LEGENDFLT::DrawAbscissStrip(DataFloatLegParams& p, PLANSHET* s, int dx) {
    const LF* font = p.FONTA.get();
    const std::string& title = Title(p.TITLEA);
    const int g = Gap, row = AbscissParts[2];
    const int scroll = s->ScrollOffsetA();
    const double resA = s->ResolutionA();
    // The values come from the plot frames' conversions.
    const double va = s->BegAGren() - double(s->ScaleA()) * scroll * resA;
    const double step = double(s->ScaleA()) * p.DELTAB;
    const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
    Use(s, FullAbsciss, FullOrdinat);
    const POSITIONPOINT o = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y);
    const int w = s->LengthAbsciss();

    s->ScrollRegion(dx, 0, o.x, 0, w, p.WIDTHA / 2 + row + 1);
    s->PrintText(title.c_str(), w / 2 - s->WidthSymbols(title.c_str(), font) / 2,
                 row + p.WIDTHA + 1, p.COLORA, font, kWhite, 0);
    TempPen pen("PenA", this, p.COLORA, p.TYPEA, p.WIDTHA);
    Segment(s, &pen, o.x + g, row + 1, w, row + 1, kCopyPen);

    const double big = resA > 0 ? p.DELTAB / resA : 0;
    // The title and the axis line are already drawn and remain, without ticks.
    if (!Drawable(big)) return;
    std::vector<legendfit::TickLabel> ticks;
    std::vector<double> values;
    // The tick number is rounded up just as Phase rounds, so number and position belong to the
    // same tick.
    double k = std::trunc(std::ceil(scroll / big));
    for (double x = o.x + Phase(scroll, big); x <= w; x += big, k += 1) {
        legendfit::TickLabel t;
        t.x = x;
        t.k = k;
        t.at = p.WIDTHA + int(x) + g;
        values.push_back(k * step + va);
        ticks.push_back(std::move(t));
    }
    // The labels are made together since their decimals depend on the neighbours; values, texts
    // and ticks share one order.
    const std::vector<TickText> texts =
        AbscissTickTexts(p.TYPEDRAWA, values, Curve->GetStartIndex());
    for (size_t i = 0; i < ticks.size(); ++i) {
        ticks[i].shown = texts[i].shown;
        ticks[i].first = texts[i].first;
        ticks[i].second = texts[i].second;
    }
    const int every = legendfit::ThinLabels(s, ticks, font, big, p.WIDTHA, w);
    // Labels wider than a step stand on every n-th tick over a cleared row;
    // the ticks between them are short marks at the axis line, over the labels.
    if (every > 0) s->EraseRegion(o.x + g, 0, w, row, kWhite);
    for (const legendfit::TickLabel& t : ticks) {
        const int xi = int(t.x);
        // Counting by the tick's own number and not by its place on screen keeps the same ticks
        // labelled while scrolling: with every = 3, ticks 6 and 9 stay full whichever tick comes
        // first.
        const bool full = every <= 1 || int64_t(t.k) % every == 0;
        if (full) Segment(s, &pen, g + xi, row - TickLength, g + xi, row + 1, kCopyPen);
        if (!t.shown) continue;
        s->PrintText(t.first.c_str(), t.at, 0, p.COLORA, font, kWhite, 0);
        // A date label puts its time into the upper half of the row, which Layout made two text
        // heights high for upright text.
        if (!t.second.empty())
            s->PrintText(t.second.c_str(), t.at, row / 2, p.COLORA, font, kWhite, 0);
    }
    if (every > 1)
        for (const legendfit::TickLabel& t : ticks)
            if (int64_t(t.k) % every != 0)
                Segment(s, &pen, g + int(t.x), row + 1 - std::max(2, TickLength / 5), g + int(t.x),
                        row + 1, kCopyPen);
}

void LEGENDFLT::DrawOrdinatStrip(DataFloatLegParams& p, PLANSHET* s) {
    // The range values are read in the plot frames.
    Use(s, PlotAbsciss, PlotOrdinat);
    const POSITIONPOINT plotOrigin = s->ConvertAO2Rel(0, 0);
    const int hp = s->LengthOrdinat();
    // Must be read before the switch to the full frames, where points 0 and hp would lie elsewhere
    // on the ordinate.
    const float lower = s->Point2PhysO(0), upper = s->Point2PhysO(hp);
    Use(s, FullAbsciss, FullOrdinat);
    const POSITIONPOINT o = s->ConvertRel2AO(plotOrigin.x, plotOrigin.y);

    const PENCIL* curvePen = Curve->PencilCurrent();
    const LF* font = p.FONTO.get();
    const std::string& title = Title(p.TITLEO);
    const int g = Gap, hO = OrdinatParts[2], penWidth = curvePen->WIDTH;
    const int colour = curvePen->COLOR, h = s->LengthOrdinat();
    const int bg = ReadableBackground(colour, p.BGCOLORO);
    int x = g;
    // Places the title across the strip: with hO 12, a pen of 2 and Gap 4, type 0 puts it at 9,
    // near the middle, and type 1 at 18, beyond the bracket. Otherwise it starts at the gap.
    if (p.TYPEDRAWO == 0) x = int((hO + penWidth + g) * 0.5);
    if (p.TYPEDRAWO == 1) x = hO + penWidth + g;
    const bool values = p.TYPEDRAWO == 1 || p.TYPEDRAWO == 2;
    legendfit::OrdinatTexts t;
    t.title = title;
    t.titleAt = o.y + (h - o.y) / 2 - s->WidthSymbols(title.c_str(), font) / 2;
    t.from = o.y;
    t.to = h;
    t.values = values;
    t.titleBeside = p.TYPEDRAWO != 2;
    char text[64];
    if (values) {
        std::snprintf(text, sizeof text, "%-10s", "");
        t.lowerBlank = text;
        std::snprintf(text, sizeof text, "%-10.2f", double(lower));
        t.lower = text;
        t.lowerAt = o.y + penWidth + g;
        std::snprintf(text, sizeof text, "%10.2f", double(upper));
        t.upper = text;
        // The width is taken off so that the text ends a pen width and a gap below the top of the
        // plot.
        t.upperAt = o.y + hp - penWidth - g - s->WidthSymbols(text, font);
        std::snprintf(text, sizeof text, "%10s", "");
        t.upperBlank = text;
        t.upperBlankAt = t.upperAt;
    }
    // Either the texts go where they were laid out, or the plan's own positions and fonts apply
    // and texts it does not show are left out.
    const legendfit::OrdinatPlan plan = legendfit::FitOrdinat(s, t, *font);
    if (plan.asLaidOut)
        s->PrintText(title.c_str(), x, t.titleAt, colour, font, bg, 0);
    else if (plan.title.shown)
        s->PrintText(title.c_str(), x, plan.title.at, colour, &plan.title.font, bg, 0);
    if (!values) return;

    const int w = penWidth / 2;
    TempPen pen("PenO", this, colour, curvePen->STYLE, penWidth);
    // A bracket open towards the values; half the pen width is added so that the stroke keeps
    // clear of the gap.
    Polyline(s, &pen,
             {{hO / 2 + g + w, o.y + g + w},
              {hO + g + w, o.y + g + w},
              {hO + g + w, h - g - w},
              {hO / 2 + g + w, h - g - w}});
    if (plan.asLaidOut) {
        // Each blank is printed before its value, since it would cover the number if it came
        // after.
        s->PrintText(t.lowerBlank.c_str(), g, t.lowerAt, colour, font, bg, 0);
        s->PrintText(t.lower.c_str(), g, t.lowerAt, colour, font, bg, 0);
        s->PrintText(t.upperBlank.c_str(), g, t.upperAt, colour, font, bg, 0);
        s->PrintText(t.upper.c_str(), g, t.upperAt, colour, font, bg, 0);
    } else {
        for (const legendfit::Placed* v : {&plan.lower, &plan.upper})
            if (v->shown) s->PrintText(v->text.c_str(), g, v->at, colour, &v->font, bg, 0);
    }
    LowerValue = lower;
    UpperValue = upper;
}

// Finds which part of the legend the point in the query lies on. The zone is reset first, even
// when null is returned. A non-null result means that the query was handled, not that something
// was hit: the zone can still be kNone.
OBJ* LEGENDFLT::FindObj(const char* type, void* query) {
    auto* q = static_cast<HitQuery*>(query);
    if (q) q->zone = kNone;
    if (!q || !type || std::string_view(type) != kClassName || !Curve || !Curve->PencilCurrent() ||
        !LayoutSurface || q->kind != 1)
        return nullptr;
    const DataFloatLegParams& p = Curve->LegParam();
    // A strip whose title is unset takes no hits, just like a hidden one.
    const bool ordinat = p.TITLEO && !Hidden(p.TITLEO);
    const bool absciss = p.TITLEA && !Hidden(p.TITLEA);
    if (!ordinat && !absciss) return nullptr;

    PLANSHET* s = LayoutSurface;
    const Frames saved = Save(s);
    // The point is needed in both systems: pt in the frames found on entry, r in the full ones.
    const POSITIONPOINT pt = s->ConvertRel2AO(q->x, q->y);
    const POSITIONPOINT origin = s->ConvertAO2Rel(0, 0);
    Use(s, FullAbsciss, FullOrdinat);
    const POSITIONPOINT r = s->ConvertRel2AO(q->x, q->y);
    const int oy = s->ConvertRel2AO(origin.x, origin.y).y;
    const int w = Curve->PencilCurrent()->WIDTH, hO = OrdinatParts[2];
    const int l = LeftMargin, b = BottomMargin, g = Gap, h = s->LengthOrdinat();
    const int fullW = s->LengthAbsciss();

    // The bracket is tested first because its 3-point tolerance overlaps its neighbours: with hO
    // 12, Gap 4 and a pen of 2 it spans 14 to 21, while the value zones reach up to 16.
    if (ordinat && hO + g - 3 < r.x && r.x <= hO + g + w + 3 && oy + g + w < r.y &&
        r.y <= h - g - w)
        q->zone = kBracket;
    else if (ordinat && 0 <= r.x && r.x <= hO + g && oy + g <= r.y && r.y <= oy + g + 7 * hO)
        q->zone = kLowerValue;
    else if (ordinat && 0 <= r.x && r.x <= hO + g && h - 7 * hO - g <= r.y && r.y <= h - g)
        q->zone = kUpperValue;
    else if (ordinat && hO + g + w < r.x && r.x < l && oy + g <= r.y && r.y <= h - g)
        q->zone = kOrdinatStrip;
    else if (absciss && pt.y < 1 && pt.x >= 0 && l <= r.x && r.x <= fullW && 0 <= r.y && r.y <= b)
        q->zone = kAbscissStrip;
    // Puts back the frames found on entry, so that a hit test does not disturb later drawing.
    Use(s, saved.a, saved.o);
    return this;
}
