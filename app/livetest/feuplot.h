#pragma once
// The plot of the photomultiplier's counting characteristic: the live plot
// on the plan "PLANFEU" with one series "FEU", the mean count against the
// photomultiplier voltage in volts (the live plot's abscissa scale is volts
// per point here). Its mouse differs from the live plot's: a left drag
// draws a rubber band (to the right: zoom into it; to the left: show the
// whole characteristic), the scale modes zoom by 1.25 and 0.8, a cross-hair
// follows the pointer, the status read-out gives the voltage and count
// under it, and a right click hands the voltage under the pointer to the
// working-voltage edit. There are no Ctrl drags: the plan has no time or
// depth series to shift a curve against.

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "livetest/liveplot.h"

LivePlotSpec FeuPlotSpec();

class FeuPlot : public LivePlot {
    Q_OBJECT
  public:
    FeuPlot(grafon::CanvasWidget* box, QScrollBar* scroll, QAbstractButton* scaleO,
            QAbstractButton* scaleA);

    DATAFLOAT* Feu() const { return Series("FEU"); }
    // (voltage, mean count) in voltage order.
    std::vector<std::pair<float, float>> Points() const;

    // Empties the series and shows u1..u2 over the plot's width less 5
    // points.
    void StartSweep(float u1, float u2);
    // Adds a point and keeps the series in voltage order.
    void AddPoint(float volts, float count);
    // Fits both axes to the data (and ends a zoom): counts over the height
    // and voltages over the width, each less 5 points. A flat range keeps a
    // usable scale: 0.1 counts per point, or the abscissa scale as it was.
    // Without paint the plot is laid out again at its next paint.
    void FitToData(bool paint = true);

    // The abscissa at that many volts per point, from the smallest voltage.
    void SetVoltageScale(float voltsPerPoint);

    // The voltage under the pointer when it last was within the data.
    uint16_t CursorVoltage() const { return cursorVoltage_; }
    bool Zoomed() const { return Pane().Zoomed() != 0; }
    bool BandStarted() const { return band_; }

  signals:
    // The status bar's text: the read-out, or empty for the window's caption.
    void StatusText(const QString& text);
    // A right click outside the scale modes: the voltage under the pointer.
    void VoltagePicked(int volts);

  protected:
    void MouseDown(QMouseEvent* e) override;
    void MouseMove(QMouseEvent* e) override;
    void MouseUp(QMouseEvent* e) override;

  private:
    // The read-out at a point of the box; keeps the cursor voltage.
    void ReadOutAt(int x, int y);
    void DrawCross(int x, int y);
    void ZoomInto(POSITIONPOINT from, POSITIONPOINT to);
    // The series holding a point or more.
    std::vector<DATAFLOAT*> Plotted() const;

    bool band_ = false;
    POSITIONPOINT bandStart_{};
    uint16_t cursorVoltage_ = 0;
    float lastMoveOffset_ = 0;
};
