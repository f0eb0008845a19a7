#include "livetest/feuplot.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"

namespace {

constexpr unsigned long kSrcCopy = 0x00CC0020;
constexpr unsigned char kRestore = 0;
constexpr int kCopyPen = 13;
constexpr int32_t kRed = 0x0000FF;
constexpr float kFlatScaleO = 0.1f;
constexpr int kFitMargin = 5;  // points left free by a fit

}  // namespace

LivePlotSpec FeuPlotSpec() {
    LivePlotSpec spec;
    spec.plan = "PLANFEU";
    LivePlotSeriesSpec feu;
    feu.name = "FEU";
    feu.colour = kRed;
    feu.begO = 0;
    feu.titleA = " Напряжение, В";
    feu.titleO = " Число импульсов";
    feu.typeDraw = 3;
    feu.capacity = 102400;
    feu.titleOHeight = 14;
    feu.indexType = "напряжение";
    feu.penWidth = 1;
    // Voltages as plain numbers; the count strip with its range values, so
    // that the counts can be read off the plot.
    feu.legendDrawTypeA = 0;
    feu.legendDrawTypeO = 1;
    spec.series.push_back(feu);
    spec.boundFormat = "%f";
    spec.startTimeScale = 0.5f;
    spec.indexZoomIn = 1.25f;
    spec.indexZoomOut = 0.8f;
    spec.boundsFromPen = true;
    spec.drawTypeToggle = true;
    return spec;
}

FeuPlot::FeuPlot(grafon::CanvasWidget* box, QScrollBar* scroll, QAbstractButton* scaleO,
                 QAbstractButton* scaleA)
    : LivePlot(FeuPlotSpec(), box, scroll, scaleO, scaleA, nullptr) {
    AddPoint(0, 0);
}

std::vector<std::pair<float, float>> FeuPlot::Points() const {
    std::vector<std::pair<float, float>> out;
    DATAFLOAT* s = Feu();
    const unsigned long n = s ? s->NumbElements() : 0;
    for (unsigned long i = 1; i < n; ++i)
        out.emplace_back(s->GetIndex(i, 1), DATAFLOAT::ReadValue(s->GetData(i, 1)));
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void FeuPlot::StartSweep(float u1, float u2) {
    DATAFLOAT* s = Feu();
    if (s && s->NumbElements() > 1) s->DelData(1UL, s->NumbElements() - 1);
    MutablePane().SetIndexRange(u1, u2);
    PLANSHETWINDOWS98HND* surface = Surface();
    const double width =
        surface ? double(surface->LengthAbsciss() - kFitMargin) * surface->ResolutionA() : 0.0;
    SetVoltageScale(width > 0 && u2 > u1 ? float((double(u2) - u1) / width) : TimeScale());
    Changed();
}

void FeuPlot::SetVoltageScale(float voltsPerPoint) {
    SetTimeScale(voltsPerPoint);
    RestartScroll(0);
}

void FeuPlot::AddPoint(float volts, float count) {
    if (DATAFLOAT* s = Feu()) {
        s->SetData(&count, volts);
        s->Sorting(nullptr);
    }
}

std::vector<DATAFLOAT*> FeuPlot::Plotted() const {
    std::vector<DATAFLOAT*> out;
    for (DATAFLOAT* s : AllSeries())
        if (s->NumbElements() >= 2 && s->Block()) out.push_back(s);
    return out;
}

void FeuPlot::FitToData(bool paint) {
    PLANSHETWINDOWS98HND* surface = Surface();
    const std::vector<DATAFLOAT*> plotted = Plotted();
    if (!surface || plotted.empty()) return;
    const double perO = double(surface->LengthOrdinat() - kFitMargin) * surface->ResolutionO();
    const double perA = double(surface->LengthAbsciss() - kFitMargin) * surface->ResolutionA();
    float lowA = 3.4e38f, highA = -3.4e38f, scaleA = 0;
    for (DATAFLOAT* s : plotted) {
        lowA = std::min(lowA, *s->MinIndex());
        highA = std::max(highA, *s->MaxIndex());
    }
    for (DATAFLOAT* s : plotted) {
        DrawBlockFlt* b = s->Block();
        const float lo = DATAFLOAT::ReadValue(s->MinValue());
        const float hi = DATAFLOAT::ReadValue(s->MaxValue());
        b->BEGGRENO = lo;
        const double scaleO = perO > 0 ? (double(hi) - lo) / perO : 0.0;
        b->SCALEO = scaleO == 0 ? kFlatScaleO : float(scaleO);
        if (perA > 0) scaleA = std::max(scaleA, float((double(*s->MaxIndex()) - lowA) / perA));
    }
    MutablePane().SetZoomed(0);
    MutablePane().SetIndexRange(lowA, highA);
    SetVoltageScale(scaleA > 0 ? scaleA : TimeScale());
    if (paint)
        Changed();
    else
        RequestRelayout();
}

void FeuPlot::ReadOutAt(int x, int y) {
    PLANSHETWINDOWS98HND* surface = Surface();
    DATAFLOAT* first = nullptr;
    for (DATAFLOAT* s : Plotted()) {
        const std::string short_name = s->NameStr().substr(0, s->NameStr().find('&'));
        if (short_name != "Напряжение" && short_name != "NULL") {
            first = s;
            break;
        }
    }
    if (surface && first && surface->PointInRegion(x, y)) {
        const POSITIONPOINT ao = surface->ConvertAbs2AO(x, y);
        const float volts = first->Point2PhysA(ao.x, surface, 0);
        if (volts >= *first->MinIndex() && volts <= *first->MaxIndex()) {
            const float count = first->Value(volts, 1);
            char text[128];
            std::snprintf(text, sizeof text, "Напряжение ФЭУ=%.0f(В) Счёт ФЭУ=%.0f(имп/сек)",
                          double(volts), double(count));
            cursorVoltage_ = uint16_t(std::clamp(std::trunc(volts), 0.0f, 65535.0f));
            emit StatusText(QString::fromUtf8(text));
            return;
        }
    }
    emit StatusText(QString());
}

void FeuPlot::DrawCross(int x, int y) {
    PLANSHETWINDOWS98HND* s = Surface();
    if (!s || !s->PointInRegion(x, y)) return;
    const POSITIONPOINT c = s->ConvertAbs2AO(x, y);
    const int la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    s->BegPath(kSrcCopy);
    s->CopyPath(kSrcCopy, kRestore, 0);
    {
        PENCIL pen("PenOS&DATAVIS", s);
        pen.COLOR = kRed;
        pen.WIDTH = 1;
        pen.STYLE = 4;
        POSITIONPOINT vertical[2] = {{c.x, 1}, {c.x, lo - 1}};
        POSITIONPOINT horizontal[2] = {{1, c.y}, {la - 1, c.y}};
        s->LinePoint(vertical, 2, &pen, kCopyPen);
        s->LinePoint(horizontal, 2, &pen, kCopyPen);
        if (band_) {
            const POSITIONPOINT a = s->ConvertAbs2AO(bandStart_.x, bandStart_.y);
            const int x1 = std::clamp(a.x, 0, la), y1 = std::clamp(a.y, 0, lo);
            const int x2 = std::clamp(c.x, 0, la), y2 = std::clamp(c.y, 0, lo);
            POSITIONPOINT band[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
            pen.STYLE = 1;
            s->LinePoint(band, 5, &pen, kCopyPen);
        }
    }
    s->EndPath(kSrcCopy);
}

void FeuPlot::MouseDown(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    const Qt::MouseButton button = e->button();
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    if (!left && !right) return;
    const Hit hit = HitAt(x, y);
    if (hit.series && hit.legend) {
        LegendClick(hit, button);
        return;
    }
    if (e->modifiers() & Qt::ControlModifier) return;
    if (e->modifiers() & Qt::ShiftModifier) {
        if (left && hit.series && !Dragged() && hit.series->Block()->TYPEDRAW > 2)
            StartDrag(hit.series, x, y);
        return;
    }
    if (ValueMode()) {
        if (hit.series) {
            hit.series->Block()->SCALEO *= left ? 1.25f : 0.8f;
            Changed();
        }
        return;
    }
    if (TimeMode()) {
        if (!OnSurface(x, y)) return;
        SetTimeScale(TimeScale() * (left ? Spec().indexZoomIn : Spec().indexZoomOut));
        RestartScroll(ScrollOffset());
        Changed();
        return;
    }
    if (left) {
        band_ = true;
        bandStart_ = {x, y};
        return;
    }
    ReadOutAt(x, y);
    emit VoltagePicked(cursorVoltage_);
    Changed();
}

void FeuPlot::MouseMove(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    if (FollowDrag(e)) return;
    const Hit hit = Dragged() ? Hit{} : HitAt(x, y);
    Highlight(hit.legend ? nullptr : hit.series);
    if (ScrollOffset() != lastMoveOffset_) {
        lastMoveOffset_ = ScrollOffset();
        Changed();
    }
    if (!(e->modifiers() & Qt::ShiftModifier)) DrawCross(x, y);
    ReadOutAt(x, y);
}

void FeuPlot::MouseUp(QMouseEvent* e) {
    Highlight(nullptr);
    if (Dragged()) {
        EndDrag();
        band_ = false;
        Changed();
        return;
    }
    if (!band_) return;
    band_ = false;
    const POSITIONPOINT end{int(e->position().x()), int(e->position().y())};
    // A band of no width would give an abscissa scale of 0: it does nothing.
    if (end.x > bandStart_.x)
        ZoomInto(bandStart_, end);
    else if (end.x < bandStart_.x)
        FitToData();
    Changed();
}

void FeuPlot::ZoomInto(POSITIONPOINT from, POSITIONPOINT to) {
    PLANSHETWINDOWS98HND* surface = Surface();
    const std::vector<DATAFLOAT*> plotted = Plotted();
    if (!surface || plotted.empty()) return;
    const POSITIONPOINT a = surface->ConvertAbs2AO(from.x, from.y);
    const POSITIONPOINT b = surface->ConvertAbs2AO(to.x, to.y);
    const double perO = double(surface->LengthOrdinat()) * surface->ResolutionO();
    const double perA = double(surface->LengthAbsciss()) * surface->ResolutionA();
    if (perO <= 0 || perA <= 0) return;
    float startVolts = 0, scaleA = 0;
    for (DATAFLOAT* s : plotted) {
        DrawBlockFlt* block = s->Block();
        const float v0 = s->Point2PhysO(a.y, surface, 0);
        const float v1 = s->Point2PhysO(b.y, surface, 0);
        const float u0 = s->Point2PhysA(a.x, surface, 0);
        const float u1 = s->Point2PhysA(b.x, surface, 0);
        const double scaleO = std::fabs(double(v0) - v1) / perO;
        block->SCALEO = scaleO == 0 ? kFlatScaleO : float(scaleO);
        block->BEGGRENO = v1;
        scaleA = float(std::fabs(double(u0) - u1) / perA);
        startVolts = u0;
    }
    MutablePane().SetZoomed(1);
    SetTimeScale(scaleA);
    RestartScroll(startVolts - Pane().IndexMin());
}
