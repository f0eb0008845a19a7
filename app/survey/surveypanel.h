#pragma once
// A panel of the survey window (the plot, or the decay panel of a ВЕРОН
// window): a plot pane whose pointer acts through the plot commands. What
// both panels do alike with the pointer is written here once: the index zoom
// by click, the pick of a press, interval labels and value zooms on a curve,
// the legend clicks, the rubber-band zooms and stretches of a release, and
// moving a curve with the tool 'M'. A handler that changed something asks the
// window to repaint (both panels paint together).

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "plot/plotpane.h"
#include "survey/plancommand.h"

class QWidget;

// Where the two panels differ.
struct SurveyPanelRules {
    // The kind of the first picked entry that takes interval labels and
    // value zooms, and whether the drawn curve that gets them may be of
    // either series kind (else of that kind only).
    uint8_t curveKind = kPickCurve;
    bool eitherSeriesKind = true;
    // Legends of float curves are clicked as well as those of multi-channel
    // series.
    bool floatLegends = true;
    // A move shows the cross-hair whatever the paint mode was (else only an
    // idle plan takes the cross-hair or a band).
    bool crossAlways = false;
};

class SurveyPanel : public PlotPane {
  public:
    SurveyPanel(SurveyPanelRules rules, PlotPaneOptions options)
        : PlotPane(options), rules_(rules) {}

    // The window's repaint of both panels, the parent of the dialogs a click
    // opens, and what a right click on the empty surface does.
    void SetRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }
    void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }
    void SetSurfaceRightClick(std::function<void()> act) { surfaceRightClick_ = std::move(act); }

    // A plot command on the panel's plan.
    void Command(PlotCommand command, OBJ* object = nullptr, void* param = nullptr,
                 const float* xWindow = nullptr);

    // A press at (x, y): nothing before the first paint; in the index zoom
    // mode a click zooms the index. Otherwise the press picks and acts on
    // what it picked; true then (the window may act further on the pick).
    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // A move: false before the first paint. Otherwise the pointer and the
    // paint mode of the tool held.
    bool MouseMove(Qt::MouseButtons buttons, int16_t toolKey, int x, int y);
    // While dragging (the left button with 'M' held), moves the curve taken
    // for the drag (the one under the pointer when it began) with the
    // pointer; false when there is none.
    bool DragCurve(bool dragging);
    // A release: a Shift release on a picked series stretches it; else the
    // tool held zooms to the band or ends a move (toolKey then 0).
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int16_t& toolKey, int x,
                 int y);

    // The curve under the pointer drawn one pixel wider (Hover), the one
    // before back as it was.
    void HighlightAtPointer();
    // Drops the highlight of the curve under the pointer.
    void DropHover();

  private:
    void Repaint() {
        if (repaint_) repaint_();
    }
    void Run(PlotCommand command, OBJ* object, void* param = nullptr) {
        Command(command, object, param);
        Repaint();
    }
    void LegendClick(const PickEntry& first, bool left, bool right, bool ctrl);

    SurveyPanelRules rules_;
    std::function<void()> repaint_;
    std::function<void()> surfaceRightClick_;
    QWidget* dialogParent_ = nullptr;
};
