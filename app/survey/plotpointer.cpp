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
#include <ctime>
#include <optional>

#include "base/numberdialog.h"
#include "base/plotkeys.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "plot/mouseforward.h"
#include "plot/paintplan.h"
#include "survey/plancommand.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveyentries.h"
#include "survey/valuelist.h"
#include "survey/verificationreport.h"

namespace {

constexpr int16_t kKeyM = 'M', kKeyL = 'L', kKeyP = 'P', kKeyK = 'K';

float Abscissa(OBJ* series, const POSITIONPOINT& p) {
    return IndexUnderPoint(static_cast<DATA*>(series), p.x, p.y);
}

// The float curves of a plan, newest first, as the library lists them.
std::vector<OBJ*> PlanFloatCurves(const std::string& plan) {
    OBJ* root = GetHeadObj();
    if (!root || plan.empty()) return {};
    return root->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2);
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
        if (t == QEvent::WindowDeactivate && watched == window_) window_->SetToolKey(0);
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
    SetToolKey(key);
}

void TREALTIME_SURVEY_TOOL::FormKeyUp(int16_t key) {
    if (key == kKeyP)
        PressureVerificationReport(*this);
    else if (key == kKeyK && SurveyKeyCalibration)
        SurveyKeyCalibration(*this);
    SetToolKey(0);
}

void TREALTIME_SURVEY_TOOL::GRAPH_BOXMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                               int x, int y) {
    SurveyPanel& plot = Plot();
    if (!plot.MouseDown(button, shift, x, y)) return;
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    const bool hasShift = shift & Qt::ShiftModifier, ctrl = shift & Qt::ControlModifier;
    if (right && hasShift && plot.Picked() && plot.PickedKind() == kPickSurface) {
        PressureVerificationReport(*this);
        SetToolKey(0);
    } else if (ToolKey() == kKeyL && left && !ctrl && !hasShift && !plot.IndexZoomMode() &&
               !plot.ValueZoomMode()) {
        ShowCoilDecayAtCursor();
    }
}

// The time (or depth) series takes the interval labels of the empty plot;
// none while a key is held, so that Shift and a tool key never leave a stray
// label.
void TREALTIME_SURVEY_TOOL::PlotSurfaceRightClick() {
    DATAFLOAT* axis = nullptr;
    for (OBJ* o : PlanFloatCurves(PlotPlanName())) {
        auto* d = static_cast<DATAFLOAT*>(o);
        if ((Contains(o->Name(), "Время&") &&
             (Contains(d->TypeIndex(), "дата") || Contains(d->TypeIndex(), "время"))) ||
            (Contains(o->Name(), "Глубина&") && Contains(d->TypeIndex(), "глубина"))) {
            axis = d;
            break;
        }
    }
    if (!axis || ToolKey() != 0) return;
    LabelBundle b;
    b.name = "LABEL";
    b.colour = axis->PencilCurrent() ? axis->PencilCurrent()->COLOR : 0;
    b.width = 1;
    b.style = 2;
    b.position = Abscissa(axis, Plot().Press());
    b.drawType = 3;
    Plot().Command(PlotCommand::ToggleLabel, axis, &b);
    Paint();
}

void TREALTIME_SURVEY_TOOL::GRAPH_BOXMouseMove(Qt::MouseButtons buttons, int x, int y) {
    SurveyPanel& plot = Plot();
    if (!plot.MouseMove(buttons, ToolKey(), x, y)) return;
    plot.DragCurve((buttons & Qt::LeftButton) && ToolKey() == kKeyM);
    PointerReadOut();
    plot.HighlightAtPointer();
    Paint();
}

void TREALTIME_SURVEY_TOOL::PointerReadOut() {
    if (AUTOSCRL->isChecked()) return;
    for (OBJ* o : PlanFloatCurves(PlotPlanName())) {
        auto* s = static_cast<DATAFLOAT*>(o);
        const float x = Abscissa(s, Plot().Pointer());
        const bool hasValue = s->Compare(s->GetData(x, 1), s->NullValue()) != 0;
        const bool timeSeries = Contains(s->Name(), "Время");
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
                if (Contains(s->TypeIndex(), "время") || Contains(s->TypeIndex(), "дата"))
                    SetRowValue(ValueListEditor, "Шаг регистрации",
                                QString::asprintf("%.0f сек", double(step) * 60));
                else if (Contains(s->TypeIndex(), "глубина"))
                    SetRowValue(ValueListEditor, "Шаг регистрации",
                                QString::asprintf("%.2f м", double(step)));
            } else {
                SetRowValue(ValueListEditor, caption, "");
                SetRowValue(ValueListEditor, "Шаг регистрации", "");
            }
        } else if (!Contains(s->TypeIndex(), "глубина")) {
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

void TREALTIME_SURVEY_TOOL::DropHover() {
    Plot().DropHover();
}

void TREALTIME_SURVEY_TOOL::GRAPH_BOXMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                             int x, int y) {
    Plot().MouseUp(button, shift, ToolKeySlot(), x, y);
}
