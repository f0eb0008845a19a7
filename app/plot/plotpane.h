#pragma once
// One plot panel of a window: a paint box showing one plan (a drawing surface
// of the library and the series whose names carry the plan name), and all
// the state a window keeps for it between events: the plan's name and paint
// mode, the box at the last layout, the pointer, the press and the last move
// point, the scroll position (in scroll-bar units or in index units) and what
// was drawn of it, the index range the scroll spans, the zoom modes, whether
// it was painted, and the objects picked, under the pointer and being moved.
//
// The pane builds its own paint state and paints; the window decides when.
// A window may own several panes (the survey window's plot and decay panel),
// each with its own box, surface and plan; a pointer tool held in the window
// (a key) is the window's, not the pane's.

#include <QEvent>
#include <cstdint>
#include <string>
#include <vector>

#include "grafon/planshet.h"
#include "plot/objref.h"
#include "plot/paintplan.h"

class DATA;
class OBJ;
class PLANSHETWINDOWS98HND;
class QObject;
class QScrollBar;
namespace grafon {
class CanvasWidget;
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

// The index of a series under a window point: its surface converts the point
// into the axis frame and the series that x into its index units. 0 for a
// series without a surface.
float IndexUnderPoint(DATA* series, int x, int y);

// The draw type of a curve's pen (float curve or multi-channel series); null
// when its pen has no draw block.
int32_t* TypeDrawOf(DATA* curve);

// Objects of the plan under the point in query (device points), grouped by
// kind in the order 1, 5, 2, 4, 3 and in creation order within a kind; the
// first entry is the object the caller acts on. Nothing when not enabled.
std::vector<PickEntry> PickPlanObject(const std::string& planName, bool enabled,
                                      const HitQuery& query);

// What stays the same for the whole life of a pane: how its paints find
// their objects, scroll and keep the picture.
struct PlotPaneOptions {
    // Objects by suffix ('&' and the plan name; the surface: the name itself)
    // rather than by substring.
    bool ownBySuffix = false;
    // The series are the multi-channel series drawn on the plan's surface,
    // whatever their names.
    bool seriesBySurface = false;
    IndexRangeRule indexRange = IndexRangeRule::Fresh;
    // The scroll position is in index units (ScrollIndex) rather than in
    // scroll-bar units over the index range (ScrollPos).
    bool scrollByIndex = false;
    int32_t page = 100;  // scroll units per page
    int eraseOrigin = 0;
    unsigned long drawnFrom = 1;
    int snapshots = 1;
    bool snapshotOnRelayout = false;
    bool restoreUnderPointer = true;
};

// What a window does with its paint box's mouse, at points of the box.
class BoxMouseHandler {
  public:
    virtual void BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) = 0;
    virtual void BoxMouseMove(Qt::KeyboardModifiers mods, int x, int y) = 0;
    virtual void BoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) = 0;

  protected:
    ~BoxMouseHandler() = default;
};

class PlotPane {
  public:
    explicit PlotPane(PlotPaneOptions options = {}) : options_(options) {}

    const PlotPaneOptions& Options() const { return options_; }

    // The paint box (and its scroll bar) the pane paints into; either may be
    // null until the window's form is set up.
    void Attach(grafon::CanvasWidget* box, QScrollBar* scroll = nullptr) {
        box_ = box;
        scroll_ = scroll;
    }
    grafon::CanvasWidget* Box() const { return box_; }
    QScrollBar* ScrollBar() const { return scroll_; }
    // The pane's surface, for a window that made it itself (null for one
    // that finds it by the plan name).
    PLANSHETWINDOWS98HND* Surface() const { return surface_; }
    void SetSurface(PLANSHETWINDOWS98HND* surface) { surface_ = surface; }

    const std::string& PlanName() const { return planName_; }
    void SetPlanName(std::string name) { planName_ = std::move(name); }
    // The paint mode (PlanMode): what the next paint does.
    uint8_t Mode() const { return mode_; }
    void SetMode(uint8_t mode) { mode_ = mode; }
    // The mode itself, for the plot commands that set it.
    uint8_t* ModeSlot() { return &mode_; }
    // The box (top, left, bottom, right) at the last layout.
    const int32_t* LastBox() const { return lastBox_; }
    // The box's place in the form (top, height, width, left) at the last full
    // paint; true when it differs from geometry, which it then becomes.
    bool TakeGeometry(const int32_t geometry[4]);

    POSITIONPOINT Pointer() const { return pointer_; }
    void SetPointer(POSITIONPOINT p) { pointer_ = p; }
    POSITIONPOINT Press() const { return press_; }
    void SetPress(POSITIONPOINT p) { press_ = p; }
    POSITIONPOINT MoveLast() const { return moveLast_; }
    void SetMoveLast(POSITIONPOINT p) { moveLast_ = p; }

    // The scroll in scroll-bar units: asked for, drawn, and its range.
    int32_t ScrollPos() const { return scrollPos_; }
    void SetScrollPos(int32_t pos) { scrollPos_ = pos; }
    int32_t ScrollDrawn() const { return scrollDrawn_; }
    void SetScrollDrawn(int32_t pos) { scrollDrawn_ = pos; }
    int32_t ScrollMin() const { return scrollMin_; }
    int32_t ScrollMax() const { return scrollMax_; }
    void SetScrollRange(int32_t min, int32_t max) {
        scrollMin_ = min;
        scrollMax_ = max;
    }
    // The scroll in index units (the abscissa begin): asked for and drawn.
    float ScrollIndex() const { return scrollIndex_; }
    void SetScrollIndex(float x) { scrollIndex_ = x; }
    float ScrollIndexDrawn() const { return scrollIndexDrawn_; }
    void SetScrollIndexDrawn(float x) { scrollIndexDrawn_ = x; }

    // The index range the scroll spans.
    float IndexMin() const { return indexMin_; }
    float IndexMax() const { return indexMax_; }
    void SetIndexRange(float min, float max) {
        indexMin_ = min;
        indexMax_ = max;
    }
    void SetIndexMin(float min) { indexMin_ = min; }
    void SetIndexMax(float max) { indexMax_ = max; }

    // The zoom modes of the pointer: a click zooms values or the index.
    uint8_t ValueZoomMode() const { return valueZoom_; }
    void SetValueZoomMode(uint8_t on) { valueZoom_ = on; }
    uint8_t IndexZoomMode() const { return indexZoom_; }
    void SetIndexZoomMode(uint8_t on) { indexZoom_ = on; }
    // Whether a rubber band has zoomed the view.
    uint8_t Zoomed() const { return zoomed_; }
    void SetZoomed(uint8_t zoomed) { zoomed_ = zoomed; }

    // Set by the first paint; the pointer is ignored before it.
    uint8_t Painted() const { return painted_; }
    void SetPainted(uint8_t painted) { painted_ = painted; }

    // The object the last press picked (and its kind), the series under the
    // pointer and the series being moved; each reads as null once its object
    // is gone.
    const ObjRef& Picked() const { return picked_; }
    uint8_t PickedKind() const { return pickedKind_; }
    void SetPicked(OBJ* object, uint8_t kind = 0) {
        picked_ = object;
        pickedKind_ = kind;
    }
    const ObjRef& Hover() const { return hover_; }
    void SetHover(OBJ* series) { hover_ = series; }
    const ObjRef& Moved() const { return moved_; }
    void SetMoved(OBJ* series) { moved_ = series; }
    // Forgets every object (before the window deletes them).
    void DropObjects();

    // The element every curve's Draw gets (the row a multi-channel series shows).
    unsigned long Element() const { return element_; }
    void SetElement(unsigned long element) { element_ = element; }

    // The paint state of the pane's next paint, wired to its members.
    PlanPaintState PaintState();
    // Paints the plan into the box at the box's own size; Painted := 1.
    void Paint();
    // The same into another canvas and box (top, left, bottom, right).
    void Paint(grafon::WindowCanvas* canvas, const int32_t box[4]);
    // From now on a change of the shown plot's size keeps the value range
    // each curve shows: a window fitted before it shows shows its whole
    // curves at whatever size the desktop gives it, and no resize later
    // cuts a curve or leaves it smaller after the window is sized back. A
    // scale set later (a fit, a zoom, a typed bound) is kept as set at the
    // size it was set at. With index, the index range across the plot is
    // kept the same way, for a plot that shows a whole set along its
    // abscissa (the channels of a sample) at any width.
    void KeepFittedRanges(bool index = false);
    // Lays the plan out at the box's own size and draws nothing (LayOutPlan);
    // the next paint lays out again and draws.
    void LayOut();

    // The objects of the plan under a point of the box.
    std::vector<PickEntry> Pick(POSITIONPOINT p) const;
    // The first series (a float curve or multi-channel series) of the plan
    // under a point, null when none.
    OBJ* SeriesUnder(POSITIONPOINT p) const;

    // A press, move or release of the mouse on the box (watched, the object
    // a window's event filter saw it on) handed to handler; true when the
    // event was one of them, and the filter then keeps it from the box.
    bool RouteMouse(const QObject* watched, QEvent* event, BoxMouseHandler& handler) const;

  private:
    PlotPaneOptions options_;
    grafon::CanvasWidget* box_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    PLANSHETWINDOWS98HND* surface_ = nullptr;
    std::string planName_;
    uint8_t mode_ = kPlanRelayout;
    int32_t lastBox_[4] = {};
    int32_t geometry_[4] = {};
    POSITIONPOINT pointer_{}, press_{}, moveLast_{};
    int32_t scrollPos_ = 0, scrollDrawn_ = 0;
    int32_t scrollMin_ = 0, scrollMax_ = 32000;
    float scrollIndex_ = 0, scrollIndexDrawn_ = 0;
    float indexMin_ = 0, indexMax_ = 0;
    uint8_t valueZoom_ = 0, indexZoom_ = 0, zoomed_ = 0;
    uint8_t painted_ = 0;
    ObjRef picked_, hover_, moved_;
    uint8_t pickedKind_ = 0;
    unsigned long element_ = 0;
    std::vector<FittedLength> fitted_;
};
