#pragma once
// What the survey window's helpers work on, below the window class itself:
// the form's controls, the two panels (the plot and the decay panel of a
// ВЕРОН window), the names of the window's plans, and the few window actions
// the helpers trigger (paint, the poll session, the window as the parent of
// the dialogs they open). The save, the redraw tick, the hand-over of live
// samples and the preparation take these parts, so they never include the
// window, which calls them.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/instruments.h"
#include "base/surveyfamily.h"
#include "grafon/canvaswidget.h"
#include "plot/objref.h"
#include "survey/surveypanel.h"

class SurveyPollSession;

// Channels of one coil row.
inline constexpr int kCoilChannels = kVeronCoilChannels;

class SurveyWindowParts {
  public:
    SurveyWindowParts()
        : plot_({}, {}),
          decay_({kPickDimSeries, false, false, true},
                 {.indexRange = IndexRangeRule::Keep, .page = 10}) {
        plot_.SetIndexRange(3.4e38f, -3.4e38f);
        decay_.SetIndexRange(0.0f, float(kVeronCoilChannels));
        decay_.SetElement(1);
    }
    virtual ~SurveyWindowParts() = default;
    SurveyWindowParts(const SurveyWindowParts&) = delete;
    SurveyWindowParts& operator=(const SurveyWindowParts&) = delete;

    // Controls of the form.
    QWidget* ToolBar1 = nullptr;
    QToolButton* Manual = nullptr;      // "АМ"
    QToolButton* SCALEINDEX = nullptr;  // index zoom toggle
    QToolButton* SCALEVALUE = nullptr;  // value zoom toggle
    QCheckBox* AUTOSCRL = nullptr;      // "Авто"
    QToolButton* CALIBRPROG = nullptr;  // "ЗК"
    QToolButton* CALIBRREAD = nullptr;  // "ЧК"
    QToolButton* SAVEDATA = nullptr;
    QCheckBox* SAVE2DEV = nullptr;
    QCheckBox* SAVETOEXCEL = nullptr;
    QCheckBox* SAVE2LAS = nullptr;
    QCheckBox* SAVE2AGL = nullptr;
    QCheckBox* SAVE2DAT = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* STEPSAVE = nullptr;
    QToolButton* AddDepthAction = nullptr;
    QToolButton* LinkDepthAction = nullptr;
    QToolButton* PREPARE_TOOL = nullptr;
    QWidget* SPAD_GroupBox = nullptr;
    grafon::CanvasWidget* SPAD_GRAPH_BOX = nullptr;
    QTableWidget* SPAD_ValueListEditor = nullptr;
    QScrollBar* SBSPAD = nullptr;
    grafon::CanvasWidget* GRAPH_BOX = nullptr;
    QTableWidget* ValueListEditor = nullptr;
    QTableWidget* CalibrArray = nullptr;
    QScrollBar* SCROLL_GRAPH_BOX = nullptr;
    QStatusBar* SBRT = nullptr;
    QTimer* TIMER_REDRAW_GRAPH_BOX = nullptr;

    // The plot (GRAPH_BOX) and the decay panel (SPAD_GRAPH_BOX).
    SurveyPanel& Plot() { return plot_; }
    const SurveyPanel& Plot() const { return plot_; }
    SurveyPanel& Decay() { return decay_; }
    const SurveyPanel& Decay() const { return decay_; }

    // The plans: the plot's, the decay panel's, and the calibration tables'
    // (ВЕРОН; their curves live in the tree under that name, drawn nowhere).
    const std::string& PlotPlanName() const { return plot_.PlanName(); }
    void SetPlotPlanName(std::string name) { plot_.SetPlanName(std::move(name)); }
    const std::string& DecayPlanName() const { return decay_.PlanName(); }
    void SetDecayPlanName(std::string name) { decay_.SetPlanName(std::move(name)); }
    const std::string& KolibrPlanName() const { return kolibrPlanName_; }
    void SetKolibrPlanName(std::string name) { kolibrPlanName_ = std::move(name); }

    // The family the preset built the window for.
    SurveyFamily Family() const { return family_; }
    void SetFamily(SurveyFamily family) { family_ = family; }
    // The model of the instrument the window shows: the file's for a survey
    // read from a file, the instrument's for a live one. Its own exports and
    // files are made for this model, whatever instrument was found since.
    const std::string& SurveyModel() const { return surveyModel_; }
    void SetSurveyModel(std::string model) { surveyModel_ = std::move(model); }
    // The survey's start, in minutes since 1970.
    long double SurveyStartMinutes() const { return surveyStartMinutes_; }
    void SetSurveyStartMinutes(long double minutes) { surveyStartMinutes_ = minutes; }
    // The number of the instrument the window shows.
    uint16_t WindowDeviceNumber() const { return windowDeviceNumber_; }
    void SetWindowDeviceNumber(uint16_t number) { windowDeviceNumber_ = number; }
    // The coil row the decay panel draws (its curves' element).
    int32_t ShownDecayRow() const { return shownDecayRow_; }
    void SetShownDecayRow(int32_t row) {
        shownDecayRow_ = row;
        decay_.SetElement(static_cast<unsigned long>(std::max(row, 0)));
    }
    // The zoom modes of the buttons "SCALEINDEX" and "SCALEVALUE", which
    // both panels follow.
    uint8_t IndexZoomMode() const { return plot_.IndexZoomMode(); }
    uint8_t ValueZoomMode() const { return plot_.ValueZoomMode(); }
    // The key held in the window (a pointer tool), 0 for none.
    int16_t ToolKey() const { return toolKey_; }
    void SetToolKey(int16_t key) { toolKey_ = key; }
    int16_t& ToolKeySlot() { return toolKey_; }
    // The area and borehole of the database the window's file was read
    // from, proposed when the window is saved; empty for a live survey.
    const std::string& SourceArea() const { return sourceArea_; }
    const std::string& SourceBorehole() const { return sourceBorehole_; }
    void SetSourcePlace(std::string area, std::string borehole) {
        sourceArea_ = std::move(area);
        sourceBorehole_ = std::move(borehole);
    }

    // The live samples the window's series took, and how many of the first
    // of them a save or export has written: a save that wrote a file counts
    // every sample it read, and none that came after it.
    uint64_t SamplesTaken() const { return samplesTaken_; }
    void CountSamples(uint64_t n) { samplesTaken_ += n; }
    uint64_t UnsavedSamples() const { return samplesTaken_ - samplesSaved_; }
    void MarkSavedThrough(uint64_t taken) {
        samplesSaved_ = std::clamp(taken, samplesSaved_, samplesTaken_);
    }

    // The names of the curves the latest save that wrote files put in none
    // of them, for the question on closing; empty once a save held all.
    const std::vector<std::string>& CurvesInNoFile() const { return curvesInNoFile_; }
    void SetCurvesInNoFile(std::vector<std::string> names) { curvesInNoFile_ = std::move(names); }

    // The series of the plans that live samples go to, found at the first
    // sample, oldest first; each reads as null once its series is deleted.
    std::optional<std::vector<ObjRef>>& LiveSeries() { return liveSeries_; }

    // Redraws the plot (and the decay panel of a ВЕРОН window) at once.
    virtual void Paint() = 0;
    // The poll thread's session, null before the live survey starts it.
    virtual SurveyPollSession* PollSession() const = 0;
    // The window itself: what the helpers hide, close and open dialogs over.
    virtual QWidget* Widget() = 0;

  private:
    SurveyPanel plot_;
    SurveyPanel decay_;
    std::string kolibrPlanName_;
    SurveyFamily family_ = SurveyFamily::Lof3S;
    std::string surveyModel_;
    long double surveyStartMinutes_ = 0;
    uint16_t windowDeviceNumber_ = 0;
    int32_t shownDecayRow_ = 1;
    int16_t toolKey_ = 0;
    std::string sourceArea_, sourceBorehole_;
    std::optional<std::vector<ObjRef>> liveSeries_;
    uint64_t samplesTaken_ = 0;
    uint64_t samplesSaved_ = 0;
    std::vector<std::string> curvesInNoFile_;
};
