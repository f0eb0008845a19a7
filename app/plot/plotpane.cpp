/*
 * Connects a window's plot panel to the object tree: it gathers the pane's members into a paint
 * state, hands that to the plan painter, and finds which object lies under a point. The painter
 * writes through pointers in that state, so the mode, the drawn scroll and the index range come
 * back into the pane without a copy step. Picking walks the live tree afresh on each call and
 * keeps nothing. Painting, laying out from the pane and mouse routing need an attached box;
 * without one they do nothing.
 */
#include "plot/plotpane.h"

#include <QMouseEvent>
#include <cstring>

#include "base/recordnames.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/obj.h"
#include "plot/mouseforward.h"

namespace {

bool IsClass(OBJ* o, const char* name) {
    return std::strcmp(o->TypeObj(), name) == 0;
}

// A curve is picked only when it is drawn as a curve (draw type 3 or more).
bool CurveHit(OBJ* o, const char* cls, const std::string& plan, HitQuery& q) {
    if (!IsClass(o, cls) || !Contains(o->Name(), plan)) return false;
    if (o->FindObj(cls, &q) != o) return false;
    // The pen's block holds the draw type, so a curve whose pen has none can't be picked even when
    // the point hits it.
    const int32_t* typeDraw = TypeDrawOf(static_cast<DATA*>(o));
    return typeDraw && *typeDraw >= 3;
}

// A legend is matched to the plan through its series' surface, not its own name, so one whose
// series has no surface is never hit. Zone 0xFF counts as a miss.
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

HitQuery PointQuery(POSITIONPOINT p) {
    HitQuery q;
    q.kind = 1;
    q.x = p.x;
    q.y = p.y;
    return q;
}

}  // namespace

int32_t* TypeDrawOf(DATA* curve) {
    if (!curve) return nullptr;
    if (IsClass(curve, DATAFLOATDIM::kClassName)) {
        DrawBlockFltDim* b = DrawBlockDimOf(curve->PencilCurrent());
        return b ? &b->TYPEDRAW : nullptr;
    }
    DrawBlockFlt* b = DrawBlockOf(curve->PencilCurrent());
    return b ? &b->TYPEDRAW : nullptr;
}

float IndexUnderPoint(DATA* series, int x, int y) {
    if (!series) return 0.0f;
    PLANSHET* s = series->PlanshetCurrent();
    if (!s) return 0.0f;
    return series->Point2PhysA(s->ConvertRel2AO(x, y).x, s, 0);
}

std::vector<PickEntry> PickPlanObject(const std::string& planName, bool enabled,
                                      const HitQuery& query) {
    std::vector<PickEntry> out;
    OBJ* root = GetHeadObj();
    if (!enabled || !root) return out;
    // FindObj takes a pointer to a mutable query, so the tests work on a copy; the zone it holds
    // after a hit becomes the entry's part.
    HitQuery q = query;
    // The kind loop is the outer one, so a curve precedes the surface beneath it whatever their
    // places in the tree.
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

// All four values are compared before any is stored; a second call with the same geometry returns
// false.
bool PlotPane::TakeGeometry(const int32_t geometry[4]) {
    bool moved = false;
    for (int i = 0; i < 4; ++i) moved |= geometry[i] != geometry_[i];
    if (moved)
        for (int i = 0; i < 4; ++i) geometry_[i] = geometry[i];
    return moved;
}

void PlotPane::DropObjects() {
    picked_.reset();
    hover_.reset();
    moved_.reset();
}

// The pointers lead into this pane, so the state must not outlive it; the plain values are as they
// stood at this call.
PlanPaintState PlotPane::PaintState() {
    PlanPaintState st;
    st.lastBox = lastBox_;
    st.mode = &mode_;
    st.planName = planName_;
    st.scrollMin = scrollMin_;
    st.scrollMax = scrollMax_;
    st.scrollPos = &scrollPos_;
    st.scrollDrawn = &scrollDrawn_;
    st.pointer = pointer_;
    st.press = press_;
    st.indexMin = &indexMin_;
    st.indexMax = &indexMax_;
    st.element = element_;
    st.indexRange = options_.indexRange;
    st.page = options_.page;
    // PaintPlan scrolls by index whenever scrollIndex is set, so it stays null for a pane that
    // scrolls in bar units.
    if (options_.scrollByIndex) {
        st.scrollIndex = &scrollIndex_;
        st.scrollIndexDrawn = &scrollIndexDrawn_;
    }
    st.ownBySuffix = options_.ownBySuffix;
    st.seriesBySurface = options_.seriesBySurface;
    st.eraseOrigin = options_.eraseOrigin;
    st.drawnFrom = options_.drawnFrom;
    st.snapshots = options_.snapshots;
    st.snapshotOnRelayout = options_.snapshotOnRelayout;
    st.restoreUnderPointer = options_.restoreUnderPointer;
    return st;
}

void PlotPane::Paint() {
    if (!box_) return;
    const int32_t box[4] = {0, 0, box_->height(), box_->width()};
    Paint(box_->Canvas(), box);
}

void PlotPane::Paint(grafon::WindowCanvas* canvas, const int32_t box[4]) {
    PlanPaintState st = PaintState();
    // A hidden box paints without the fitted lengths, so they wait for the first visible relayout:
    // fitted at 200 points and shown at 400, the value scales are multiplied by 200 / 400 = 0.5.
    if (box_ && box_->isVisible()) st.fitted = &fitted_;
    PaintPlan(canvas, box, st);
    painted_ = 1;
}

void PlotPane::KeepFittedRanges(bool index) {
    fitted_ = FittedLengths(PaintState(), index);
}

void PlotPane::LayOut() {
    if (!box_) return;
    const int32_t box[4] = {0, 0, box_->height(), box_->width()};
    // The state is local, but its mode pointer reaches mode_, so the relayout mode set by
    // LayOutPlan survives for the next paint.
    PlanPaintState st = PaintState();
    LayOutPlan(box_->Canvas(), box, st);
}

std::vector<PickEntry> PlotPane::Pick(POSITIONPOINT p) const {
    return PickPlanObject(planName_, true, PointQuery(p));
}

OBJ* PlotPane::SeriesUnder(POSITIONPOINT p) const {
    // The substring matches DATAFLOATDIM as well; float curves come first in the list and win.
    for (const PickEntry& e : Pick(p))
        if (std::strstr(e.object->TypeObj(), "DATAFLOAT")) return e.object;
    return nullptr;
}

bool PlotPane::RouteMouse(const QObject* watched, QEvent* event, BoxMouseHandler& handler) const {
    if (!box_ || watched != box_) return false;
    return ForwardMouse(
        event,
        [&](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            handler.BoxMouseDown(b, s, x, y);
        },
        // A move hands on the keys held, not the buttons.
        [&](Qt::MouseButtons, int x, int y) {
            // ForwardMouse calls this only for a move, which makes the cast valid.
            handler.BoxMouseMove(static_cast<QMouseEvent*>(event)->modifiers(), x, y);
        },
        [&](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            handler.BoxMouseUp(b, s, x, y);
        });
}
