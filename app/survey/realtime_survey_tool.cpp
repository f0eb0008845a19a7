#include "survey/realtime_survey_tool.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/numberdialog.h"
#include "base/recordnames.h"
#include "base/textfit.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "plot/mouseforward.h"
#include "plot/paintplan.h"
#include "survey/coilcolumn.h"
#include "survey/depthlink.h"
#include "survey/plancommand.h"
#include "survey/preparetool.h"
#include "survey/surveyclosing.h"
#include "survey/surveyentries.h"
#include "survey/surveysave.h"
#include "survey/surveysession.h"
#include "survey/surveytimer.h"
#include "survey/ui_realtime_survey_tool.h"
#include "survey/valuelist.h"

TREALTIME_SURVEY_TOOL* REALTIME_SURVEY_TOOL = nullptr;

namespace {

bool IsClass(OBJ* o, const char* name) {
    return std::strcmp(o->TypeObj(), name) == 0;
}

}  // namespace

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
    // The plot's least height follows the decay panel: beside it, the
    // height that leaves the ВЕРОН window whole on a 1366×768 screen; alone,
    // room for the range values and the name of each legend, the raw
    // codes' included.
    SPAD_GroupBox->installEventFilter(this);
    FitPlotLeastHeight();
    ConnectPlotPointer();
    connect(TIMER_REDRAW_GRAPH_BOX, &QTimer::timeout, this,
            [this] { TIMER_REDRAW_GRAPH_BOXTimer(); });
    connect(PREPARE_TOOL, &QToolButton::clicked, this, [this] { PREPARE_TOOLClick(); });
    connect(CALIBRPROG, &QToolButton::clicked, this, [this] {
        if (SurveyCalibrationProgram) SurveyCalibrationProgram(*this);
    });
    connect(CALIBRREAD, &QToolButton::clicked, this, [this] {
        if (SurveyCalibrationRead) SurveyCalibrationRead(*this);
    });
    Plot().Attach(GRAPH_BOX, SCROLL_GRAPH_BOX);
    Decay().Attach(SPAD_GRAPH_BOX, SBSPAD);
    for (SurveyPanel* panel : {&Plot(), &Decay()}) {
        panel->SetRepaint([this] { Paint(); });
        panel->SetDialogParent(this);
    }
    Plot().SetSurfaceRightClick([this] { PlotSurfaceRightClick(); });
    Decay().SetSurfaceRightClick([this] { DecaySurfaceRightClick(); });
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

// The close box and the window manager's close (alt+F4). "Нет" to the
// question about unsaved samples keeps the survey open and polling.
void TREALTIME_SURVEY_TOOL::closeEvent(QCloseEvent* event) {
    if (!AgreeToCloseSurvey(*this)) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

// Esc and the dialog's own buttons end it without a close event.
void TREALTIME_SURVEY_TOOL::done(int result) {
    if (!AgreeToCloseSurvey(*this)) return;
    FormClose();
    QDialog::done(result);
}

void TREALTIME_SURVEY_TOOL::SetSurveyChannel(int channel) {
    surveyChannel_ = std::clamp(channel, 0, kCoilChannels - 1);
    if (OBJ* view = CoilColumnView())
        SetCoilColumnChannel(static_cast<DATA*>(view), surveyChannel_);
}

OBJ* TREALTIME_SURVEY_TOOL::CoilColumnView() const {
    if (PlotPlanName().empty()) return nullptr;
    return FindNamedAs<DATAFLOAT>("ЛМ&" + PlotPlanName());
}

void TREALTIME_SURVEY_TOOL::SAVEDATAClick() {
    SaveSurveyClick(*this);
}

void TREALTIME_SURVEY_TOOL::AddDepthActionClick() {
    AddSurveyDepth(*this);
}

void TREALTIME_SURVEY_TOOL::LinkDepthActionClick() {
    LinkSurveyToDepth(*this);
    ShowCoilDecayAtCursor();
}

void TREALTIME_SURVEY_TOOL::Paint() {
    FormPaint();
}

void TREALTIME_SURVEY_TOOL::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // A paint that reaches neither paint box (a button's focus frame, say)
    // leaves their pictures as they are.
    const QRect painted = event->region().boundingRect();
    for (const QWidget* box : {GRAPH_BOX, SPAD_GRAPH_BOX})
        if (box->isVisible() &&
            painted.intersects(QRect(box->mapTo(this, QPoint()), box->size()))) {
            FormPaint();
            return;
        }
}

void TREALTIME_SURVEY_TOOL::FormPaint() {
    Plot().Paint();
    if (SurveyInstrument(Family()).surveyWindow.decayPanel && !DecayPlanName().empty())
        Decay().Paint();
}

void TREALTIME_SURVEY_TOOL::ManualClick() {
    const SurveyWindowFacts& facts = SurveyInstrument(Family()).surveyWindow;
    // A live survey of a family with a minutes window shows the last minutes
    // as they come. A read-out pass is whole: fitted to the window like every
    // other survey, or its minutes would sit in the first hundredth of a
    // ten-minute-per-tick axis.
    if (facts.liveMinutes > 0 && PollSession()) {
        const float window = facts.liveMinutes;
        Plot().Command(PlotCommand::FitIndexEach, nullptr, nullptr, &window);
        Plot().Command(PlotCommand::FitValues);
    } else {
        Plot().Command(PlotCommand::FitIndexCommon);
    }
    SCROLL_GRAPH_BOX->setValue(0);
    Plot().SetScrollPos(0);
    if (facts.decayPanel) {
        IndexRange range{Decay().IndexMin(), Decay().IndexMax()};
        const float window = 2.0f;
        Decay().Command(PlotCommand::FitIndexRange, nullptr, &range, &window);
        SBSPAD->setValue(0);
        Decay().SetScrollPos(0);
    }
    Paint();
}

// The zoom modes are the window's: both panels follow the buttons.
void TREALTIME_SURVEY_TOOL::SCALEINDEXClick() {
    const uint8_t on = Plot().IndexZoomMode() ? 0 : 1;
    for (SurveyPanel* panel : {&Plot(), &Decay()}) {
        panel->SetValueZoomMode(0);
        panel->SetIndexZoomMode(on);
    }
    SCALEVALUE->setChecked(false);
    SCALEINDEX->setChecked(on != 0);
}

void TREALTIME_SURVEY_TOOL::SCALEVALUEClick() {
    const uint8_t on = Plot().ValueZoomMode() ? 0 : 1;
    for (SurveyPanel* panel : {&Plot(), &Decay()}) {
        panel->SetIndexZoomMode(0);
        panel->SetValueZoomMode(on);
    }
    SCALEINDEX->setChecked(false);
    SCALEVALUE->setChecked(on != 0);
}

void TREALTIME_SURVEY_TOOL::SCROLL_GRAPH_BOXScroll(int scrollPos) {
    Plot().SetScrollPos(scrollPos);
    Paint();
}

namespace {

bool IsSeries(OBJ* o) {
    return IsClass(o, DATAFLOAT::kClassName) || IsClass(o, DATAFLOATDIM::kClassName);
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
    if (!root || DecayPlanName().empty()) return nullptr;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) return nullptr;
        if (IsSeries(o) && Contains(o->Name(), DecayPlanName())) return o;
    }
}

void TREALTIME_SURVEY_TOOL::FitPlotLeastHeight() {
    constexpr int kBesideDecayPanel = 260;
    constexpr int kAlone = 400;
    GRAPH_BOX->setMinimumHeight(SPAD_GroupBox->isVisibleTo(this) ? kBesideDecayPanel : kAlone);
}

bool TREALTIME_SURVEY_TOOL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SPAD_GroupBox &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        FitPlotLeastHeight();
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
    Decay().MouseDown(button, shift, x, y);
}

void TREALTIME_SURVEY_TOOL::DecaySurfaceRightClick() {
    OBJ* s = FirstDecaySeries();
    if (!s) return;
    const POSITIONPOINT press = Decay().Press();
    ChannelLabel label(IndexUnderPoint(static_cast<DATA*>(s), press.x, press.y));
    // A click left of channel 0 or right of the last one picks the
    // nearest channel rather than wrapping to a channel that does not exist.
    SetSurveyChannel(static_cast<int>(
        std::clamp(std::strtol(label.text, nullptr, 10), -1L, long(kCoilChannels))));
    Decay().Command(PlotCommand::ReplaceLabels, s, &label.bundle);
    Plot().SetMode(kPlanRelayout);
    Paint();
}

// The rows of the decay panel draw with their own widths, so the curve under
// the pointer is remembered for a move with 'M' but not widened.
void TREALTIME_SURVEY_TOOL::SPAD_GRAPH_BOXMouseMove(Qt::MouseButtons buttons, int x, int y) {
    SurveyPanel& decay = Decay();
    if (!decay.MouseMove(buttons, ToolKey(), x, y)) return;
    if (!decay.DragCurve((buttons & Qt::LeftButton) && ToolKey() == 'M'))
        decay.SetHover(decay.SeriesUnder(decay.Pointer()));
    Paint();
}

void TREALTIME_SURVEY_TOOL::SPAD_GRAPH_BOXMouseUp(Qt::MouseButton button,
                                                  Qt::KeyboardModifiers shift, int x, int y) {
    Decay().MouseUp(button, shift, ToolKeySlot(), x, y);
}

void TREALTIME_SURVEY_TOOL::SPAD_ValueListEditorClick() {
    if (!SurveyInstrument(Family()).surveyWindow.decayPanel) return;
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
        Decay().Command(PlotCommand::ReplaceLabels, s, &label.bundle);
    }
    Plot().SetMode(kPlanRelayout);
    Paint();
}

void TREALTIME_SURVEY_TOOL::SCROLL_GRAPH_BOXChange() {
    Plot().SetScrollPos(SCROLL_GRAPH_BOX->value());
    Paint();
}

void TREALTIME_SURVEY_TOOL::SBSPADScroll(int scrollPos) {
    Decay().SetScrollPos(scrollPos);
    Paint();
}

void TREALTIME_SURVEY_TOOL::ShowCoilDecayAtCursor() {
    if (!SurveyInstrument(Family()).surveyWindow.decayPanel) return;
    OBJ* root = GetHeadObj();
    if (root && !DecayPlanName().empty()) {
        for (long i = 0;; ++i) {
            OBJ* o = root->SearchObj(i);
            if (!o) break;
            if (!IsClass(o, DATAFLOATDIM::kClassName) || !Contains(o->Name(), DecayPlanName()) ||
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
            SetShownDecayRow(static_cast<int32_t>(r));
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
            Decay().SetMode(kPlanRelayout);
        }
    }
    Paint();
}
