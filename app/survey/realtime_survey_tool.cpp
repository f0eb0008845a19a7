#include "survey/realtime_survey_tool.h"

#include <QMouseEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/numberdialog.h"
#include "base/textfit.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "survey/coilcolumn.h"
#include "survey/mouseforward.h"
#include "viewers/paintplan.h"
#include "survey/plancommand.h"
#include "survey/preparetool.h"
#include "survey/surveysave.h"
#include "survey/surveysession.h"
#include "survey/surveytimer.h"
#include "survey/valuelist.h"
#include "ui_realtime_survey_tool.h"

TREALTIME_SURVEY_TOOL* REALTIME_SURVEY_TOOL = nullptr;

namespace {

bool IsClass(OBJ* o, const char* name) {
    return std::strcmp(o->TypeObj(), name) == 0;
}

bool Contains(const char* name, const std::string& plan) {
    return std::strstr(name, plan.c_str()) != nullptr;
}

// A curve is picked only when it is drawn as a curve (draw type 3 or more).
bool CurveHit(OBJ* o, const char* cls, const std::string& plan, HitQuery& q) {
    if (!IsClass(o, cls) || !Contains(o->Name(), plan)) return false;
    if (o->FindObj(cls, &q) != o) return false;
    const int32_t* typeDraw = TypeDrawOf(static_cast<DATA*>(o));
    return typeDraw && *typeDraw >= 3;
}

bool LegendHit(OBJ* o, const char* cls, const std::string& plan, HitQuery& q) {
    if (!IsClass(o, cls)) return false;
    DATA* series = nullptr;
    if (IsClass(o, LEGENDFLT::kClassName)) series = static_cast<LEGENDFLT*>(o)->Curve;
    if (IsClass(o, LEGENDFLTDIM::kClassName)) series = static_cast<LEGENDFLTDIM*>(o)->Series;
    if (!series || !series->PlanshetCurrent()) return false;
    if (!Contains(series->PlanshetCurrent()->Name(), plan)) return false;
    return o->FindObj(cls, &q) == o && q.zone != 0xFF;
}

bool SurfaceHit(OBJ* o, const std::string& plan, HitQuery& q) {
    const char* cls = "PLANSHETWINDOWS98HND";
    return IsClass(o, cls) && Contains(o->Name(), plan) && o->FindObj(cls, &q) == o;
}

}  // namespace

std::vector<PickEntry> PickPlanObject(const std::string& planName, bool enabled,
                                      const HitQuery& query) {
    std::vector<PickEntry> out;
    OBJ* root = GetHeadObj();
    if (!enabled || !root) return out;
    HitQuery q = query;
    for (uint8_t kind : {kPickCurve, kPickDimSeries, kPickLegend, kPickDimLegend, kPickSurface}) {
        for (long i = 0;; ++i) {
            OBJ* o = root->SearchObj(i);
            if (!o) break;
            bool hit = false;
            switch (kind) {
                case kPickCurve:
                    hit = CurveHit(o, DATAFLOAT::kClassName, planName, q);
                    break;
                case kPickDimSeries:
                    hit = CurveHit(o, DATAFLOATDIM::kClassName, planName, q);
                    break;
                case kPickLegend:
                    hit = LegendHit(o, LEGENDFLT::kClassName, planName, q);
                    break;
                case kPickDimLegend:
                    hit = LegendHit(o, "LEGENDFLTDIM", planName, q);
                    break;
                default:
                    hit = SurfaceHit(o, planName, q);
                    break;
            }
            if (hit) out.push_back({kind, q.zone, o});
        }
    }
    return out;
}

TREALTIME_SURVEY_TOOL::TREALTIME_SURVEY_TOOL(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TREALTIME_SURVEY_TOOL>()) {
    ui_->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    ToolBar1 = ui_->ToolBar1;
    Manual = ui_->Manual;
    SCALEINDEX = ui_->SCALEINDEX;
    SCALEVALUE = ui_->SCALEVALUE;
    AUTOSCRL = ui_->AUTOSCRL;
    CALIBRPROG = ui_->CALIBRPROG;
    CALIBRREAD = ui_->CALIBRREAD;
    SAVEDATA = ui_->SAVEDATA;
    // A picture of a disk, as the style draws it: an emoji in the caption
    // shows as an empty box where no emoji font is installed.
    SAVEDATA->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SAVEDATA->setText(QString());
    SAVE2DEV = ui_->SAVE2DEV;
    SAVETOEXCEL = ui_->SAVETOEXCEL;
    SAVE2LAS = ui_->SAVE2LAS;
    SAVE2AGL = ui_->SAVE2AGL;
    SAVE2DAT = ui_->SAVE2DAT;
    Label1 = ui_->Label1;
    STEPSAVE = ui_->STEPSAVE;
    AddDepthAction = ui_->AddDepthAction;
    LinkDepthAction = ui_->LinkDepthAction;
    PREPARE_TOOL = ui_->PREPARE_TOOL;
    SPAD_GroupBox = ui_->SPAD_GroupBox;
    SPAD_GRAPH_BOX = ui_->SPAD_GRAPH_BOX;
    SPAD_ValueListEditor = ui_->SPAD_ValueListEditor;
    SBSPAD = ui_->SBSPAD;
    GRAPH_BOX = ui_->GRAPH_BOX;
    ValueListEditor = ui_->ValueListEditor;
    CalibrArray = ui_->CalibrArray;
    SCROLL_GRAPH_BOX = ui_->SCROLL_GRAPH_BOX;
    SBRT = ui_->SBRT;
    // Room for the widest values from the start (the clock row and a coil
    // count), so that the lists do not widen as a survey fills them.
    FitKeyValueList(ValueListEditor, "00:00:00 00.00.0000 ");
    FitKeyValueList(SPAD_ValueListEditor, "-2147483648");
    TIMER_REDRAW_GRAPH_BOX = new QTimer(this);
    TIMER_REDRAW_GRAPH_BOX->setObjectName("TIMER_REDRAW_GRAPH_BOX");
    TIMER_REDRAW_GRAPH_BOX->setInterval(800);

    connect(Manual, &QToolButton::clicked, this, [this] { ManualClick(); });
    connect(SAVEDATA, &QToolButton::clicked, this, [this] { SAVEDATAClick(); });
    connect(SCALEINDEX, &QToolButton::clicked, this, [this] { SCALEINDEXClick(); });
    connect(SCALEVALUE, &QToolButton::clicked, this, [this] { SCALEVALUEClick(); });
    connect(SCROLL_GRAPH_BOX, &QScrollBar::actionTriggered, this,
            [this](int) { SCROLL_GRAPH_BOXScroll(SCROLL_GRAPH_BOX->sliderPosition()); });
    connect(SCROLL_GRAPH_BOX, &QScrollBar::valueChanged, this,
            [this](int) { SCROLL_GRAPH_BOXChange(); });
    connect(SBSPAD, &QScrollBar::actionTriggered, this,
            [this](int) { SBSPADScroll(SBSPAD->sliderPosition()); });
    connect(SPAD_ValueListEditor, &QTableWidget::cellClicked, this,
            [this](int, int) { SPAD_ValueListEditorClick(); });
    SPAD_GRAPH_BOX->setMouseTracking(true);
    SPAD_GRAPH_BOX->installEventFilter(this);
    ConnectPlotPointer();
    connect(TIMER_REDRAW_GRAPH_BOX, &QTimer::timeout, this,
            [this] { TIMER_REDRAW_GRAPH_BOXTimer(); });
    connect(PREPARE_TOOL, &QToolButton::clicked, this, [this] { PREPARE_TOOLClick(); });
}

TREALTIME_SURVEY_TOOL::~TREALTIME_SURVEY_TOOL() {
    // The thread must be gone before the members it reaches are.
    if (pollSession_) pollSession_->Stop();
    // The latest window is remembered for the handlers that act on "the"
    // survey; it must not outlive the window, however the window goes.
    if (REALTIME_SURVEY_TOOL == this) REALTIME_SURVEY_TOOL = nullptr;
}

void TREALTIME_SURVEY_TOOL::StartSurveyPolling() {
    if (!pollSession_) pollSession_ = new SurveyPollSession(this);
    pollSession_->Start();
}

void TREALTIME_SURVEY_TOOL::TIMER_REDRAW_GRAPH_BOXTimer() {
    SurveyRedrawTick(*this);
}

void TREALTIME_SURVEY_TOOL::FormClose() {
    TIMER_REDRAW_GRAPH_BOX->stop();
    if (pollSession_) pollSession_->Stop();
    DeleteSurveyObjects(*this);
}

void TREALTIME_SURVEY_TOOL::PREPARE_TOOLClick() {
    PrepareToolForRun(*this);
}

void TREALTIME_SURVEY_TOOL::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// Esc and the dialog's own buttons end it without a close event.
void TREALTIME_SURVEY_TOOL::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TREALTIME_SURVEY_TOOL::SetSurveyChannel(int channel) {
    surveyChannel_ = std::clamp(channel, 0, kCoilChannels - 1);
    if (OBJ* view = CoilColumnView())
        SetCoilColumnChannel(static_cast<DATA*>(view), surveyChannel_);
}

OBJ* TREALTIME_SURVEY_TOOL::CoilColumnView() const {
    if (PlotPlanName.empty()) return nullptr;
    return FindNamedAs<DATAFLOAT>("ЛМ&" + PlotPlanName);
}

void TREALTIME_SURVEY_TOOL::SAVEDATAClick() {
    SaveSurveyClick(*this);
}

void TREALTIME_SURVEY_TOOL::Paint() {
    FormPaint();
}

void TREALTIME_SURVEY_TOOL::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

void TREALTIME_SURVEY_TOOL::FormPaint() {
    {
        const int32_t box[4] = {0, 0, GRAPH_BOX->height(), GRAPH_BOX->width()};
        PlanPaintState st;
        st.lastBox = PlotBoxRect;
        st.mode = &PlotPlanMode;
        st.planName = PlotPlanName;
        st.scrollMin = PlotScrollMin;
        st.scrollMax = PlotScrollMax;
        st.scrollPos = &PlotScrollPos;
        st.scrollDrawn = &PlotScrollDrawn;
        st.pointer = PointerPoint;
        st.press = PressPoint;
        st.indexMin = &PlotXMin;
        st.indexMax = &PlotXMax;
        st.page = 100;
        PaintPlan(GRAPH_BOX->Canvas(), box, st);
        PlotPainted = 1;
    }
    if (family_ == SurveyFamily::Veron && !DecayPlanName.empty()) {
        const int32_t box[4] = {0, 0, SPAD_GRAPH_BOX->height(), SPAD_GRAPH_BOX->width()};
        PlanPaintState st;
        st.lastBox = DecayBoxRect;
        st.mode = &DecayPlanMode;
        st.planName = DecayPlanName;
        st.scrollMin = DecayScrollMin;
        st.scrollMax = DecayScrollMax;
        st.scrollPos = &DecayScrollPos;
        st.scrollDrawn = &DecayScrollDrawn;
        st.pointer = DecayPointerPoint;
        st.press = DecayPressPoint;
        st.indexMin = &DecayXMin;
        st.indexMax = &DecayXMax;
        st.element = static_cast<unsigned long>(std::max(ShownDecayRow, 0));
        st.indexRange = IndexRangeRule::Keep;
        st.page = 10;
        PaintPlan(SPAD_GRAPH_BOX->Canvas(), box, st);
        DecayPainted = 1;
    }
}

void TREALTIME_SURVEY_TOOL::ManualClick() {
    const bool veron = family_ == SurveyFamily::Veron;
    if (veron) {
        const float window = 10.0f;
        PlanCommand(PlotCommand::FitIndexEach, PlotPlanName, &PlotPlanMode, nullptr, nullptr,
                    &window);
    } else {
        PlanCommand(PlotCommand::FitIndexCommon, PlotPlanName, &PlotPlanMode, nullptr, nullptr);
    }
    SCROLL_GRAPH_BOX->setValue(0);
    PlotScrollPos = 0;
    if (veron) {
        IndexRange range{DecayXMin, DecayXMax};
        const float window = 2.0f;
        PlanCommand(PlotCommand::FitIndexRange, DecayPlanName, &DecayPlanMode, nullptr, &range,
                    &window);
        SBSPAD->setValue(0);
        DecayScrollPos = 0;
    }
    Paint();
}

void TREALTIME_SURVEY_TOOL::SCALEINDEXClick() {
    ValueZoomMode = 0;
    IndexZoomMode = IndexZoomMode ? 0 : 1;
    SCALEVALUE->setChecked(false);
    SCALEINDEX->setChecked(IndexZoomMode != 0);
}

void TREALTIME_SURVEY_TOOL::SCALEVALUEClick() {
    IndexZoomMode = 0;
    ValueZoomMode = ValueZoomMode ? 0 : 1;
    SCALEINDEX->setChecked(false);
    SCALEVALUE->setChecked(ValueZoomMode != 0);
}

void TREALTIME_SURVEY_TOOL::SCROLL_GRAPH_BOXScroll(int scrollPos) {
    PlotScrollPos = scrollPos;
    Paint();
}

namespace {

bool IsSeries(OBJ* o) {
    return IsClass(o, DATAFLOAT::kClassName) || IsClass(o, DATAFLOATDIM::kClassName);
}

// The abscissa of a series under a point of its surface, in its index units.
float AbscissaAt(OBJ* o, const POSITIONPOINT& point) {
    auto* series = static_cast<DATA*>(o);
    PLANSHET* s = series->PlanshetCurrent();
    if (!s) return 0;
    const POSITIONPOINT p = s->ConvertRel2AO(point.x, point.y);
    return series->Point2PhysA(p.x, s, 0);
}

bool Drawn(OBJ* o) {
    const int32_t* typeDraw = TypeDrawOf(static_cast<DATA*>(o));
    return typeDraw && (*typeDraw & 0x8000) == 0;
}

// The channel label of the decay panel: the channel number over its column.
struct ChannelLabel {
    LF font;
    char text[32] = {};
    LabelBundle bundle;
    explicit ChannelLabel(float position) {
        font.HEIGHT = 14;
        font.WIDTH = 7;
        std::snprintf(font.FACENAME, sizeof font.FACENAME, "%s", "courier new cyr");
        std::snprintf(text, sizeof text, "%.0f", position);
        bundle.name = "LABEL";
        bundle.colour = 0xFF0000;
        bundle.width = 2;
        bundle.style = 1;
        bundle.position = position;
        bundle.drawType = 4;
        bundle.text = text;
        bundle.font = &font;
    }
};

}  // namespace

OBJ* TREALTIME_SURVEY_TOOL::FirstDecaySeries() const {
    OBJ* root = GetHeadObj();
    if (!root || DecayPlanName.empty()) return nullptr;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) return nullptr;
        if (IsSeries(o) && Contains(o->Name(), DecayPlanName)) return o;
    }
}

bool TREALTIME_SURVEY_TOOL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GRAPH_BOX && PlotPointerEvent(event)) return true;
    if (watched == SPAD_GRAPH_BOX &&
        ForwardMouse(
            event,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                SPAD_GRAPH_BOXMouseDown(b, s, x, y);
            },
            [this](Qt::MouseButtons b, int x, int y) { SPAD_GRAPH_BOXMouseMove(b, x, y); },
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                SPAD_GRAPH_BOXMouseUp(b, s, x, y);
            }))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TREALTIME_SURVEY_TOOL::SPAD_GRAPH_BOXMouseDown(Qt::MouseButton button,
                                                    Qt::KeyboardModifiers shift, int x, int y) {
    if (!DecayPainted) return;
    DecayPressPoint = {x, y};
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    const bool hasShift = shift & Qt::ShiftModifier, ctrl = shift & Qt::ControlModifier;
    if (IndexZoomMode && (left || right)) {
        PlanCommand(left ? PlotCommand::IndexScalesHalve : PlotCommand::IndexScalesDouble,
                    DecayPlanName, &DecayPlanMode, nullptr, nullptr);
        Paint();
        return;
    }
    HitQuery q;
    q.kind = 1;
    q.x = x;
    q.y = y;
    const std::vector<PickEntry> picks = PickPlanObject(DecayPlanName, true, q);
    DecayPickedObject = picks.empty() ? nullptr : picks.front().object;
    if (picks.empty()) return;
    const uint8_t kind = picks.front().kind, part = picks.front().part;
    auto firstDrawn = [&]() -> OBJ* {
        for (const PickEntry& e : picks)
            if (e.kind == kPickDimSeries && Drawn(e.object)) return e.object;
        return nullptr;
    };
    auto run = [&](PlotCommand command, OBJ* object, void* param = nullptr) {
        PlanCommand(command, DecayPlanName, &DecayPlanMode, object, param);
        Paint();
    };
    OBJ* first = picks.front().object;
    if (right && kind == kPickSurface && !ValueZoomMode) {
        OBJ* s = FirstDecaySeries();
        if (!s) return;
        ChannelLabel label(AbscissaAt(s, DecayPressPoint));
        // A click left of channel 0 or right of the last one picks the
        // nearest channel rather than wrapping to a channel that does not exist.
        SetSurveyChannel(static_cast<int>(
            std::clamp(std::strtol(label.text, nullptr, 10), -1L, long(kCoilChannels))));
        PlanCommand(PlotCommand::ReplaceLabels, DecayPlanName, &DecayPlanMode, s, &label.bundle);
        PlotPlanMode = 1;
        Paint();
    } else if (kind == kPickDimSeries && !hasShift && (right || (left && ValueZoomMode))) {
        OBJ* curve = firstDrawn();
        if (!curve) return;
        if (!ValueZoomMode) {
            LabelBundle b;
            b.name = "LABEL";
            b.colour = static_cast<DATA*>(curve)->PencilCurrent()->COLOR;
            b.width = 2;
            b.style = 1;
            b.position = AbscissaAt(curve, DecayPressPoint);
            b.drawType = 3;
            run(PlotCommand::ToggleLabel, curve, &b);
        } else {
            run(right ? PlotCommand::ValueScaleDouble : PlotCommand::ValueScaleHalve, curve);
        }
    } else if (kind == kPickDimLegend) {
        if (part == 3 && !ctrl)
            run(left ? PlotCommand::ValueScaleHalve : PlotCommand::ValueScaleDouble, first);
        else if (part == 2 && left && !ctrl)
            run(PlotCommand::ValueAxisUp, first);
        else if (part == 2 && right)
            run(PlotCommand::ValueAxisDown, first);
        else if (part == 3 && right && ctrl)
            run(PlotCommand::FitCurveValues, first);
        else if (part == 1 && right && !ctrl)
            run(PlotCommand::ToggleHidden, first);
        else if (part == 1 && left && !ctrl) {
            if (std::optional<uint32_t> colour = Io().pickColor(this, 0)) {
                int32_t c = static_cast<int32_t>(*colour);
                run(PlotCommand::CurveColour, first, &c);
            }
        } else if ((part == 2 || part == 3) && left && ctrl) {
            if (std::optional<float> bound =
                    AskNumber(this, part == 2 ? "Левая граница" : "Правая граница"))
                run(part == 2 ? PlotCommand::ValueAxisLow : PlotCommand::ValueAxisHigh, first,
                    &*bound);
        }
    }
}

void TREALTIME_SURVEY_TOOL::SPAD_GRAPH_BOXMouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (!DecayPainted) return;
    DecayPointerPoint = {x, y};
    DecayPlanMode = kPlanCross;
    if (buttons & Qt::LeftButton) {
        if (ToolKey == 'A') DecayPlanMode = kPlanValueBand;
        if (ToolKey == 'I') DecayPlanMode = kPlanIndexBand;
        if (ToolKey == 'Z') DecayPlanMode = kPlanRectangle;
    }
    DecayMoveCurve(buttons);
    Paint();
}

void TREALTIME_SURVEY_TOOL::SPAD_GRAPH_BOXMouseUp(Qt::MouseButton button,
                                                  Qt::KeyboardModifiers shift, int x, int y) {
    const POSITIONPOINT release{x, y};
    if (DecayPickedObject && std::strstr(DecayPickedObject->TypeObj(), "DATA") &&
        (shift & Qt::ShiftModifier)) {
        auto* picked = static_cast<DATA*>(DecayPickedObject.get());
        StretchRecord r;
        const float* minIndex = picked->MinIndex();
        r.kind = button == Qt::LeftButton ? 1 : 2;
        r.a = minIndex ? *minIndex : 0.0f;
        r.b = static_cast<int32_t>(AbscissaAt(picked, DecayPressPoint));
        r.c = static_cast<int32_t>(AbscissaAt(picked, release));
        PlanCommand(PlotCommand::StretchIndices, DecayPlanName, &DecayPlanMode, picked, &r);
        Paint();
        DecayPickedObject = nullptr;
        return;
    }
    DecayPickedObject = nullptr;
    if (ToolKey == 'A') {
        PointQuad quad{DecayPressPoint.x, DecayPressPoint.y, x, y};
        PlanCommand(PlotCommand::ZoomValues, DecayPlanName, &DecayPlanMode, nullptr, &quad);
        Paint();
        ToolKey = 0;
    } else if (ToolKey == 'I' || ToolKey == 'Z') {
        ZoomRecord z;
        z.x1 = DecayPressPoint.x, z.y1 = DecayPressPoint.y, z.x2 = x, z.y2 = y;
        z.scrollMax = DecayScrollMax;
        z.scrollMin = DecayScrollMin;
        z.indexMax = DecayXMax;
        z.indexMin = DecayXMin;
        PlanCommand(ToolKey == 'I' ? PlotCommand::ZoomIndex : PlotCommand::ZoomIndexAndValues,
                    DecayPlanName, &DecayPlanMode, nullptr, &z);
        DecayScrollPos = DecayScrollDrawn = z.outScroll;
        SBSPAD->setValue(z.outScroll);
        Paint();
        ToolKey = 0;
    } else if (ToolKey == 'M' && button == Qt::LeftButton && DecayMovedSeries) {
        ToolKey = 0;
        DecayMovedSeries.reset();
    }
}

void TREALTIME_SURVEY_TOOL::SPAD_ValueListEditorClick() {
    if (family_ != SurveyFamily::Veron) return;
    const int row = SPAD_ValueListEditor->currentRow();
    if (row < 0) return;
    // Rows carry their channel in the key "A<n>"; a row without one counts
    // by its place in the list.
    int channel = row;
    if (const QTableWidgetItem* k = SPAD_ValueListEditor->item(row, 0)) {
        const QString key = k->text();
        bool ok = false;
        const int n = key.startsWith('A') ? key.mid(1).toInt(&ok) : 0;
        if (ok) channel = n;
    }
    SetSurveyChannel(channel);
    if (OBJ* s = FirstDecaySeries()) {
        ChannelLabel label(static_cast<float>(SurveyChannel()));
        PlanCommand(PlotCommand::ReplaceLabels, DecayPlanName, &DecayPlanMode, s, &label.bundle);
    }
    PlotPlanMode = 1;
    Paint();
}

void TREALTIME_SURVEY_TOOL::SCROLL_GRAPH_BOXChange() {
    PlotScrollPos = SCROLL_GRAPH_BOX->value();
    Paint();
}

void TREALTIME_SURVEY_TOOL::SBSPADScroll(int scrollPos) {
    DecayScrollPos = scrollPos;
    Paint();
}

void TREALTIME_SURVEY_TOOL::ShowCoilDecayAtCursor() {
    if (family_ != SurveyFamily::Veron) return;
    OBJ* root = GetHeadObj();
    if (root && !DecayPlanName.empty()) {
        for (long i = 0;; ++i) {
            OBJ* o = root->SearchObj(i);
            if (!o) break;
            if (!IsClass(o, DATAFLOATDIM::kClassName) || !Contains(o->Name(), DecayPlanName) ||
                !std::strstr(o->Name(), "ЛМкатушка"))
                continue;
            auto* coil = static_cast<DATAFLOATDIM*>(o);
            const bool depth = std::strstr(coil->TypeIndex(), "глубина") != nullptr;
            const int timeRow = FindRow(ValueListEditor, "Время записи");
            const int depthRow = FindRow(ValueListEditor, "Глубина");
            auto value = [&](int r) {
                const QTableWidgetItem* v = ValueListEditor->item(r, 1);
                return v ? v->text().toStdString() : std::string();
            };
            unsigned long r = coil->NumbElements() ? coil->NumbElements() - 1 : 0;
            unsigned d = 0, h = 0, m = 0, sec = 0;
            float x = 0;
            if (!AUTOSCRL->isChecked() && timeRow >= 0 && !depth &&
                std::sscanf(value(timeRow).c_str(), "%u%*c%u%*c%u%*c%u", &d, &h, &m, &sec) == 4) {
                x = float((d * 86400.0 + h * 3600.0 + m * 60.0 + sec) / 60.0);
                r = coil->GetIndex(x, 1);
            } else if (!AUTOSCRL->isChecked() && depthRow >= 0 && depth &&
                       std::sscanf(value(depthRow).c_str(), "%f", &x) == 1) {
                r = coil->GetIndex(x, 1);
            }
            ShownDecayRow = static_cast<int32_t>(r);
            const auto* row = static_cast<const float*>(coil->GetData(r, 1));
            for (int c = 0; c < kCoilChannels; ++c) {
                QString text;
                uint32_t bits = kUnsetWord;
                if (row && static_cast<unsigned long>(c) < coil->NumbFltEl())
                    std::memcpy(&bits, row + c, 4);
                // An unset channel shows an empty value rather than a number.
                if (bits != kUnsetWord) {
                    float v;
                    std::memcpy(&v, &bits, 4);
                    text = QString::number(std::trunc(double(v)), 'f', 0);
                }
                SetRowValue(SPAD_ValueListEditor, QString("A%1").arg(c), text);
            }
            DecayPlanMode = 1;
        }
    }
    Paint();
}
