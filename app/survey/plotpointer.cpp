// The plot's pointer and the window's keys: zooms by click and by a dragged
// rectangle, legend clicks, interval labels, moving a curve, the cross-hair
// with the values under the pointer and the highlight of the curve there.
// Handlers change window members or run plot commands, then paint at once.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>

#include "base/numberdialog.h"
#include "base/plotkeys.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "survey/mouseforward.h"
#include "viewers/paintplan.h"
#include "survey/plancommand.h"
#include "survey/realtime_survey_tool.h"
#include "survey/valuelist.h"
#include "survey/verificationreport.h"

namespace {

constexpr int16_t kKeyA = 'A', kKeyI = 'I', kKeyZ = 'Z', kKeyM = 'M', kKeyL = 'L', kKeyP = 'P';

bool IsClass(OBJ* o, const char* name) {
    return o && std::strcmp(o->TypeObj(), name) == 0;
}

bool NameHas(OBJ* o, const char* piece) {
    return std::strstr(o->Name(), piece) != nullptr;
}

bool TypeIndexHas(DATA* d, const char* piece) {
    return std::strstr(d->TypeIndex(), piece) != nullptr;
}

float Abscissa(OBJ* series, const POSITIONPOINT& p) {
    return IndexUnderPoint(static_cast<DATA*>(series), p.x, p.y);
}

bool Drawn(OBJ* o) {
    const int32_t* typeDraw = TypeDrawOf(static_cast<DATA*>(o));
    return typeDraw && (*typeDraw & 0x8000) == 0;
}

// The float curves of a plan, newest first, as the library lists them.
std::vector<OBJ*> PlanFloatCurves(const std::string& plan) {
    OBJ* root = GetHeadObj();
    if (!root || plan.empty()) return {};
    return root->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2);
}

// The interval label of a right click: the curve's own colour.
LabelBundle IntervalLabel(DATA* curve, int width, int style, float position) {
    LabelBundle b;
    b.name = "LABEL";
    b.colour = curve->PencilCurrent() ? curve->PencilCurrent()->COLOR : 0;
    b.width = width;
    b.style = style;
    b.position = position;
    b.drawType = 3;
    return b;
}

// The first position of the last interval label of a series, after sorting
// its label list.
std::optional<float> LastLabelPosition(DATA* d) {
    LINK* link = d->LinkCurrent();
    if (!link) return std::nullopt;
    link->Sorting(nullptr);
    if (link->NumbElements() < 2) return std::nullopt;
    OBJ** entry = link->GetLabel(link->NumbElements() - 1);
    if (!entry || !IsClass(*entry, LABELINTERV::kClassName)) return std::nullopt;
    return static_cast<LABELINTERV*>(*entry)->First;
}

void GrowWidth(OBJ* series, int by) {
    PENCIL* pen = static_cast<DATA*>(series)->PencilCurrent();
    if (!pen) return;
    if (by > 0)
        pen->WIDTH += by;
    else if (pen->WIDTH > 1)
        pen->WIDTH += by;
}

// Key presses and releases anywhere in the window reach the window before
// the control that has the focus, as the form's key preview gives them.
class KeyPreview : public QObject {
  public:
    explicit KeyPreview(TREALTIME_SURVEY_TOOL* window) : window_(window) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        // A key released while another window had the focus (a dialog this
        // window opened, say) never reaches this one: what was held before
        // is forgotten when the window loses the focus.
        if (t == QEvent::WindowDeactivate && watched == window_) window_->ToolKey = 0;
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the focused control leaves goes on to its parents: the same
        // event, handed to the parent of the widget that saw it last.
        const bool passedOn = key == last_ && key->timestamp() == lastTime_ && t == lastType_ &&
                              lastWidget_ && widget == lastWidget_->parentWidget();
        last_ = key;
        lastTime_ = key->timestamp();
        lastType_ = t;
        lastWidget_ = widget;
        if (passedOn) return false;
        if (t == QEvent::KeyPress)
            window_->FormKeyDown(VirtualKeyOf(*key));
        else if (!key->isAutoRepeat())  // a held key is released once, at the end
            window_->FormKeyUp(VirtualKeyOf(*key));
        return false;
    }

  private:
    TREALTIME_SURVEY_TOOL* window_;
    const QKeyEvent* last_ = nullptr;
    quint64 lastTime_ = 0;
    QEvent::Type lastType_ = QEvent::None;
    QPointer<QWidget> lastWidget_;
};

}  // namespace

void TREALTIME_SURVEY_TOOL::ConnectPlotPointer() {
    keyPreview_ = std::make_unique<KeyPreview>(this);
    GRAPH_BOX->setMouseTracking(true);
    GRAPH_BOX->installEventFilter(this);
    connect(AddDepthAction, &QToolButton::clicked, this, [this] { AddDepthActionClick(); });
    connect(LinkDepthAction, &QToolButton::clicked, this, [this] { LinkDepthActionClick(); });
}

bool TREALTIME_SURVEY_TOOL::PlotPointerEvent(QEvent* event) {
    return ForwardMouse(
        event,
        [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            GRAPH_BOXMouseDown(b, s, x, y);
        },
        [this](Qt::MouseButtons b, int x, int y) { GRAPH_BOXMouseMove(b, x, y); },
        [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            GRAPH_BOXMouseUp(b, s, x, y);
        });
}

void TREALTIME_SURVEY_TOOL::FormKeyDown(int16_t key) {
    ToolKey = key;
}

void TREALTIME_SURVEY_TOOL::FormKeyUp(int16_t key) {
    if (key == kKeyP) PressureVerificationReport(*this);
    // 'K' (the calibration procedure) does nothing here.
    ToolKey = 0;
}

void TREALTIME_SURVEY_TOOL::GRAPH_BOXMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                               int x, int y) {
    if (!PlotPainted) return;
    PressPoint = {x, y};
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    const bool hasShift = shift & Qt::ShiftModifier, ctrl = shift & Qt::ControlModifier;
    if (IndexZoomMode && (left || right)) {
        PlotPainted = 0;
        PlanCommand(left ? PlotCommand::IndexScalesHalve : PlotCommand::IndexScalesDouble,
                    PlotPlanName, &PlotPlanMode, nullptr, nullptr);
        Paint();
        return;
    }
    HitQuery q;
    q.kind = 1;
    q.x = x;
    q.y = y;
    const std::vector<PickEntry> picks = PickPlanObject(PlotPlanName, true, q);
    PickedKind = picks.empty() ? 0 : picks.front().kind;
    PickedObject = picks.empty() ? nullptr : picks.front().object;
    auto run = [&](PlotCommand command, OBJ* object, void* param = nullptr) {
        PlanCommand(command, PlotPlanName, &PlotPlanMode, object, param);
        Paint();
    };
    if (!picks.empty()) {
        const uint8_t kind = picks.front().kind, part = picks.front().part;
        OBJ* first = picks.front().object;
        if (right && kind == kPickSurface && !ValueZoomMode) {
            // The time (or depth) series takes the interval labels of the
            // empty plot; none while a key is held, so that Shift and a tool
            // key never leave a stray label.
            DATAFLOAT* axis = nullptr;
            for (OBJ* o : PlanFloatCurves(PlotPlanName)) {
                auto* d = static_cast<DATAFLOAT*>(o);
                if ((NameHas(o, "Время&") &&
                     (TypeIndexHas(d, "дата") || TypeIndexHas(d, "время"))) ||
                    (NameHas(o, "Глубина&") && TypeIndexHas(d, "глубина"))) {
                    axis = d;
                    break;
                }
            }
            if (axis && ToolKey == 0) {
                LabelBundle b = IntervalLabel(axis, 1, 2, Abscissa(axis, PressPoint));
                run(PlotCommand::ToggleLabel, axis, &b);
            }
        } else if (kind == kPickCurve && !hasShift && (right || (left && ValueZoomMode))) {
            OBJ* curve = nullptr;
            for (const PickEntry& e : picks)
                if ((e.kind == kPickCurve || e.kind == kPickDimSeries) && Drawn(e.object)) {
                    curve = e.object;
                    break;
                }
            if (curve && !ValueZoomMode) {
                auto* d = static_cast<DATA*>(curve);
                LabelBundle b = IntervalLabel(d, 2, 1, Abscissa(d, PressPoint));
                run(PlotCommand::ToggleLabel, curve, &b);
            } else if (curve) {
                run(right ? PlotCommand::ValueScaleDouble : PlotCommand::ValueScaleHalve, curve);
            }
        } else if (kind == kPickLegend || kind == kPickDimLegend) {
            if (part == 3 && !ctrl && (left || right)) {
                run(left ? PlotCommand::ValueScaleHalve : PlotCommand::ValueScaleDouble, first);
            } else if (part == 2 && left && !ctrl) {
                run(PlotCommand::ValueAxisUp, first);
            } else if (part == 2 && right) {
                run(PlotCommand::ValueAxisDown, first);
            } else if ((part == 2 || part == 3) && left && ctrl) {
                if (std::optional<float> bound =
                        AskNumber(this, part == 2 ? "Левая граница" : "Правая граница"))
                    run(part == 2 ? PlotCommand::ValueAxisLow : PlotCommand::ValueAxisHigh, first,
                        &*bound);
            } else if (part == 3 && right && ctrl) {
                run(PlotCommand::FitCurveValues, first);
            } else if (part == 1 && right && !ctrl) {
                run(PlotCommand::ToggleHidden, first);
            } else if (part == 1 && left && !ctrl) {
                auto* owner = static_cast<DATA*>(nullptr);
                if (IsClass(first, LEGENDFLT::kClassName))
                    owner = static_cast<LEGENDFLT*>(first)->Curve;
                const uint32_t initial =
                    owner && owner->PencilCurrent() ? owner->PencilCurrent()->COLOR : 0;
                if (std::optional<uint32_t> colour = Io().pickColor(this, initial)) {
                    int32_t c = static_cast<int32_t>(*colour);
                    // The legend may have gone while the dialog was open.
                    if (OBJ* legend = PickedObject.get(); legend == first)
                        run(PlotCommand::CurveColour, legend, &c);
                }
            }
        }
    }
    if (right && hasShift && PickedObject && PickedKind == kPickSurface) {
        PressureVerificationReport(*this);
        ToolKey = 0;
    } else if (ToolKey == kKeyL && left && !ctrl && !hasShift && !IndexZoomMode && !ValueZoomMode) {
        ShowCoilDecayAtCursor();
    }
}

void TREALTIME_SURVEY_TOOL::GRAPH_BOXMouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (!PlotPainted) return;
    PointerPoint = {x, y};
    const bool leftHeld = buttons & Qt::LeftButton;
    if (PlotPlanMode == kPlanIdle) {
        if (leftHeld && ToolKey == kKeyA) PlotPlanMode = kPlanValueBand;
        if (leftHeld && ToolKey == kKeyI) PlotPlanMode = kPlanIndexBand;
        if (leftHeld && ToolKey == kKeyZ) PlotPlanMode = kPlanRectangle;
        if (ToolKey == 0) PlotPlanMode = kPlanCross;
    }
    if (ToolKey == kKeyM && leftHeld && (HoverSeries || MovedSeries)) {
        if (!MovedSeries) {
            MovedSeries = HoverSeries.get();
            MoveLastPoint = PressPoint;
        }
        PointQuad quad{MoveLastPoint.x, MoveLastPoint.y, PointerPoint.x, PointerPoint.y};
        PlanCommand(PlotCommand::MoveCurve, PlotPlanName, &PlotPlanMode, MovedSeries.get(), &quad);
        MoveLastPoint = PointerPoint;
    }
    PointerReadOut();
    HighlightAtPointer();
    Paint();
}

void TREALTIME_SURVEY_TOOL::PointerReadOut() {
    if (AUTOSCRL->isChecked()) return;
    for (OBJ* o : PlanFloatCurves(PlotPlanName)) {
        auto* s = static_cast<DATAFLOAT*>(o);
        const float x = Abscissa(s, PointerPoint);
        const bool hasValue = s->Compare(s->GetData(x, 1), s->NullValue()) != 0;
        const bool timeSeries = NameHas(s, "Время");
        const unsigned long n = s->NumbElements();
        float value = 0, step = 0;
        if (hasValue) {
            value = s->Value(x, 1);
            const unsigned long i = s->GetIndex(x, 1);
            if (!timeSeries && n >= 3 && i != 0) {
                if (i + 1 >= n - 1)
                    step = s->GetIndex(i, 1) - s->GetIndex(i - 1, 1);
                else
                    step = s->GetIndex(i + 1, 1) - s->GetIndex(i, 1);
            }
        }
        if (!timeSeries) {
            const char typeA = s->LegParam().TYPEDRAWA;
            if (typeA == 2) {
                const std::time_t t =
                    static_cast<std::time_t>(std::trunc((x + s->GetStartIndex()) * 60));
                std::tm tm{};
                localtime_r(&t, &tm);
                char text[64];
                std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d ", tm.tm_hour,
                              tm.tm_min, tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
                SetRowValue(ValueListEditor, "Время", text);
            } else if (typeA == 3) {
                SetRowValue(ValueListEditor, "Глубина", QString::asprintf("%.2f", double(x)));
            }
            const QString caption =
                QString::fromUtf8(s->NameStr().substr(0, s->NameStr().find('&')));
            if (hasValue) {
                SetRowValue(ValueListEditor, caption, QString::asprintf("%.4f", double(value)));
                SetRowValue(ValueListEditor, "Измерений", QString::number(n > 0 ? n - 1 : 0));
                if (TypeIndexHas(s, "время") || TypeIndexHas(s, "дата"))
                    SetRowValue(ValueListEditor, "Шаг регистрации",
                                QString::asprintf("%.0f сек", double(step) * 60));
                else if (TypeIndexHas(s, "глубина"))
                    SetRowValue(ValueListEditor, "Шаг регистрации",
                                QString::asprintf("%.2f м", double(step)));
            } else {
                SetRowValue(ValueListEditor, caption, "");
                SetRowValue(ValueListEditor, "Шаг регистрации", "");
            }
        } else if (!TypeIndexHas(s, "глубина")) {
            // Time since the start of the recording; negative times (left of
            // the first sample) count as 0.
            const double minutes = std::max(0.0, double(x));
            const auto sec = static_cast<unsigned long long>(std::trunc(minutes * 60));
            SetRowValue(ValueListEditor, "Время записи",
                        QString::asprintf("%llu:%02llu:%02llu:%02llu", sec / 86400,
                                          (sec / 3600) % 24, (sec / 60) % 60, sec % 60));
        }
    }
}

void TREALTIME_SURVEY_TOOL::HighlightAtPointer() {
    HitQuery q;
    q.kind = 1;
    q.x = PointerPoint.x;
    q.y = PointerPoint.y;
    OBJ* under = nullptr;
    for (const PickEntry& e : PickPlanObject(PlotPlanName, true, q))
        if (std::strstr(e.object->TypeObj(), "DATAFLOAT")) {
            under = e.object;
            break;
        }
    OBJ* hover = HoverSeries.get();
    if (under) {
        if (hover == under) return;
        if (hover) GrowWidth(hover, -1);
        GrowWidth(under, 1);
        HoverSeries = under;
        PlotPlanMode = kPlanRelayout;
    } else if (hover) {
        DropHover();
    } else {
        HoverSeries.reset();
    }
}

void TREALTIME_SURVEY_TOOL::DropHover() {
    if (OBJ* hover = HoverSeries.get()) {
        GrowWidth(hover, -1);
        PlotPlanMode = kPlanRelayout;
    }
    HoverSeries.reset();
}

void TREALTIME_SURVEY_TOOL::GRAPH_BOXMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                             int x, int y) {
    const POSITIONPOINT release{x, y};
    OBJ* picked = PickedObject.get();
    if (picked && std::strstr(picked->TypeObj(), "DATA") && (shift & Qt::ShiftModifier)) {
        auto* series = static_cast<DATA*>(picked);
        StretchRecord r;
        const float* minIndex = series->MinIndex();
        r.a = minIndex ? *minIndex : 0.0f;
        for (OBJ* o : PlanFloatCurves(PlotPlanName)) {
            if (!NameHas(o, "Глубина") && !NameHas(o, "Время")) continue;
            if (std::optional<float> last = LastLabelPosition(static_cast<DATA*>(o))) {
                r.a = *last;
                break;
            }
        }
        r.kind = button == Qt::LeftButton ? 1 : 2;
        r.b = static_cast<int32_t>(Abscissa(series, PressPoint));
        r.c = static_cast<int32_t>(Abscissa(series, release));
        PlanCommand(PlotCommand::StretchIndices, PlotPlanName, &PlotPlanMode, series, &r);
        Paint();
        PickedObject.reset();
        return;
    }
    if (ToolKey == kKeyA) {
        PointQuad quad{PressPoint.x, PressPoint.y, x, y};
        PlanCommand(PlotCommand::ZoomValues, PlotPlanName, &PlotPlanMode, nullptr, &quad);
        Paint();
        ToolKey = 0;
    } else if (ToolKey == kKeyI || ToolKey == kKeyZ) {
        ZoomRecord z;
        z.x1 = PressPoint.x, z.y1 = PressPoint.y, z.x2 = x, z.y2 = y;
        z.scrollMax = PlotScrollMax;
        z.scrollMin = PlotScrollMin;
        z.indexMax = PlotXMax;
        z.indexMin = PlotXMin;
        PlanCommand(ToolKey == kKeyI ? PlotCommand::ZoomIndex : PlotCommand::ZoomIndexAndValues,
                    PlotPlanName, &PlotPlanMode, nullptr, &z);
        // The command scrolled the surfaces itself: the position it returns
        // is where the picture stands now, so the paint scrolls no further.
        const int pos = std::clamp(z.outScroll, PlotScrollMin, PlotScrollMax);
        PlotScrollPos = PlotScrollDrawn = pos;
        SCROLL_GRAPH_BOX->setValue(pos);
        Paint();
        ToolKey = 0;
    } else if (ToolKey == kKeyM && button == Qt::LeftButton && MovedSeries) {
        ToolKey = 0;
        MovedSeries.reset();
    }
}
