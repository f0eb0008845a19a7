#include "livetest/liveplot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/inputnumber.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "base/curverecord.h"
#include "viewers/paintplan.h"

namespace {

constexpr uint32_t kSeriesBytes = 5120;
constexpr float kEmpty = 3.4e38f;

// The number a user typed, ',' taken for '.'; nothing for a text that is not one.
std::optional<float> AskNumber(QWidget* parent, const char* caption, const std::string& start) {
    TInputNumber dialog(parent);
    dialog.setWindowTitle(QString::fromUtf8(caption));
    dialog.NUMBER->setText(QString::fromStdString(start));
    if (dialog.ShowModal() != kModalOk) return std::nullopt;
    QString text = dialog.NUMBER->text().trimmed();
    text.replace(',', '.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38) return std::nullopt;
    return float(v);
}

std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The ordinate's value per point of the series' own scale.
double PerPointO(PLANSHET* surface) {
    return double(surface->LengthOrdinat()) * surface->ResolutionO();
}

// The value of the last point at or before minutes (the first point before
// the series' start); the points come in time order. Nothing when empty.
std::optional<float> ValueAt(DATAFLOAT* s, float minutes) {
    const unsigned long n = s->NumbElements();
    if (n < 2) return std::nullopt;
    unsigned long lo = 1, hi = n - 1;
    while (lo < hi) {
        const unsigned long mid = (lo + hi + 1) / 2;
        if (s->GetIndex(mid, 1) <= minutes)
            lo = mid;
        else
            hi = mid - 1;
    }
    const void* cell = s->GetData(lo, 1);
    if (!cell) return std::nullopt;
    return DATAFLOAT::ReadValue(cell);
}

}  // namespace

LivePlotSpec GaugePlotSpec(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    const GaugeLiveTest test = row && row->liveTest ? *row->liveTest : GaugeLiveTest{};
    const bool goz = !test.pressure;
    const bool locator = test.locator;
    LivePlotSpec spec;
    spec.plan = "RTPTEST";
    spec.series.push_back({"T", 255, 32153, "~ ", "Температура, ед.АЦП", 3});
    if (!goz) spec.series.push_back({"P", 16711680, 520334, "~ ", "Давление, ед.АЦП", 3});
    if (locator) spec.series.push_back({"LM", 16773120, 520334, "~ ", "Локатор муфт, ед.АЦП", 3});
    if (!goz)
        spec.series.push_back({"TP", 0, 48134, "~ ", "Температура датчика давления, ед.АЦП", 3});
    spec.series.push_back({"TIME", 65535, 0, "Время", "~", 2});
    return spec;
}

LivePlot::LivePlot(LivePlotSpec spec, grafon::CanvasWidget* box, QScrollBar* scroll,
                   QAbstractButton* scaleO, QAbstractButton* scaleA, QCheckBox* autoScroll)
    : spec_(std::move(spec)),
      box_(box),
      scroll_(scroll),
      scaleO_(scaleO),
      scaleA_(scaleA),
      autoScrollBox_(autoScroll) {
    make_plan plan;
    plan.planshet = spec_.plan;
    plan.expression = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                       "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
    plan.height = box_->height();
    plan.width = box_->width();
    plan.hwnd = box_->Canvas();
    surface_ = Make_Plan(&plan);
    const FontDivisors k =
        surface_ ? FontDivisorsOf(surface_->WidthPoint(), surface_->HightPoint()) : FontDivisors{};
    for (const LivePlotSeriesSpec& c : spec_.series) {
        make_datafloat r;
        r.series = c.name;
        r.planshet = spec_.plan;
        r.capacity = kSeriesBytes;
        r.typeIndex = "время";
        r.pencilPrefix = "Pen";
        r.penWIDTH = 2;
        r.penCOLOR = c.colour;
        r.penSTYLE = 1;
        r.TYPEDRAW = c.typeDraw;
        r.BEGGRENA = 0;
        r.BEGGRENO = c.begO;
        r.SCALEA = 1.0f;
        r.SCALEO = 0.25f;
        SetSharedCurveLegend(r, k);
        r.COLORO = c.colour;
        const auto scaled = [](float size, float divisor) { return int32_t(size / divisor); };
        r.fontTITLEO = r.fontTITLEA = {"courier new cyr", scaled(21, k.kx), scaled(7, k.ky), 0, 0};
        r.TITLEA = c.titleA;
        r.TITLEO = c.titleO;
        r.TYPEDRAWA = 1;
        r.TYPEDRAWO = 1;
        series_.push_back(Make_DataFloatVis(&r));
    }
    if (DATAFLOAT* time = Series("TIME")) {
        const float zero = 0;
        time->SetData(&zero, 0.0f);
    }
    if (scroll_) {
        scroll_->setRange(0, kScrollMax);
        scroll_->setPageStep(100);
        scroll_->setSingleStep(50);
        connect(scroll_, &QScrollBar::actionTriggered, this,
                [this](int) { ScrollBar1Scroll(scroll_->sliderPosition()); });
    }
    if (scaleO_) connect(scaleO_, &QAbstractButton::clicked, this, [this] { SCALEOClick(); });
    if (scaleA_) connect(scaleA_, &QAbstractButton::clicked, this, [this] { SCALEAClick(); });
    if (autoScrollBox_) {
        connect(autoScrollBox_, &QCheckBox::clicked, this, [this] { AUTOCRLClick(); });
        autoScroll_ = autoScrollBox_->isChecked();
    }
    box_->setMouseTracking(true);
    box_->installEventFilter(this);
}

LivePlot::~LivePlot() {
    box_->removeEventFilter(this);
    // A series takes its pen and legends with it.
    for (DATAFLOAT* s : series_)
        if (s) delete_OBJ(s);
    if (surface_) delete_OBJ(surface_);
}

DATAFLOAT* LivePlot::Series(const std::string& name) const {
    for (size_t i = 0; i < spec_.series.size(); ++i)
        if (spec_.series[i].name == name) return series_[i];
    return nullptr;
}

void LivePlot::Append(const std::string& name, float minutes, float code) {
    if (DATAFLOAT* s = Series(name)) s->SetData(&code, minutes);
}

double LivePlot::VisibleSpan() const {
    return surface_ ? double(surface_->LengthAbsciss()) * timeScale_ * surface_->ResolutionA()
                    : 0.0;
}

double LivePlot::VisibleStart() const {
    if (!surface_) return 0;
    return double(minIndex_) +
           double(surface_->ScrollOffsetA()) * timeScale_ * surface_->ResolutionA();
}

void LivePlot::Paint() {
    if (painting_ || !surface_) return;
    painting_ = true;
    if (fullRedraw_) planMode_ = kPlanRelayout;
    fullRedraw_ = false;
    surface_->ScaleA(timeScale_);
    float lo = kEmpty, hi = -kEmpty;
    for (DATAFLOAT* s : series_)
        if (s->NumbElements() >= 2) {
            lo = std::min(lo, *s->MinIndex());
            hi = std::max(hi, *s->MaxIndex());
        }
    if (lo != kEmpty) {
        minIndex_ = lo;
        maxIndex_ = hi;
    }
    for (DATAFLOAT* s : series_)
        if (DrawBlockFlt* b = s->Block()) {
            b->BEGGRENA = minIndex_;
            b->SCALEA = timeScale_;
        }
    // The layout of a new size comes first: the span depends on it.
    const int32_t box[4] = {0, 0, box_->height(), box_->width()};
    bool moved = false;
    for (int i = 0; i < 4; ++i) moved |= lastBox_[i] != box[i];
    if (moved) planMode_ = kPlanRelayout;
    auto state = [&] {
        PlanPaintState st;
        st.lastBox = lastBox_;
        st.mode = &planMode_;
        st.planName = spec_.plan;
        st.ownBySuffix = true;
        st.indexMin = &minIndex_;
        st.indexMax = &maxIndex_;
        st.indexRange = IndexRangeRule::Keep;
        st.scrollIndex = &planScroll_;
        st.scrollIndexDrawn = &planScrollDrawn_;
        return st;
    };
    if (planMode_ == kPlanRelayout && surface_->LengthAbsciss() == 0) {
        PlanPaintState first = state();
        PaintPlan(box_->Canvas(), box, first);
        planMode_ = kPlanRelayout;
    }
    const double span = VisibleSpan();
    const double end = VisibleStart() + span;
    if (autoScroll_) {
        if (lo != kEmpty && maxIndex_ > end) {
            planScroll_ = planScrollDrawn_ + float(maxIndex_ - end + span / 2);
            scrollOffset_ = maxIndex_ - minIndex_;
            if (scroll_) scroll_->setValue(kScrollMax);
        }
    } else if (scrollOffset_ != drawnOffset_) {
        planScroll_ = scrollOffset_ == 0 ? 0 : planScrollDrawn_ + (scrollOffset_ - drawnOffset_);
    }
    PlanPaintState st = state();
    st.drawnFrom = 2;
    PaintPlan(box_->Canvas(), box, st);
    drawnOffset_ = scrollOffset_;
    painting_ = false;
}

void LivePlot::SCALEOClick() {
    valueMode_ = !valueMode_;
    timeMode_ = false;
    if (scaleO_) scaleO_->setChecked(valueMode_);
    if (scaleA_) scaleA_->setChecked(false);
}

void LivePlot::SCALEAClick() {
    timeMode_ = !timeMode_;
    valueMode_ = false;
    if (scaleA_) scaleA_->setChecked(timeMode_);
    if (scaleO_) scaleO_->setChecked(false);
}

void LivePlot::AUTOCRLClick() {
    autoScroll_ = autoScrollBox_ && autoScrollBox_->isChecked();
}

void LivePlot::ScrollBar1Scroll(int position) {
    scrollOffset_ = float(double(position) * (maxIndex_ - minIndex_) / kScrollMax);
    Paint();
}

std::string LivePlot::HintText(float value, double minutes) {
    const long long total = std::llround(std::floor(minutes * 60.0));
    const long long seconds = std::max(total, 0LL);
    char text[96];
    std::snprintf(text, sizeof text, "%.3f(%02lld:%02lld:%02lld:%02lld)|", double(value),
                  seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return text;
}

LivePlot::Hit LivePlot::HitAt(int x, int y) const {
    Hit hit;
    OBJ* root = GetHeadObj();
    if (!root) return hit;
    // The root keeps its newest child first: the oldest hit is the last found.
    for (OBJ* o = root->FirstChild(); o; o = o->NextSibling()) {
        HitQuery q;
        q.kind = 1;
        q.x = x;
        q.y = y;
        if (auto* s = dynamic_cast<DATAFLOAT*>(o)) {
            if (std::find(series_.begin(), series_.end(), s) == series_.end()) continue;
            if (s->FindObj(DATAFLOAT::kClassName, &q) == s) hit = {s, false, 0};
        } else if (auto* legend = dynamic_cast<LEGENDFLT*>(o)) {
            if (std::find(series_.begin(), series_.end(), legend->Curve) == series_.end()) continue;
            if (legend->FindObj(LEGENDFLT::kClassName, &q) == legend && q.zone != 0xFF &&
                q.zone <= 3)
                hit = {legend->Curve, true, q.zone};
        }
    }
    return hit;
}

bool LivePlot::OnSurface(int x, int y) const {
    HitQuery q;
    q.kind = 1;
    q.x = x;
    q.y = y;
    return surface_ && surface_->FindObj(PLANSHETWINDOWS98HND::kClassName, &q) == surface_;
}

void LivePlot::Changed() {
    fullRedraw_ = true;
    Paint();
}

bool LivePlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                MouseDown(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseMove:
                MouseMove(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseButtonRelease:
                MouseUp();
                return true;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LivePlot::MouseDown(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    const bool left = e->button() == Qt::LeftButton;
    const bool right = e->button() == Qt::RightButton;
    const Hit hit = HitAt(x, y);
    DATAFLOAT* s = hit.series;
    if (s && hit.legend) {
        DrawBlockFlt* b = s->Block();
        PENCIL* pen = s->PencilCurrent();
        LEGENDFLT* legend = s->LegendFlt();
        if (!b || !pen || !legend) return;
        const double perPoint = PerPointO(surface_);
        if (left && hit.zone == 1) {
            if (const std::optional<uint32_t> c = Io().pickColor(box_, uint32_t(pen->COLOR))) {
                pen->COLOR = int32_t(*c);
                DataFloatLegParam(s, "COLORO", &pen->COLOR);
            }
        } else if (left && (hit.zone == 2 || hit.zone == 3)) {
            const bool lower = hit.zone == 2;
            const float shown = lower ? legend->LowerValue : legend->UpperValue;
            const std::optional<float> v =
                AskNumber(box_, lower ? "Левая граница" : "Правая граница", Format("%.2f", shown));
            if (!v || perPoint == 0) return;
            if (lower) {
                b->BEGGRENO = *v;
                b->SCALEO = float((legend->UpperValue - *v) / perPoint);
            } else {
                b->BEGGRENO = legend->LowerValue;
                b->SCALEO = float((*v - legend->LowerValue) / perPoint);
            }
        } else if (right && hit.zone == 1) {
            b->TYPEDRAW = b->TYPEDRAW + 1 > 4 ? spec_.drawTypeWrap : b->TYPEDRAW + 1;
        } else if (right && hit.zone == 2) {
            const float lo = DATAFLOAT::ReadValue(s->MinValue());
            const float hi = DATAFLOAT::ReadValue(s->MaxValue());
            b->BEGGRENO = lo;
            const double scale = perPoint == 0 ? 0 : (double(hi) - lo) / perPoint;
            b->SCALEO = scale == 0 ? 0.1f : float(scale);
        } else if (right && hit.zone == 3) {
            if (const std::optional<float> v = AskNumber(box_, "Масштаб", Format("%f", b->SCALEO)))
                b->SCALEO = *v;
        } else {
            return;
        }
        Changed();
        return;
    }
    if (s && left && (e->modifiers() & Qt::ShiftModifier) && !dragged_) {
        if (DrawBlockFlt* b = s->Block()) {
            dragged_ = s;
            dragStart_ = {x, y};
            dragOrigin_ = b->BEGGRENO;
        }
        return;
    }
    if (s && valueMode_ && (left || right)) {
        if (DrawBlockFlt* b = s->Block()) b->SCALEO *= left ? 1.25f : 0.8f;
        Changed();
        return;
    }
    if (!s && timeMode_ && (left || right) && OnSurface(x, y)) {
        timeScale_ *= left ? 1.5f : 2.0f / 3.0f;
        Changed();
        return;
    }
    if (s && left) MouseMove(e);
}

void LivePlot::MouseMove(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    if (dragged_ && (e->modifiers() & Qt::ShiftModifier)) {
        DrawBlockFlt* b = dragged_->Block();
        if (!b) return;
        // The difference of two values does not depend on the origin.
        const float at = dragged_->Point2PhysO(dragStart_.y, surface_, 0);
        const float now = dragged_->Point2PhysO(y, surface_, 0);
        b->BEGGRENO = dragOrigin_ + (at - now);
        Changed();
        return;
    }
    DATAFLOAT* over = dragged_ ? nullptr : HitAt(x, y).series;
    if (over && HitAt(x, y).legend) over = nullptr;
    if (over != highlighted_) {
        if (highlighted_ && highlighted_->PencilCurrent())
            highlighted_->PencilCurrent()->WIDTH /= 2;
        if (over && over->PencilCurrent()) over->PencilCurrent()->WIDTH *= 2;
        highlighted_ = over;
        Changed();
    }
    if (over && (e->buttons() & Qt::LeftButton)) {
        const float minutes = over->Point2PhysA(x, surface_, 0);
        hint_ = HintText(ValueAt(over, minutes).value_or(0.0f), minutes);
        QToolTip::showText(box_->mapToGlobal(QPoint(x, y)), QString::fromStdString(hint_), box_);
    }
}

void LivePlot::MouseUp() {
    dragged_ = nullptr;
    hint_.clear();
    QToolTip::hideText();
}
