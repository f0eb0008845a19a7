#pragma once
// "Опрос прибора в реальном времени": the window in which an instrument is
// watched live and in which a read-out or a saved survey is shown. The window
// draws nothing itself: its plot (and the decay panel) are drawing surfaces of
// the library and series whose names carry the plan name; the window keeps the
// plan names and its pointer and paint state. A handler changes that state or
// runs a plot command and then calls Paint() at once, which redraws through
// the surfaces into the paint boxes' canvases before the handler returns.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/instruments.h"
#include "base/surveyfamily.h"
#include "grafon/canvaswidget.h"
#include "grafon/planshet.h"
#include "survey/objref.h"

class OBJ;
class SurveyPollSession;

namespace Ui {
class TREALTIME_SURVEY_TOOL;
}


// One element of what PickPlanObject returns.
struct PickEntry {
    uint8_t kind = 0;  // 1 curve, 5 multi-channel series, 2 and 4 their legends, 3 the surface
    uint8_t part = 0;  // the part of a legend that was hit
    OBJ* object = nullptr;
};

// Pick kinds.
enum PickKind : uint8_t {
    kPickCurve = 1,
    kPickLegend = 2,
    kPickSurface = 3,
    kPickDimLegend = 4,
    kPickDimSeries = 5,
};

// Objects of the plan under the point in query (device points), grouped by
// kind in the order 1, 5, 2, 4, 3 and in creation order within a kind; the
// first entry is the object the caller acts on. Nothing when not enabled.
std::vector<PickEntry> PickPlanObject(const std::string& planName, bool enabled,
                                      const HitQuery& query);

class TREALTIME_SURVEY_TOOL : public QDialog {
    Q_OBJECT
  public:
    explicit TREALTIME_SURVEY_TOOL(QWidget* owner = nullptr);
    ~TREALTIME_SURVEY_TOOL() override;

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

    // Plan names and paint state.
    std::string PlotPlanName;
    uint8_t PlotPlanMode = 1;
    std::string DecayPlanName;
    uint8_t DecayPlanMode = 1;
    std::string KolibrPlanName;
    int32_t PlotBoxRect[4] = {};  // top, left, bottom, right
    int32_t PlotScrollPos = 0;
    int32_t PlotScrollDrawn = 0;
    int32_t DecayBoxRect[4] = {};
    int32_t DecayScrollPos = 0;
    int32_t DecayScrollDrawn = 0;
    int32_t PlotScrollMin = 0, PlotScrollMax = 32000;
    POSITIONPOINT PointerPoint, PressPoint, MoveLastPoint;
    int32_t DecayScrollMin = 0, DecayScrollMax = 32000;
    POSITIONPOINT DecayPointerPoint, DecayPressPoint, DecayMoveLastPoint;
    long double SurveyStartMinutes = 0;
    uint8_t ValueZoomMode = 0;
    uint8_t IndexZoomMode = 0;
    uint8_t PlotPainted = 0;
    uint8_t DecayPainted = 0;
    int32_t KolibrCurveCount = 0;
    // Objects under the pointer outlive no deletion: each reads as null once
    // its object is gone.
    ObjRef PickedObject;
    ObjRef HoverSeries;
    ObjRef MovedSeries;
    ObjRef DecayPickedObject;
    ObjRef DecayHoverSeries;
    ObjRef DecayMovedSeries;
    // The series of the plans that live samples go to, found at the first
    // sample, oldest first; each reads as null once its series is deleted.
    std::optional<std::vector<ObjRef>> LiveSeries;
    int16_t ToolKey = 0;
    float PlotXMin = 3.4e38f, PlotXMax = -3.4e38f;
    float DecayXMin = 0.0f, DecayXMax = float(kVeronCoilChannels);
    uint16_t WindowDeviceNumber = 0;
    int32_t ShownDecayRow = 1;
    uint8_t PickedKind = 0;

    // The family the preset built the window for, and the coil channel its
    // column view shows (0 to 26).
    SurveyFamily Family() const { return family_; }
    void SetFamily(SurveyFamily family) { family_ = family; }
    int SurveyChannel() const { return surveyChannel_; }
    // Clamped to the channels of one coil row.
    void SetSurveyChannel(int channel);

    // Redraws the plot (and the decay panel of a ВЕРОН window) at once.
    void Paint();
    void FormPaint();

    // Writes the survey as the save check boxes choose.
    void SAVEDATAClick();
    void ManualClick();
    void SCALEINDEXClick();
    void SCALEVALUEClick();
    void SCROLL_GRAPH_BOXScroll(int scrollPos);
    void SCROLL_GRAPH_BOXChange();

    // Keys: every key pressed or released anywhere in the window comes here
    // first, as its virtual-key code (plotkeys.h). A held letter selects a
    // pointer tool on the plot.
    void FormKeyDown(int16_t key);
    void FormKeyUp(int16_t key);

    // The plot's pointer. Points are in the paint box's own coordinates,
    // which are those of its surface.
    void GRAPH_BOXMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void GRAPH_BOXMouseMove(Qt::MouseButtons buttons, int x, int y);
    void GRAPH_BOXMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // Drops the highlight of the curve under the pointer (its pen's width
    // back as it was).
    void DropHover();

    // "Г": loads a depth table through the record dialog; "ПГ": re-indexes
    // the plot's curves from time to depth inside the marked interval.
    void AddDepthActionClick();
    void LinkDepthActionClick();

    // The decay panel. Points are in the panel's own coordinates, which are
    // those of its surface.
    void SPAD_GRAPH_BOXMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void SPAD_GRAPH_BOXMouseMove(Qt::MouseButtons buttons, int x, int y);
    void SPAD_GRAPH_BOXMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void SPAD_ValueListEditorClick();
    void SBSPADScroll(int scrollPos);
    // Lists the coil row at the plot's cursor (the newest row while "Авто"
    // is checked) in the decay panel's list.
    void ShowCoilDecayAtCursor();
    // The column view "ЛМ" of the plot plan, when the window has one.
    OBJ* CoilColumnView() const;

    // Live survey: starts the poll thread of the window's family.
    void StartSurveyPolling();
    // The poll thread's session, null before StartSurveyPolling.
    SurveyPollSession* PollSession() const { return pollSession_; }
    void TIMER_REDRAW_GRAPH_BOXTimer();
    // Stops the poll thread (joined before anything is deleted) and deletes
    // the window's library objects. Runs whenever the window closes.
    void FormClose();
    // "Подготовка к работе в автономном режиме".
    void PREPARE_TOOLClick();

  protected:
    // The form's own paint event runs FormPaint, as every handler does after
    // a change; the paint boxes then only copy their canvases.
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    // Hooks the plot's pointer, the key preview and the depth buttons up.
    void ConnectPlotPointer();
    // The mouse events of the plot's paint box; true when handled.
    bool PlotPointerEvent(QEvent* event);
    // The values under the pointer into the value list.
    void PointerReadOut();
    // The curve under the pointer drawn one pixel wider.
    void HighlightAtPointer();
    // The curve under the decay panel's pointer, and the move of it while
    // 'M' and the left button are held.
    void DecayMoveCurve(Qt::MouseButtons buttons);
    SurveyPollSession* pollSession_ = nullptr;
    // The first series of the decay plan and its abscissa under a point.
    OBJ* FirstDecaySeries() const;
    std::unique_ptr<Ui::TREALTIME_SURVEY_TOOL> ui_;
    // The key preview: gone before the dialog's own destruction, during
    // which Qt still sends the window events.
    std::unique_ptr<QObject> keyPreview_;
    SurveyFamily family_ = SurveyFamily::Lof3S;
    int surveyChannel_ = 0;
};

// The most recently created survey window.
extern TREALTIME_SURVEY_TOOL* REALTIME_SURVEY_TOOL;

// Channels of one coil row.
inline constexpr int kCoilChannels = kVeronCoilChannels;
