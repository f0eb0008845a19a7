#pragma once
// The live plot of the live-test windows: a drawing surface of the library
// on a paint box, one float series of raw codes per channel against time in
// minutes (tick / 60), their pens and axis legends, a repaint that follows
// the newest point (autoscroll) or the scroll bar, and the mouse actions on
// the plot: legend colours, bounds and scales, draw types, value and time
// zoom, vertical drag of a series, highlight and the value hint.
//
// Every window names its surface and lists its series; the plot owns the
// objects it made and deletes them with itself. Everything here runs on the
// user-interface thread: poll threads hand their readings to that thread,
// which appends them.

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grafon/planshet.h"
#include "plot/plotpane.h"

class DATAFLOAT;
class PLANSHETWINDOWS98HND;
class QAbstractButton;
class QCheckBox;
class QScrollBar;
class QMouseEvent;
namespace grafon {
class CanvasWidget;
}

struct LivePlotSeriesSpec {
    std::string name;  // the series is "<name>&<plan>"
    int32_t colour = 0;
    float begO = 0;
    std::string titleA;
    std::string titleO;
    int32_t typeDraw = 3;
    uint32_t capacity = 5120;   // bytes reserved at first; 0 the library's default
    int32_t titleOHeight = 21;  // of the value title's font, before the screen divisor
    std::string indexType = "время";
    int32_t penWidth = 2;
    // The layouts of the axis legends: the abscissa's labels (TYPEDRAWA; 1
    // elapsed time, 0 plain numbers) and the value strip (TYPEDRAWO; 1 the
    // title beside a bracket with the range values).
    int32_t legendDrawTypeA = 1;
    int32_t legendDrawTypeO = 1;
    // The series holds counts, which are never negative: its first value
    // scale is fitted to the first points that come, from zero to twice the
    // largest of them, so that it holds the curve and its pages (a point
    // past the top moves the scale by whole spans) never reach below zero.
    // begO and the pen's scale stand until then, and the user's own setting
    // of the scale before then is kept.
    bool countsFromZero = false;
};

struct LivePlotSpec {
    std::string plan;
    std::vector<LivePlotSeriesSpec> series;
    // A right click on a legend's bracket raises the draw type by one; above
    // 4 it becomes this.
    int32_t drawTypeWrap = 3;
    int32_t drawTypeMax = 4;
    // The bound prompts' start text, and whether the hint shows the value
    // alone ("%f|") rather than with its time.
    const char* boundFormat = "%.2f";
    bool hintValueOnly = false;
    float startTimeScale = 0.04f;  // minutes per point at the start
    // A click in the time-scale mode multiplies the time scale by these
    // (left button, right button).
    float indexZoomIn = 1.5f;
    float indexZoomOut = 2.0f / 3.0f;
    // A typed lower bound moves the curve and keeps its scale (rather than
    // keeping the upper end where it was); the bound prompts start from the
    // pen's origin and scale rather than from the legend's values.
    bool boundsFromPen = false;
    // A right click on the bracket switches the draw types 1 and 7 (and
    // leaves any other), rather than raising it up to drawTypeMax.
    bool drawTypeToggle = false;
};

// The gauge window's plot "RTPTEST": T, P, LM, TP and TIME (ГОЗ only T and
// TIME, LM only for ДОНК-5, ДОНК-3 and ДОНК-5.2).
LivePlotSpec GaugePlotSpec(const std::string& model);

class LivePlot : public QObject {
    Q_OBJECT
  public:
    static constexpr float kStartTimeScale = 0.04f;  // minutes per point
    static constexpr int kScrollMax = 32767;

    // Makes the surface and the series. The buttons and the check box may be
    // null; when given, the plot handles their clicks.
    LivePlot(LivePlotSpec spec, grafon::CanvasWidget* box, QScrollBar* scroll,
             QAbstractButton* scaleO, QAbstractButton* scaleA, QCheckBox* autoScroll);
    ~LivePlot() override;

    const LivePlotSpec& Spec() const { return spec_; }
    // The series of a channel name ("T"), or null when the plot has none.
    DATAFLOAT* Series(const std::string& name) const;
    PLANSHETWINDOWS98HND* Surface() const { return pane_.Surface(); }
    // The plot's pane: its surface, plan, paint state, index range and scroll.
    const PlotPane& Pane() const { return pane_; }
    // Adds the point (minutes, code) to the channel's series, if it has one.
    void Append(const std::string& name, float minutes, float code);

    // Repaints the plot (skipped while a paint runs).
    void Paint();
    // The next paint lays the surface out again.
    void RequestRelayout() { fullRedraw_ = true; }

    float TimeScale() const { return timeScale_; }
    bool ValueMode() const { return pane_.ValueZoomMode() != 0; }
    bool TimeMode() const { return pane_.IndexZoomMode() != 0; }
    // The visible time range of the last paint, in minutes.
    double VisibleStart() const;
    double VisibleSpan() const;
    // The hint shown while the left button is held over a series (empty when none).
    const std::string& Hint() const { return hint_; }
    DATAFLOAT* Highlighted() const { return highlighted_; }

    void SCALEOClick();
    void SCALEAClick();
    void AUTOCRLClick();
    void ScrollBar1Scroll(int position);

    // The value and time text of the hint at a point in minutes.
    static std::string HintText(float value, double minutes);

    // The first series or legend (zones 1 to 3) of the plot under a point of
    // the paint box, oldest first.
    struct Hit {
        DATAFLOAT* series = nullptr;  // a series, or the legend's series
        bool legend = false;
        uint8_t zone = 0;
    };
    Hit HitAt(int x, int y) const;
    bool OnSurface(int x, int y) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The mouse on the paint box; a plot with its own mouse rules replaces
    // them and builds on the pieces below.
    virtual void MouseDown(QMouseEvent* e);
    virtual void MouseMove(QMouseEvent* e);
    virtual void MouseUp(QMouseEvent* e);
    // A click on a legend zone (colour, bounds, draw type, fit, scale);
    // false when the click does nothing there.
    bool LegendClick(const Hit& hit, Qt::MouseButton button);
    // Starts the vertical drag of a series; the move makes it follow.
    void StartDrag(DATAFLOAT* s, int x, int y);
    bool FollowDrag(QMouseEvent* e);
    // Doubles the pen width of the series under the pointer and halves
    // that of the one highlighted before (null: none highlighted).
    void Highlight(DATAFLOAT* over);
    void Changed();
    // The user has set the value scale of a series: no first fit changes it.
    void ScaleSetByUser(DATAFLOAT* s);

    PlotPane& MutablePane() { return pane_; }
    // Puts the surface back at its origin and scrolls it by offset (index
    // units from the smallest index) at the next paint, with the scroll bar
    // to match: for a change of the abscissa scale, which makes the scroll
    // the surface accumulated in points stand for another span.
    void RestartScroll(float offset);
    void SetTimeScale(float scale) { timeScale_ = scale; }
    float ScrollOffset() const { return scrollOffset_; }
    void SetScrollOffset(float offset) { scrollOffset_ = offset; }
    DATAFLOAT* Dragged() const { return dragged_; }
    void EndDrag() { dragged_ = nullptr; }
    const std::vector<DATAFLOAT*>& AllSeries() const { return series_; }

  private:
    // Fits the first value scale of the due series that hold points.
    void FitFirstScales();

    LivePlotSpec spec_;
    // The paint box, its scroll bar and surface; the scroll in index units
    // is the surface's scroll in minutes, as painting moves it; the index
    // range is the time range of the series; the zoom modes are those of
    // the value ("SCALEO") and time ("SCALEA") buttons; the press is where
    // a vertical drag began.
    PlotPane pane_;
    QAbstractButton* scaleO_;
    QAbstractButton* scaleA_;
    QCheckBox* autoScrollBox_;
    std::vector<DATAFLOAT*> series_;  // in the order of the plot's series table
    // The series whose first value scale is still to be fitted.
    std::vector<DATAFLOAT*> firstScaleDue_;

    float timeScale_ = kStartTimeScale;
    bool autoScroll_ = false;
    float scrollOffset_ = 0;  // minutes from the smallest time index
    float drawnOffset_ = 0;
    bool painting_ = false;
    bool fullRedraw_ = true;

    DATAFLOAT* dragged_ = nullptr;
    float dragOrigin_ = 0;
    DATAFLOAT* highlighted_ = nullptr;
    std::string hint_;
};
