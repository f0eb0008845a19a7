#include "toolviewers/flowstops.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <optional>
#include <utility>

#include "base/numberdialog.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/link.h"
#include "grafon/planshet.h"
#include "plot/intervalmarks.h"
#include "toolviewers/flowviewer.h"

namespace {

constexpr float kZeroScale = 0.1f;
constexpr MarkPen kStopMarkPen{0xFF0000, 1, 3};
// A depth axis is labelled as depth.
constexpr char kDepthAxis = 3;

bool HasData(DATAFLOAT& c) {
    return c.NumbElements() > 1;
}

float Value(DATAFLOAT& c, unsigned long e) {
    return DATAFLOAT::ReadValue(c.GetData(e, 1));
}

// Abscissa or ordinate units per point of the curve's surface, 5 points
// short of the axis; 0 without a surface.
double PerPointA(DATAFLOAT& c) {
    PLANSHET* s = c.PlanshetCurrent();
    return s ? double(s->LengthAbsciss() - 5) * s->ResolutionA() : 0;
}
double PerPointO(DATAFLOAT& c) {
    PLANSHET* s = c.PlanshetCurrent();
    return s ? double(s->LengthOrdinat() - 5) * s->ResolutionO() : 0;
}

// A mark's position in minutes, as the read-out writes it.
std::string Minutes(float x) {
    return QString::number(double(x), 'f', 2).toStdString();
}

// The curve's own name, before its window's "&" suffix.
std::string CurveNamePart(DATAFLOAT& c) {
    const std::string name = c.NameStr();
    return name.substr(0, name.find('&'));
}

float NonZero(double scale) {
    return scale == 0 ? kZeroScale : float(scale);
}

// The element at x: the last one whose index is at most x; 0 before the
// curve, the last one after it.
unsigned long ElementAt(DATAFLOAT& c, float x) {
    const unsigned long n = c.NumbElements();
    if (n < 2 || x < *c.MinIndex()) return 0;
    if (x > *c.MaxIndex()) return n - 1;
    return c.GetIndex(x, 1);
}

// The fit of "U": every curve over its own values, the abscissa from the
// reference curve (the time curve, else the depth curve); hiding the battery
// then spreads the abscissa over all curves, showing it starts the view at
// its range's begin.
void FitView(CurveView& v, bool hidden) {
    DATAFLOAT* time = v.Curve("Время");
    DATAFLOAT* reference = time ? time : v.Curve("Глубина");
    const bool depth = reference && !time;
    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
    std::optional<float> begin, scale;
    if (reference && HasData(*reference) && reference->Block()) {
        DrawBlockFlt* b = reference->Block();
        reference->SetStartIndex(0);
        if (depth) DataFloatLegParam(reference, "TYPEDRAWA", &kDepthAxis);
        const double perPoint = PerPointA(*reference);
        begin = *reference->MinIndex();
        // The span, not the largest index: a view that does not start near
        // 0 fills the axis too.
        scale = NonZero(perPoint ? (*reference->MaxIndex() - *begin) / perPoint : 0);
        b->BEGGRENA = *begin;
        b->SCALEA = *scale;
        if (b->SCALEO == 0) b->SCALEO = kZeroScale;
        v.SetAbscissaScale(*scale);
    }
    for (DATAFLOAT* c : curves) {
        DrawBlockFlt* b = c->Block();
        if (!b || !HasData(*c)) continue;
        const float low = DATAFLOAT::ReadValue(c->MinValue());
        const double perPoint = PerPointO(*c);
        b->BEGGRENO = low;
        b->SCALEO = NonZero(perPoint ? (DATAFLOAT::ReadValue(c->MaxValue()) - low) / perPoint : 0);
        if (begin) {
            b->BEGGRENA = *begin;
            b->SCALEA = *scale;
        }
        c->SetStartIndex(0);
    }
    // Showing starts the view where the reference curve starts: with the
    // span as the scale, the range's begin (0 for a record whose curves
    // start later) would put the record past the right edge.
    float from = begin ? *begin : v.IndexMin();
    if (hidden) {
        // Without any data the scale stays as it was.
        float lo = FLT_MAX, widest = -FLT_MAX;
        for (DATAFLOAT* c : curves)
            if (HasData(*c)) lo = std::min(lo, *c->MinIndex());
        for (DATAFLOAT* c : curves) {
            const double perPoint = PerPointA(*c);
            if (HasData(*c) && perPoint)
                widest = std::max(widest, float((*c->MaxIndex() - lo) / perPoint));
        }
        if (lo == FLT_MAX || widest == -FLT_MAX) return;
        from = lo;
        v.SetAbscissaScale(NonZero(widest));
    }
    for (DATAFLOAT* c : curves)
        if (DrawBlockFlt* b = c->Block()) {
            b->BEGGRENA = from;
            b->SCALEA = v.AbscissaScale();
        }
}

}  // namespace

void ToggleBatteryCurve(CurveView& v) {
    DATAFLOAT* battery = v.Curve("U");
    DrawBlockFlt* b = battery ? battery->Block() : nullptr;
    if (!b) return;
    const std::string old = battery->LegParam().TITLEO.value_or("");
    const bool show = old.starts_with('~');
    // The first character says whether the title is drawn; a title that
    // does not start with a plain one keeps all of its own.
    const bool plain = !old.empty() && static_cast<unsigned char>(old[0]) < 0x80;
    const std::string title = (show ? " " : "~") + (plain ? old.substr(1) : old);
    DataFloatLegParam(battery, "TITLEO", title.c_str());
    b->TYPEDRAW = show ? 7 : 1;
    v.FullRedraw();
    if (v.OrdinateZoomMode() || v.AbscissaZoomMode()) return;
    FitView(v, !show);
    v.FullRedraw();
}

std::vector<float> StopMarkPositions(DATAFLOAT& depth, float minutes) {
    std::vector<float> out;
    const unsigned long n = depth.NumbElements();
    if (n < 2) return out;
    float start = depth.GetIndex(1UL, 1), last = start;
    unsigned long runFrom = 1;
    float previous = Value(depth, 1);
    for (unsigned long i = 2; i < n; ++i) {
        const float value = Value(depth, i), x = depth.GetIndex(i, 1);
        if (value == previous) {
            last = x;
            continue;
        }
        if (i - runFrom >= 2 && last - start >= minutes) {
            const unsigned long e0 = ElementAt(depth, start), e1 = ElementAt(depth, last);
            const unsigned long k = (e1 - e0) / 3;
            out.push_back(depth.GetIndex(e0 + 2 * k, 1));
            out.push_back(depth.GetIndex(e0 + k, 1));
        }
        start = last = x;
        runFrom = i;
        previous = value;
    }
    return out;
}

bool MarkStops(CurveView& v, float minutes) {
    DATAFLOAT* time = v.Curve("Время");
    if (!time) return false;
    DeleteMarks(*time);
    if (DATAFLOAT* depth = v.Curve("Глубина"))
        for (float x : StopMarkPositions(*depth, minutes))
            AddMark(*time, x, MouseMarkCounter, kStopMarkPen);
    return true;
}

bool AverageMarkedPairs(CurveView& v) {
    return AverageMarkedPairsReported(v).has_value();
}

std::optional<AveragingReport> AverageMarkedPairsReported(CurveView& v) {
    DATAFLOAT* time = v.Curve("Время");
    if (!time) return std::nullopt;
    const std::vector<LABELINTERV*> marks = SortedMarks(*time);
    if (marks.size() < 2) return std::nullopt;
    AveragingReport report;
    report.oddMarkLeft = marks.size() % 2 != 0;
    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
    for (DATAFLOAT* c : curves) report.curves.push_back(CurveNamePart(*c));
    std::vector<std::vector<std::pair<float, float>>> points(curves.size());
    for (size_t f = 0; f + 1 < marks.size(); f += 2) {
        const float from = marks[f]->First, to = marks[f + 1]->First;
        report.pairs.emplace_back(from, to);
        for (size_t g = 0; g < curves.size(); ++g) {
            DATAFLOAT& c = *curves[g];
            const unsigned long a = ElementAt(c, from), b = ElementAt(c, to);
            // Both marks on one element leave nothing to average.
            if (b <= a) {
                report.empty.push_back(report.curves[g] + ": " + Minutes(from) + "–" + Minutes(to));
                continue;
            }
            double sum = 0;
            for (unsigned long e = a + 1; e <= b; ++e) sum += Value(c, e);
            points[g].emplace_back((from + to) * 0.5f, float(sum / double(b - a)));
        }
    }
    for (size_t g = 0; g < curves.size(); ++g) {
        DATAFLOAT& c = *curves[g];
        if (c.NumbElements() > 1) c.DelData(1UL, c.NumbElements() - 1);
        for (const auto& [x, value] : points[g]) c.SetData(&value, x);
        c.Sorting(nullptr);
    }
    DeleteMarks(*time);
    return report;
}

std::string AveragingText(const AveragingReport& r) {
    std::string pairs;
    for (const auto& [from, to] : r.pairs)
        pairs += (pairs.empty() ? "" : ", ") + Minutes(from) + "–" + Minutes(to);
    std::string curves;
    for (const std::string& c : r.curves) curves += (curves.empty() ? "" : ", ") + c;
    std::string text = "Кривые осреднены между отметками: пар " + std::to_string(r.pairs.size()) +
                       " (" + pairs +
                       " мин). Каждая кривая заменена средними значениями, по "
                       "точке на пару в её середине; отметки сняты.\nКривые: " +
                       curves + ".";
    if (r.oddMarkLeft) text += "\nПоследняя отметка осталась без пары и не учтена.";
    if (!r.empty.empty()) {
        text += "\nМежду отметками нет значений, точки нет:";
        for (const std::string& e : r.empty) text += "\n  " + e + " мин";
    }
    return text;
}

// ------------------------------------------------------------ the window

void TDATADEVVISVUR::POWERClick() {
    ToggleBatteryCurve(*this);
}

void TDATADEVVISVUR::BitBtn1Click() {
    // The stops are read off the depth curve: without one the marks the
    // user set stay, and the user learns where the depth comes from.
    DATAFLOAT* depth = Curve("Глубина");
    if (Curve("Время") && (!depth || depth->NumbElements() < 2)) {
        ShowWarning(this, kStopsNeedDepth);
        return;
    }
    const std::optional<std::string> text = AskText(this, "Длительность стоянки, мин", "");
    if (text && !QString::fromStdString(*text).trimmed().isEmpty()) {
        const std::optional<float> minutes = ParseUserNumber(QString::fromStdString(*text));
        if (!minutes)
            ShowWarning(this, "Длительность стоянки — число минут, а введено \"" + *text + "\"");
        else if (*minutes > 0)
            MarkStops(*this, *minutes);
    }
    FullRedraw();
}

void TDATADEVVISVUR::SREDNEEINClick() {
    const std::optional<AveragingReport> averaged = AverageMarkedPairsReported(*this);
    FullRedraw();
    if (averaged)
        Io().message(this, "Осреднение", AveragingText(*averaged), MessageKind::Information);
    else if (Curve("Время"))
        ShowWarning(this, kAveragingNeedsPairs);
}
