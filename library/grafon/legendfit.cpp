/*
 * Decides whether, where and in which font the texts of a legend strip are printed; it asks the
 * surface for text sizes and leaves the printing to the caller. FitOrdinat first tests the
 * positions the layout gives, and on a clash moves the values to the ends and then puts the title
 * into the room left. FontFor finds the smaller fonts for this. ThinLabels stands apart and clears
 * the shown flags of tick labels in place.
 */
#include "grafon/legendfit.h"

#include <algorithm>
#include <cmath>

#include "grafon/cp1251.h"
#include "grafon/planshet.h"

namespace legendfit {

namespace {

constexpr int kSmallestFont = 8;

// The text without the spaces a format pads it with.
std::string Trimmed(const std::string& t) {
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

int Length(PLANSHET* s, const std::string& t, const LF& f) {
    return s->TextLength(t.c_str(), &f);
}

// The ranges are half open, so texts that just touch do not collide: 0 to 10 and 10 to 20 give
// false.
bool Overlap(int a1, int a2, int b1, int b2) {
    return a1 < b2 && b1 < a2;
}

// Places text inside [from, to]: at want when it fits there, else in the
// middle, in a smaller font when it must.
Placed Within(PLANSHET* s, const std::string& text, const LF& font, int want, int from, int to) {
    Placed p;
    p.text = text;
    p.font = font;
    if (text.empty() || to <= from) return p;
    int n = Length(s, text, font);
    if (n > to - from) {
        if (!FontFor(s, text, font, to - from, p.font)) return p;
        n = Length(s, text, p.font);
    }
    p.shown = true;
    // With from 10, to 50 and a length of 20, want 25 is kept, while want 35 would end at 55 and
    // gives 10 + (40 - 20) / 2 = 20.
    p.at = want >= from && want + n <= to ? want : from + (to - from - n) / 2;
    return p;
}

}  // namespace

// out must be a different object from font: the loop goes on reading font's width, and a failure
// copies font back into out.
bool FontFor(PLANSHET* s, const std::string& text, const LF& font, int room, LF& out) {
    out = font;
    if (room <= 0) return false;
    if (Length(s, text, font) <= room) return true;
    const int cell = std::max(1, s->HeightSymbols("W", &font));
    // Two thirds, rounded up: a cell of 16 gives 34 / 3 = 11, so heights 15 down to 11 are tried.
    // With a cell of 8 or less the loop does not run.
    const int smallest = std::max(kSmallestFont, (2 * cell + 2) / 3);
    for (int h = cell - 1; h >= smallest; --h) {
        out.HEIGHT = h;  // a positive height is the whole cell
        if (font.WIDTH > 0) out.WIDTH = std::max(1, font.WIDTH * h / cell);
        if (Length(s, text, out) <= room) return true;
    }
    out = font;
    return false;
}

OrdinatPlan FitOrdinat(PLANSHET* s, const OrdinatTexts& t, const LF& font) {
    OrdinatPlan plan;
    const int title = Length(s, t.title, font);
    const auto inside = [&](int at, int n) { return at >= t.from && at + n <= t.to; };
    bool fits = inside(t.titleAt, title) || t.title.empty();
    int lowEnd = t.from, highStart = t.to;
    if (t.values) {
        const int lb = std::max(Length(s, t.lowerBlank, font), Length(s, t.lower, font));
        const int ub = std::max(t.upperBlankAt + Length(s, t.upperBlank, font),
                                t.upperAt + Length(s, t.upper, font));
        const int ustart = std::min(t.upperBlankAt, t.upperAt);
        lowEnd = t.lowerAt + lb;
        highStart = ustart;
        fits = fits && inside(t.lowerAt, lb) && inside(ustart, ub - ustart) &&
               !Overlap(t.lowerAt, lowEnd, ustart, ub);
        if (!t.titleBeside && !t.title.empty())
            fits = fits && !Overlap(t.titleAt, t.titleAt + title, t.lowerAt, lowEnd) &&
                   !Overlap(t.titleAt, t.titleAt + title, ustart, ub);
    }
    if (fits) {
        // The three placed texts stay at their defaults here, so asLaidOut has to be looked at
        // before them.
        plan.asLaidOut = true;
        return plan;
    }

    const int space = Length(s, " ", font);
    if (t.values) {
        // The values keep their ends: the lower one its start, the upper one
        // the end the layout gives its padded text.
        const std::string lower = Trimmed(t.lower), upper = Trimmed(t.upper);
        const int top = std::min(t.to, t.upperAt + s->WidthSymbols(t.upper.c_str(), &font));
        const int bottom = std::max(t.from, t.lowerAt);
        LF f = font;
        // Measuring one joined string gives both values the same font and keeps a space between
        // them. If that fails, the lower value is tried alone and the upper one stays hidden.
        bool both = FontFor(s, lower + " " + upper, font, top - bottom, f);
        if (both) {
            plan.lower = {true, lower, bottom, f};
            const int n = Length(s, upper, f);
            plan.upper = {true, upper, top - n, f};
        } else if (FontFor(s, lower, font, top - bottom, f)) {
            plan.lower = {true, lower, bottom, f};
        }
        lowEnd = plan.lower.shown ? bottom + Length(s, lower, plan.lower.font) + space : t.from;
        highStart = plan.upper.shown ? plan.upper.at - space : t.to;
    }
    if (t.titleBeside || !t.values)
        plan.title = Within(s, t.title, font, t.titleAt, t.from, t.to);
    else
        plan.title = Within(s, t.title, font, t.titleAt, lowEnd, highStart);
    return plan;
}

int ThinLabels(PLANSHET* s, std::vector<TickLabel>& ticks, const LF* font, double step, int lead,
               int end) {
    if (ticks.empty()) return 0;
    // Labels are digits and signs, whose lengths go with their counts.
    const std::string* longest = &ticks[0].first;
    for (const TickLabel& t : ticks)
        for (const std::string* r : {&t.first, &t.second})
            if (grafon::Utf8Length(*r) > grafon::Utf8Length(*longest)) longest = r;
    const int length = s->TextLength(longest->c_str(), font);
    int every = 1;
    // A length of 50, a lead of 4 and a step of 20 give ceil(54 / 20) = 3, so k = 0, 3, 6 stay.
    // The cap keeps the conversion to int in range for tiny steps.
    if (step > 0 && length > step) every = int(std::min(1e6, std::ceil((length + lead) / step)));
    bool dropped = every > 1;
    for (TickLabel& t : ticks) {
        if (!t.shown) continue;  // no text for this value
        t.shown = (long long)t.k % every == 0;
        if (t.shown && t.at + length > end) {
            const int n = std::max(s->TextLength(t.first.c_str(), font),
                                   s->TextLength(t.second.c_str(), font));
            t.shown = t.at + n <= end;
            dropped = dropped || !t.shown;
        }
    }
    // Gives 1 when the labels fit their steps but some were dropped at the end.
    return dropped ? every : 0;
}

}  // namespace legendfit
