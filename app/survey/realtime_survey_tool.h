#pragma once
// "Опрос прибора в реальном времени": the window in which an instrument is
// watched live and in which a read-out or a saved survey is shown. The window
// draws nothing itself: its plot (and the decay panel) are drawing surfaces of
// the library and series whose names carry the plan name; each of the two
// panels (surveypanel.h) keeps its plan name and its pointer and paint state.
// A handler changes that state or runs a plot command and then calls Paint()
// at once, which redraws through the surfaces into the paint boxes' canvases
// before the handler returns.

#include <QDialog>
#include <memory>

#include "survey/surveywindowparts.h"

class OBJ;
class SurveyPollSession;

namespace Ui {
class TREALTIME_SURVEY_TOOL;
}

class TREALTIME_SURVEY_TOOL : public QDialog, public SurveyWindowParts {
    Q_OBJECT
  public:
    explicit TREALTIME_SURVEY_TOOL(QWidget* owner = nullptr);
    ~TREALTIME_SURVEY_TOOL() override;

    // The coil channel the plot's column view shows (0 to 26).
    int SurveyChannel() const { return surveyChannel_; }
    // Clamped to the channels of one coil row.
    void SetSurveyChannel(int channel);

    // Redraws the plot (and the decay panel of a ВЕРОН window) at once.
    void Paint() override;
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
    SurveyPollSession* PollSession() const override { return pollSession_; }
    QWidget* Widget() override { return this; }
    void TIMER_REDRAW_GRAPH_BOXTimer();
    // Stops the poll thread (joined before anything is deleted) and deletes
    // the window's library objects. Runs whenever the window closes.
    void FormClose();
    // "Подготовка к работе в автономном режиме".
    void PREPARE_TOOLClick();

  protected:
    // The form's own paint event runs FormPaint, as every handler does after
    // a change, when it reaches a paint box; the paint boxes then only copy
    // their canvases.
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    // The plot's least height, by whether the decay panel is shown.
    void FitPlotLeastHeight();
    // Hooks the plot's pointer, the key preview and the depth buttons up.
    void ConnectPlotPointer();
    // The mouse events of the plot's paint box; true when handled.
    bool PlotPointerEvent(QEvent* event);
    // The values under the pointer into the value list.
    void PointerReadOut();
    // A right click on the empty plot: an interval label on the time (or
    // depth) series; on the empty decay panel: the channel under it.
    void PlotSurfaceRightClick();
    void DecaySurfaceRightClick();
    SurveyPollSession* pollSession_ = nullptr;
    // The first series of the decay plan and its abscissa under a point.
    OBJ* FirstDecaySeries() const;
    std::unique_ptr<Ui::TREALTIME_SURVEY_TOOL> ui_;
    // The key preview: gone before the dialog's own destruction, during
    // which Qt still sends the window events.
    std::unique_ptr<QObject> keyPreview_;
    int surveyChannel_ = 0;
};

// The most recently created survey window; null once it is gone. Nothing in
// the program reads it (each window keeps its own state); it names that
// window for whoever looks from outside, as the tests do.
extern TREALTIME_SURVEY_TOOL* REALTIME_SURVEY_TOOL;
