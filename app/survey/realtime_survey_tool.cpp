#include "survey/realtime_survey_tool.h"

#include <algorithm>
#include <cstring>

#include "devlink/globals.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "survey/paintplan.h"
#include "survey/plancommand.h"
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
    auto* pen = static_cast<DATA*>(o)->PencilCurrent();
    const DrawBlockFlt* b = DrawBlockOf(pen);
    return b && b->TYPEDRAW >= 3;
}

bool LegendHit(OBJ* o, const char* cls, const std::string& plan, HitQuery& q) {
    if (!IsClass(o, cls)) return false;
    DATA* series = nullptr;
    if (IsClass(o, LEGENDFLT::kClassName)) series = static_cast<LEGENDFLT*>(o)->Curve;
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
    TIMER_REDRAW_GRAPH_BOX = new QTimer(this);
    TIMER_REDRAW_GRAPH_BOX->setObjectName("TIMER_REDRAW_GRAPH_BOX");
    TIMER_REDRAW_GRAPH_BOX->setInterval(800);

    connect(Manual, &QToolButton::clicked, this, [this] { ManualClick(); });
    connect(SCALEINDEX, &QToolButton::clicked, this, [this] { SCALEINDEXClick(); });
    connect(SCALEVALUE, &QToolButton::clicked, this, [this] { SCALEVALUEClick(); });
    connect(SCROLL_GRAPH_BOX, &QScrollBar::actionTriggered, this,
            [this](int) { SCROLL_GRAPH_BOXScroll(SCROLL_GRAPH_BOX->sliderPosition()); });
}

TREALTIME_SURVEY_TOOL::~TREALTIME_SURVEY_TOOL() = default;

void TREALTIME_SURVEY_TOOL::SetSurveyChannel(int channel) {
    surveyChannel_ = std::clamp(channel, 0, kCoilChannels - 1);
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
        st.keepIndexRange = true;
        st.page = 10;
        PaintPlan(SPAD_GRAPH_BOX->Canvas(), box, st);
        DecayPainted = 1;
    }
}

void TREALTIME_SURVEY_TOOL::ManualClick() {
    const bool veron = family_ == SurveyFamily::Veron;
    if (veron) {
        const float window = 10.0f;
        PlanCommand(20, PlotPlanName, &PlotPlanMode, nullptr, nullptr, &window);
    } else {
        PlanCommand(21, PlotPlanName, &PlotPlanMode, nullptr, nullptr);
    }
    SCROLL_GRAPH_BOX->setValue(0);
    PlotScrollPos = 0;
    if (veron) {
        IndexRange range{DecayXMin, DecayXMax};
        const float window = 2.0f;
        PlanCommand(29, DecayPlanName, &DecayPlanMode, nullptr, &range, &window);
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
