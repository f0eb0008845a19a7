/*
 * Draws one float series per spec entry on a library surface and turns scrolling, button clicks
 * and mouse presses into changes of scale, origin, colour or draw type. Append only stores a
 * point, so the caller asks for the paint. Handlers that alter the drawing go through Changed,
 * which requests a new layout and paints at once. Paint works in a fixed order: time range,
 * layout, first value scales, scroll, drawing, since the later steps measure what the earlier ones
 * set. The wanted and the drawn scroll offsets are kept apart, and a manual scroll passes on their
 * difference.
 */
#include "livetest/liveplot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/curverecord.h"
#include "base/inputnumber.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/legendparts.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/leastplotsize.h"
#include "plot/paintplan.h"

namespace {

// Start value for the search of the smallest and largest index in Paint. It is finite as a float,
// and a minimum still equal to it afterwards means that no series held points.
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
    // Long enough for "%f" of the largest float: 39 digits, the point, 6 decimals and a sign make
    // 47 characters. A longer text would be cut, not overrun.
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The ordinate's value per point of the series' own scale.
double PerPointO(PLANSHET* surface) {
    // SCALEO times this is the value span the ordinate shows: 400 points at resolution 1 with
    // SCALEO 0.5 show a span of 200. It is 0 while the ordinate has no length, so callers test it
    // before dividing.
    return double(surface->LengthOrdinat()) * surface->ResolutionO();
}

// The value of the last point at or before minutes (the first point before
// the series' start); the points come in time order. Nothing when empty.
std::optional<float> ValueAt(DATAFLOAT* s, float minutes) {
    const unsigned long n = s->NumbElements();
    // Records are searched from 1 on, so a series with a single record counts as empty, as it does
    // in Paint and FitFirstScales.
    if (n < 2) return std::nullopt;
    unsigned long lo = 1, hi = n - 1;
    while (lo < hi) {
        // Rounded up because the branch below may set lo to mid: with lo 2 and hi 3, rounding down
        // would give 2 for ever. For points at minutes 0, 1 and 2 in records 1 to 3, minute 1.5
        // tries record 2 (taken), then record 3 (too late), and ends at 2.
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

// The strip of a series' value legend, whose texts are drawn in the pen's
// colour: the usual light grey, or a dark grey under a light pen (white,
// cyan, yellow), on which such a text reads without a box of its own.
int32_t LegendStrip(int32_t pen) {
    constexpr int32_t kLight = 0xC8C8C8, kDark = 0x505050;
    // Where the legend would box the text itself, the strip turns dark.
    return legendparts::ReadableBackground(pen, kLight) == kLight ? kLight : kDark;
}

// The plot's pane: its own objects (by suffix), scrolled in minutes, over the
// time range the paint sets itself; curves with a point beyond record 0 are
// waited for.
PlotPaneOptions LivePaneOptions() {
    PlotPaneOptions p;
    p.ownBySuffix = true;
    p.indexRange = IndexRangeRule::Keep;
    p.scrollByIndex = true;
    p.drawnFrom = 2;
    return p;
}

}  // namespace

LivePlotSpec GaugePlotSpec(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    // A model that is not found, or has no live test, gets the default settings; T and TIME are
    // added in any case.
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
      pane_(LivePaneOptions()),
      scaleO_(scaleO),
      scaleA_(scaleA),
      autoScrollBox_(autoScroll) {
    timeScale_ = spec_.startTimeScale;
    KeepLeastPlotSize(box);
    make_plan plan;
    plan.planshet = spec_.plan;
    plan.expression = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                       "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
    plan.height = box->height();
    plan.width = box->width();
    plan.hwnd = box->Canvas();
    PLANSHETWINDOWS98HND* surface = Make_Plan(&plan);
    pane_.Attach(box, scroll);
    pane_.SetSurface(surface);
    pane_.SetPlanName(spec_.plan);
    // Title fonts are given in nominal sizes and divided by these screen divisors, the result cut
    // to a whole number: 21 with a divisor of 1.5 gives 14.
    const FontDivisors k =
        surface ? FontDivisorsOf(surface->WidthPoint(), surface->HightPoint()) : FontDivisors{};
    for (const LivePlotSeriesSpec& c : spec_.series) {
        make_datafloat r = NewCurveRecord(c.name, spec_.plan, c.indexType, k);
        r.capacity = c.capacity;
        r.penWIDTH = c.penWidth;
        r.TYPEDRAWA = c.legendDrawTypeA;
        r.TYPEDRAWO = c.legendDrawTypeO;
        r.penCOLOR = c.colour;
        r.TYPEDRAW = c.typeDraw;
        r.BEGGRENO = c.begO;
        r.COLORO = c.colour;
        r.BGCOLORO = LegendStrip(c.colour);
        const auto scaled = [](float size, float divisor) { return int32_t(size / divisor); };
        r.fontTITLEA = {"courier new cyr", scaled(21, k.kx), scaled(7, k.ky), 0, 0};
        r.fontTITLEO = {"courier new cyr", scaled(float(c.titleOHeight), k.kx), scaled(7, k.ky), 0,
                        0};
        r.TITLEA = c.titleA;
        r.TITLEO = c.titleO;
        series_.push_back(Make_DataFloatVis(&r));
        if (c.countsFromZero && series_.back()) firstScaleDue_.push_back(series_.back());
    }
    if (DATAFLOAT* time = Series("TIME")) {
        // SetData takes the value first and the index second: this is value 0 at minute 0.
        const float zero = 0;
        time->SetData(&zero, 0.0f);
    }
    if (scroll) {
        scroll->setRange(0, kScrollMax);
        scroll->setPageStep(100);
        scroll->setSingleStep(50);
        // actionTriggered comes from user actions and not from setValue, so Paint and
        // RestartScroll can move the bar without calling back into here. At that moment the bar's
        // value is still the old one, hence sliderPosition.
        connect(scroll, &QScrollBar::actionTriggered, this,
                [this, scroll](int) { ScrollBar1Scroll(scroll->sliderPosition()); });
    }
    if (scaleO_) connect(scaleO_, &QAbstractButton::clicked, this, [this] { SCALEOClick(); });
    if (scaleA_) connect(scaleA_, &QAbstractButton::clicked, this, [this] { SCALEAClick(); });
    if (autoScrollBox_) {
        connect(autoScrollBox_, &QCheckBox::clicked, this, [this] { AUTOCRLClick(); });
        autoScroll_ = autoScrollBox_->isChecked();
    }
    // Without tracking, moves would arrive only while a button is held, and no curve would be
    // highlighted under a free pointer.
    box->setMouseTracking(true);
    box->installEventFilter(this);
}

LivePlot::~LivePlot() {
    // The box is used here, so it must outlive the plot.
    pane_.Box()->removeEventFilter(this);
    // A series takes its pen and legends with it.
    for (DATAFLOAT* s : series_)
        if (s) delete_OBJ(s);
    if (PLANSHETWINDOWS98HND* surface = pane_.Surface()) delete_OBJ(surface);
}

DATAFLOAT* LivePlot::Series(const std::string& name) const {
    // series_[i] belongs to spec_.series[i], because the constructor pushes one entry per spec.
    // Neither list may be reordered or thinned out alone.
    for (size_t i = 0; i < spec_.series.size(); ++i)
        if (spec_.series[i].name == name) return series_[i];
    return nullptr;
}

void LivePlot::Append(const std::string& name, float minutes, float code) {
    if (DATAFLOAT* s = Series(name)) s->SetData(&code, minutes);
}

double LivePlot::VisibleSpan() const {
    PLANSHETWINDOWS98HND* surface = pane_.Surface();
    // In minutes: 1000 points at time scale 0.04 and resolution 1 show 40 minutes. The result is 0
    // until the surface has been laid out.
    return surface ? double(surface->LengthAbsciss()) * timeScale_ * surface->ResolutionA() : 0.0;
}

double LivePlot::VisibleStart() const {
    PLANSHETWINDOWS98HND* surface = pane_.Surface();
    if (!surface) return 0;
    // The surface keeps its scroll in points: 250 of them at 0.04 and resolution 1 put the start
    // 10 minutes after the smallest index.
    return double(pane_.IndexMin()) +
           double(surface->ScrollOffsetA()) * timeScale_ * surface->ResolutionA();
}

void LivePlot::Paint() {
    PLANSHETWINDOWS98HND* surface = pane_.Surface();
    // A nested call is dropped, not queued; what it was meant to show appears with the next paint.
    if (painting_ || !surface) return;
    painting_ = true;
    if (fullRedraw_) pane_.SetMode(kPlanRelayout);
    fullRedraw_ = false;
    surface->ScaleA(timeScale_);
    float lo = kEmpty, hi = -kEmpty;
    for (DATAFLOAT* s : series_)
        if (s->NumbElements() >= 2) {
            lo = std::min(lo, *s->MinIndex());
            hi = std::max(hi, *s->MaxIndex());
        }
    // While there are no points the pane keeps the range it had, so the start values of the search
    // never reach the scroll arithmetic.
    if (lo != kEmpty) pane_.SetIndexRange(lo, hi);
    for (DATAFLOAT* s : series_)
        if (DrawBlockFlt* b = s->Block()) {
            // Each series has its own time origin and scale. They are set alike before every
            // paint, so that the curves share one time axis.
            b->BEGGRENA = pane_.IndexMin();
            b->SCALEA = timeScale_;
        }
    // The layout of a new size comes first: the span depends on it.
    grafon::CanvasWidget* paintBox = pane_.Box();
    const int32_t box[4] = {0, 0, paintBox->height(), paintBox->width()};
    bool moved = false;
    for (int i = 0; i < 4; ++i) moved |= pane_.LastBox()[i] != box[i];
    if (moved) pane_.SetMode(kPlanRelayout);
    FitFirstScales();
    if (pane_.Mode() == kPlanRelayout && surface->LengthAbsciss() == 0) {
        // Every series counts for this first layout, even one still empty.
        PlanPaintState first = pane_.PaintState();
        first.drawnFrom = 1;
        PaintPlan(paintBox->Canvas(), box, first);
        // The extra pass was run only to give the abscissa a length, without which the span below
        // would be 0. The mode is set again so that the real paint lays out anew with the pane's
        // own drawnFrom.
        pane_.SetMode(kPlanRelayout);
    }
    const double span = VisibleSpan();
    const double end = VisibleStart() + span;
    const float maxIndex = pane_.IndexMax();
    if (autoScroll_) {
        if (lo != kEmpty && maxIndex > end) {
            // Scrolls by the overshoot plus half a span, which puts the newest point in the
            // middle. With 0 to 40 minutes shown and a point at 42, the move is 42 - 40 + 20 = 22,
            // so 22 to 62 is shown and nothing scrolls again until a point passes 62.
            pane_.SetScrollIndex(pane_.ScrollIndexDrawn() + float(maxIndex - end + span / 2));
            scrollOffset_ = maxIndex - pane_.IndexMin();
            if (QScrollBar* scroll = pane_.ScrollBar()) scroll->setValue(kScrollMax);
        }
    } else if (scrollOffset_ != drawnOffset_) {
        // Moves by the change of the offset, because after an autoscroll the offset names the
        // newest point while the pane's scroll names the window's start. With the pane at 22 and
        // the offset at 42, a bar moved to 30 gives 22 + (30 - 42) = 10. Offset 0 goes straight to
        // the origin.
        pane_.SetScrollIndex(
            scrollOffset_ == 0 ? 0 : pane_.ScrollIndexDrawn() + (scrollOffset_ - drawnOffset_));
    }
    pane_.Paint(paintBox->Canvas(), box);
    // From here on the two offsets agree, so the next paint does not repeat this move.
    drawnOffset_ = scrollOffset_;
    painting_ = false;
}

void LivePlot::FitFirstScales() {
    PLANSHETWINDOWS98HND* surface = pane_.Surface();
    // Returning true takes a series off the list, so it is fitted once; one without points, or
    // without a measurable plot, stays for a later paint.
    std::erase_if(firstScaleDue_, [&](DATAFLOAT* s) {
        DrawBlockFlt* b = s->Block();
        if (!b || s->NumbElements() < 2) return false;
        // The scale spans the plot the legends leave at the size it is
        // drawn at.
        if (pane_.Mode() == kPlanRelayout || surface->LengthOrdinat() <= 0) pane_.LayOut();
        const double perPoint = PerPointO(surface);
        if (perPoint <= 0) return false;
        // A largest value of 150 gives a top of 300, and with 600 per point a SCALEO of 0.5. If
        // nothing is above zero, 0.1 stands in, since a scale of 0 would show no span.
        const double top = 2.0 * std::max(0.0f, DATAFLOAT::ReadValue(s->MaxValue()));
        b->BEGGRENO = 0;
        b->SCALEO = top > 0 ? float(top / perPoint) : 0.1f;
        return true;
    });
}

void LivePlot::ScaleSetByUser(DATAFLOAT* s) {
    // Does nothing when the series is not waiting for a fit, so callers need not check.
    std::erase(firstScaleDue_, s);
}

void LivePlot::SCALEOClick() {
    // The two zoom modes exclude each other: switching one also clears the other. The buttons are
    // then set from the pane's state, and setChecked emits no click, so this does not call itself.
    pane_.SetValueZoomMode(pane_.ValueZoomMode() ? 0 : 1);
    pane_.SetIndexZoomMode(0);
    if (scaleO_) scaleO_->setChecked(ValueMode());
    if (scaleA_) scaleA_->setChecked(false);
}

void LivePlot::SCALEAClick() {
    pane_.SetIndexZoomMode(pane_.IndexZoomMode() ? 0 : 1);
    pane_.SetValueZoomMode(0);
    if (scaleA_) scaleA_->setChecked(TimeMode());
    if (scaleO_) scaleO_->setChecked(false);
}

void LivePlot::AUTOCRLClick() {
    // Setting the check box from code emits no click; autoscroll follows such a change only when
    // this is called as well.
    autoScroll_ = autoScrollBox_ && autoScrollBox_->isChecked();
}

void LivePlot::ScrollBar1Scroll(int position) {
    // Maps the bar's 0 to kScrollMax onto the time range: halfway along a range of 60 minutes is
    // an offset of about 30. While autoscroll is on, Paint does not scroll by this offset.
    scrollOffset_ = float(double(position) * (pane_.IndexMax() - pane_.IndexMin()) / kScrollMax);
    Paint();
}

void LivePlot::RestartScroll(float offset) {
    if (PLANSHETWINDOWS98HND* surface = pane_.Surface()) surface->ScrollOffsetA(0);
    pane_.SetScrollIndex(0);
    pane_.SetScrollIndexDrawn(0);
    // With the drawn offset and the pane's scroll both at 0, the next paint without autoscroll
    // moves by exactly the given offset. This method does not paint by itself.
    drawnOffset_ = 0;
    scrollOffset_ = offset;
    const double range = double(pane_.IndexMax()) - pane_.IndexMin();
    // The inverse of ScrollBar1Scroll, held to the bar's ends; an empty time range would divide by
    // zero, so it gives 0.
    if (QScrollBar* scroll = pane_.ScrollBar())
        scroll->setValue(
            range > 0 ? int(std::clamp(offset * kScrollMax / range, 0.0, double(kScrollMax))) : 0);
    fullRedraw_ = true;
}

std::string LivePlot::HintText(float value, double minutes) {
    // Whole seconds, rounded down, and negative times shown as zero. The fields are days, hours,
    // minutes and seconds: 1501.5 minutes are 90090 seconds, shown as 01:01:01:30.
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
            // The head object is not tied to this plot, so an object counts only if it is one of
            // this plot's series or, below, the legend of one.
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
    PLANSHETWINDOWS98HND* surface = pane_.Surface();
    return surface && surface->FindObj(PLANSHETWINDOWS98HND::kClassName, &q) == surface;
}

void LivePlot::Changed() {
    // Set before painting: if a paint is already running, the call below returns at once, but the
    // request stays for the next one.
    fullRedraw_ = true;
    Paint();
}

bool LivePlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_.Box()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                MouseDown(static_cast<QMouseEvent*>(event));
                // Returning true keeps the event from the box's own handlers.
                return true;
            case QEvent::MouseMove:
                MouseMove(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseButtonRelease:
                MouseUp(static_cast<QMouseEvent*>(event));
                return true;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool LivePlot::LegendClick(const Hit& hit, Qt::MouseButton button) {
    DATAFLOAT* s = hit.series;
    const bool left = button == Qt::LeftButton;
    const bool right = button == Qt::RightButton;
    DrawBlockFlt* b = s->Block();
    PENCIL* pen = s->PencilCurrent();
    LEGENDFLT* legend = s->LegendFlt();
    if (!b || !pen || !legend) return false;
    const double perPoint = PerPointO(pane_.Surface());
    if (left && hit.zone == 1) {
        if (const std::optional<uint32_t> c = Io().pickColor(pane_.Box(), uint32_t(pen->COLOR))) {
            pen->COLOR = int32_t(*c);
            DataFloatLegParam(s, "COLORO", &pen->COLOR);
        }
    } else if (left && (hit.zone == 2 || hit.zone == 3)) {
        const bool lower = hit.zone == 2;
        // The legend may show another page than the pen's origin and scale describe, so the prompt
        // can start from either, as the spec chooses.
        const float lowerShown = spec_.boundsFromPen ? b->BEGGRENO : legend->LowerValue;
        const float upperShown =
            spec_.boundsFromPen ? float(b->BEGGRENO + b->SCALEO * perPoint) : legend->UpperValue;
        const std::optional<float> v =
            AskNumber(pane_.Box(), lower ? "Левая граница" : "Правая граница",
                      Format(spec_.boundFormat, lower ? lowerShown : upperShown));
        // Nothing has been changed yet, so a cancelled prompt, an unreadable number or a plot
        // without height leaves the series as it was.
        if (!v || perPoint == 0) return false;
        if (lower) {
            // Keeps the upper end in place. With 0 to 200 shown and 400 per point, typing 100
            // gives (200 - 100) / 400 = 0.25, so 100 to 200 is shown. With boundsFromPen the scale
            // stays 0.5 and 100 to 300 is shown.
            if (!spec_.boundsFromPen) b->SCALEO = float((legend->UpperValue - *v) / perPoint);
            b->BEGGRENO = *v;
        } else {
            // The shown lower value becomes the origin, otherwise the new scale would be measured
            // from another page. With 200 to 400 shown, typing 300 gives origin 200 and, at 400
            // per point, scale 0.25.
            b->BEGGRENO = lowerShown;
            b->SCALEO = float((*v - lowerShown) / perPoint);
        }
    } else if (right && hit.zone == 1) {
        // With the default limits a draw type of 1 goes to 2, 3, 4 and then alternates between 3
        // and 4.
        if (spec_.drawTypeToggle)
            b->TYPEDRAW = b->TYPEDRAW == 1 ? 7 : b->TYPEDRAW == 7 ? 1 : b->TYPEDRAW;
        else
            b->TYPEDRAW =
                b->TYPEDRAW + 1 > spec_.drawTypeMax ? spec_.drawTypeWrap : b->TYPEDRAW + 1;
    } else if (right && hit.zone == 2) {
        const float lo = DATAFLOAT::ReadValue(s->MinValue());
        const float hi = DATAFLOAT::ReadValue(s->MaxValue());
        b->BEGGRENO = lo;
        // Fits the curve exactly: values from 100 to 300 at 400 per point give 0.5. A flat curve
        // would give 0, so 0.1 is used instead.
        const double scale = perPoint == 0 ? 0 : (double(hi) - lo) / perPoint;
        b->SCALEO = scale == 0 ? 0.1f : float(scale);
    } else if (right && hit.zone == 3) {
        if (const std::optional<float> v =
                AskNumber(pane_.Box(), "Масштаб", Format("%f", b->SCALEO)))
            b->SCALEO = *v;
    } else {
        return false;
    }
    // Zone 1 changes only colour or draw type, so a first fit of the value scale may still follow.
    if (hit.zone != 1) ScaleSetByUser(s);
    Changed();
    return true;
}

void LivePlot::StartDrag(DATAFLOAT* s, int x, int y) {
    if (DrawBlockFlt* b = s->Block()) {
        dragged_ = s;
        ScaleSetByUser(s);
        pane_.SetPress({x, y});
        // Every move is worked out from the origin at the press, not from the last move, so
        // rounding errors do not add up.
        dragOrigin_ = b->BEGGRENO;
    }
}

bool LivePlot::FollowDrag(QMouseEvent* e) {
    // Releasing Shift pauses the drag without ending it; dragged_ stays set until a button is
    // released.
    if (!dragged_ || !(e->modifiers() & Qt::ShiftModifier)) return false;
    DrawBlockFlt* b = dragged_->Block();
    if (!b) return true;
    // The difference of two values does not depend on the origin.
    const float at = dragged_->Point2PhysO(pane_.Press().y, pane_.Surface(), 0);
    const float now = dragged_->Point2PhysO(int(e->position().y()), pane_.Surface(), 0);
    // The value gripped at the press stays under the pointer: pressed at 100 and now at 130, the
    // origin drops by 30, and the pointer is over 100 again.
    b->BEGGRENO = dragOrigin_ + (at - now);
    Changed();
    return true;
}

void LivePlot::Highlight(DATAFLOAT* over) {
    // Needed for more than speed: without it each move over the same curve would change its pen
    // width again.
    if (over == highlighted_) return;
    if (highlighted_ && highlighted_->PencilCurrent()) highlighted_->PencilCurrent()->WIDTH /= 2;
    if (over && over->PencilCurrent()) over->PencilCurrent()->WIDTH *= 2;
    highlighted_ = over;
    Changed();
}

void LivePlot::MouseDown(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    const bool left = e->button() == Qt::LeftButton;
    const bool right = e->button() == Qt::RightButton;
    const Hit hit = HitAt(x, y);
    DATAFLOAT* s = hit.series;
    // The order of the tests decides who gets the press: a legend takes it even if the click does
    // nothing there, then come the Shift drag, the value zoom on a curve and the time zoom on free
    // surface.
    if (s && hit.legend) {
        LegendClick(hit, e->button());
        return;
    }
    if (s && left && (e->modifiers() & Qt::ShiftModifier) && !dragged_) {
        StartDrag(s, x, y);
        return;
    }
    if (s && ValueMode() && (left || right)) {
        // The factors are inverse, so a left and a right click cancel out: 0.4 becomes 0.5 and
        // then 0.4 again. A larger scale shows a wider range and a flatter curve.
        if (DrawBlockFlt* b = s->Block()) b->SCALEO *= left ? 1.25f : 0.8f;
        ScaleSetByUser(s);
        Changed();
        return;
    }
    if (!s && TimeMode() && (left || right) && OnSurface(x, y)) {
        timeScale_ *= left ? spec_.indexZoomIn : spec_.indexZoomOut;
        Changed();
        return;
    }
    // Shows the hint at the press itself, without waiting for the pointer to move.
    if (s && left) MouseMove(e);
}

void LivePlot::MouseMove(QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    if (FollowDrag(e)) return;
    // During a drag with Shift released nothing counts as hit, so the highlight goes and no hint
    // appears.
    const Hit hit = dragged_ ? Hit{} : HitAt(x, y);
    DATAFLOAT* over = hit.legend ? nullptr : hit.series;
    Highlight(over);
    if (over && (e->buttons() & Qt::LeftButton)) {
        const float minutes = over->Point2PhysA(x, pane_.Surface(), 0);
        const float value = ValueAt(over, minutes).value_or(0.0f);
        hint_ = spec_.hintValueOnly ? Format("%f|", value) : HintText(value, minutes);
        QToolTip::showText(pane_.Box()->mapToGlobal(QPoint(x, y)), QString::fromStdString(hint_),
                           pane_.Box());
    }
}

void LivePlot::MouseUp(QMouseEvent*) {
    // The release of any button ends the drag and the hint; the highlight stays until the pointer
    // moves off the curve.
    dragged_ = nullptr;
    hint_.clear();
    QToolTip::hideText();
}
