/*
 * Turns presses, moves and releases of the pointer over a plot into plot commands on the panel's
 * plan. A press stores its point and the object it picked; moves store the pointer and choose the
 * paint mode; the release joins the stored press point with its own to build a zoom or a stretch.
 * A drag instead moves the curve step by step, starting with the curve that HighlightAtPointer
 * left as the hover. Clicks go through Run, which repaints, while dragging and highlighting leave
 * the repaint to the caller.
 */
#include "survey/surveypanel.h"

#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <optional>

#include "base/numberdialog.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"

namespace {

constexpr int16_t kKeyA = 'A', kKeyI = 'I', kKeyZ = 'Z', kKeyM = 'M';

bool IsClass(OBJ* o, const char* name) {
    return o && std::strcmp(o->TypeObj(), name) == 0;
}

float Abscissa(OBJ* series, const POSITIONPOINT& p) {
    return IndexUnderPoint(static_cast<DATA*>(series), p.x, p.y);
}

// A series without a draw type counts as not drawn. Otherwise bit 0x8000 alone decides: 0x0003 is
// drawn, 0x8003 is not.
bool Drawn(OBJ* o) {
    const int32_t* typeDraw = TypeDrawOf(static_cast<DATA*>(o));
    return typeDraw && (*typeDraw & 0x8000) == 0;
}

// The float curves of a plan, newest first, as the library lists them.
std::vector<OBJ*> PlanFloatCurves(const std::string& plan) {
    OBJ* root = GetHeadObj();
    if (!root || plan.empty()) return {};
    return root->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2);
}

// The interval label of a right click on a curve: the curve's own colour.
LabelBundle IntervalLabel(DATA* curve, float position) {
    LabelBundle b;
    b.name = "LABEL";
    b.colour = curve->PencilCurrent() ? curve->PencilCurrent()->COLOR : 0;
    b.width = 2;
    b.style = 1;
    b.position = position;
    b.drawType = 3;
    return b;
}

// The first position of the last interval label of a series, after sorting
// its label list.
std::optional<float> LastLabelPosition(DATA* d) {
    LINK* link = d->LinkCurrent();
    if (!link) return std::nullopt;
    link->Sorting(nullptr);
    // A list with a single entry gives no position, just like an empty one, so the caller goes on
    // to the next curve.
    if (link->NumbElements() < 2) return std::nullopt;
    OBJ** entry = link->GetLabel(link->NumbElements() - 1);
    if (!entry || !IsClass(*entry, LABELINTERV::kClassName)) return std::nullopt;
    return static_cast<LABELINTERV*>(*entry)->First;
}

// Widening has no limit, while narrowing stops at width 1. The highlight adds 1 and later takes 1
// back, so a pen of width 3 goes to 4 and returns to 3.
void GrowWidth(OBJ* series, int by) {
    PENCIL* pen = static_cast<DATA*>(series)->PencilCurrent();
    if (!pen) return;
    if (by > 0)
        pen->WIDTH += by;
    else if (pen->WIDTH > 1)
        pen->WIDTH += by;
}

}  // namespace

// Unlike Run this does not repaint, which lets a caller settle its own state first, as the index
// zoom in MouseUp does.
void SurveyPanel::Command(PlotCommand command, OBJ* object, void* param, const float* xWindow) {
    PlanCommand(command, PlanName(), ModeSlot(), object, param, xWindow);
}

bool SurveyPanel::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (!Painted()) return false;
    SetPress({x, y});
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    const bool hasShift = shift & Qt::ShiftModifier, ctrl = shift & Qt::ControlModifier;
    if (IndexZoomMode() && (left || right)) {
        // With the painted flag cleared, presses and moves are ignored until the panel counts as
        // painted again.
        SetPainted(0);
        Run(left ? PlotCommand::IndexScalesHalve : PlotCommand::IndexScalesDouble, nullptr);
        return false;
    }
    const std::vector<PickEntry> picks = Pick(Press());
    if (picks.empty()) {
        SetPicked(nullptr);
        return true;
    }
    // The first entry alone decides what was clicked; the release and the colour dialog read it
    // back through Picked.
    SetPicked(picks.front().object, picks.front().kind);
    const uint8_t kind = picks.front().kind;
    const bool legend = kind == kPickDimLegend || (rules_.floatLegends && kind == kPickLegend);
    if (right && kind == kPickSurface && !ValueZoomMode()) {
        if (surfaceRightClick_) surfaceRightClick_();
    } else if (kind == rules_.curveKind && !hasShift && (right || (left && ValueZoomMode()))) {
        // The first pick only says that a curve was clicked. The curve acted on is the first drawn
        // one in the list, so a hidden curve lying before it does not take the click.
        OBJ* curve = nullptr;
        for (const PickEntry& e : picks) {
            const bool series =
                e.kind == rules_.curveKind ||
                (rules_.eitherSeriesKind && (e.kind == kPickCurve || e.kind == kPickDimSeries));
            if (series && Drawn(e.object)) {
                curve = e.object;
                break;
            }
        }
        // Without the value zoom mode only a right click gets this far, since the test above lets
        // a left click through in that mode alone.
        if (curve && !ValueZoomMode()) {
            auto* d = static_cast<DATA*>(curve);
            LabelBundle b = IntervalLabel(d, Abscissa(d, Press()));
            Run(PlotCommand::ToggleLabel, curve, &b);
        } else if (curve) {
            Run(right ? PlotCommand::ValueScaleDouble : PlotCommand::ValueScaleHalve, curve);
        }
    } else if (legend) {
        LegendClick(picks.front(), left, right, ctrl);
    }
    return true;
}

// Parts 2 and 3 act on the value axis and scale, part 1 on the curve's visibility and colour.
// Combinations not listed do nothing; a right click on part 2 moves the axis down with or without
// Ctrl.
void SurveyPanel::LegendClick(const PickEntry& first, bool left, bool right, bool ctrl) {
    const uint8_t part = first.part;
    OBJ* legend = first.object;
    if (part == 3 && !ctrl && (left || right)) {
        Run(left ? PlotCommand::ValueScaleHalve : PlotCommand::ValueScaleDouble, legend);
    } else if (part == 2 && left && !ctrl) {
        Run(PlotCommand::ValueAxisUp, legend);
    } else if (part == 2 && right) {
        Run(PlotCommand::ValueAxisDown, legend);
    } else if ((part == 2 || part == 3) && left && ctrl) {
        // The optional is tested, not the number, so a bound of 0 is passed on, while a dialog
        // that gives no number runs no command.
        if (std::optional<float> bound =
                AskNumber(dialogParent_, part == 2 ? "Левая граница" : "Правая граница"))
            Run(part == 2 ? PlotCommand::ValueAxisLow : PlotCommand::ValueAxisHigh, legend,
                &*bound);
    } else if (part == 3 && right && ctrl) {
        Run(PlotCommand::FitCurveValues, legend);
    } else if (part == 1 && right && !ctrl) {
        Run(PlotCommand::ToggleHidden, legend);
    } else if (part == 1 && left && !ctrl) {
        auto* owner = static_cast<DATA*>(nullptr);
        // Only a float curve's legend leads to its curve here; for other legends the dialog starts
        // from colour 0.
        if (IsClass(legend, LEGENDFLT::kClassName)) owner = static_cast<LEGENDFLT*>(legend)->Curve;
        const uint32_t initial =
            owner && owner->PencilCurrent() ? owner->PencilCurrent()->COLOR : 0;
        if (std::optional<uint32_t> colour = Io().pickColor(dialogParent_, initial)) {
            int32_t c = static_cast<int32_t>(*colour);
            // The legend may have gone while the dialog was open.
            if (Picked().get() == legend) Run(PlotCommand::CurveColour, legend, &c);
        }
    }
}

bool SurveyPanel::MouseMove(Qt::MouseButtons buttons, int16_t toolKey, int x, int y) {
    if (!Painted()) return false;
    SetPointer({x, y});
    const bool leftHeld = buttons & Qt::LeftButton;
    // Each move starts again from the cross-hair, and a held tool then replaces it below. Without
    // this rule a band, once chosen, stays until the mode is idle again.
    if (rules_.crossAlways) SetMode(kPlanCross);
    if (rules_.crossAlways || Mode() == kPlanIdle) {
        if (leftHeld && toolKey == kKeyA) SetMode(kPlanValueBand);
        if (leftHeld && toolKey == kKeyI) SetMode(kPlanIndexBand);
        if (leftHeld && toolKey == kKeyZ) SetMode(kPlanRectangle);
        if (!rules_.crossAlways && toolKey == 0) SetMode(kPlanCross);
    }
    return true;
}

bool SurveyPanel::DragCurve(bool dragging) {
    if (!dragging || !(Hover() || Moved())) return false;
    // The curve is taken once, so crossing another curve does not switch the drag. The first step
    // runs from the press point and later ones from the last pointer: press at 100, moves to 104
    // and 110 give steps of 4 and 6.
    if (!Moved()) {
        SetMoved(Hover().get());
        SetMoveLast(Press());
    }
    PointQuad quad{MoveLast().x, MoveLast().y, Pointer().x, Pointer().y};
    Command(PlotCommand::MoveCurve, Moved().get(), &quad);
    SetMoveLast(Pointer());
    return true;
}

void SurveyPanel::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int16_t& toolKey,
                          int x, int y) {
    const POSITIONPOINT release{x, y};
    OBJ* picked = Picked().get();
    // The object is dropped but its kind stays readable after the release.
    SetPicked(nullptr, PickedKind());
    if (picked && std::strstr(picked->TypeObj(), "DATA") && (shift & Qt::ShiftModifier)) {
        auto* series = static_cast<DATA*>(picked);
        StretchRecord r;
        const float* minIndex = series->MinIndex();
        r.a = minIndex ? *minIndex : 0.0f;
        // The stretch starts from the last interval label of the first depth or time curve that
        // has one; curves without such a label are passed over, and if none has it the series' own
        // first index stays.
        for (OBJ* o : PlanFloatCurves(PlanName())) {
            if (!Contains(o->Name(), "Глубина") && !Contains(o->Name(), "Время")) continue;
            if (std::optional<float> last = LastLabelPosition(static_cast<DATA*>(o))) {
                r.a = *last;
                break;
            }
        }
        r.kind = button == Qt::LeftButton ? 1 : 2;
        // The cast drops the fraction: 1234.9 becomes 1234.
        r.b = static_cast<int32_t>(Abscissa(series, Press()));
        r.c = static_cast<int32_t>(Abscissa(series, release));
        Run(PlotCommand::StretchIndices, series, &r);
        return;
    }
    if (toolKey == kKeyA) {
        PointQuad quad{Press().x, Press().y, x, y};
        Run(PlotCommand::ZoomValues, nullptr, &quad);
        toolKey = 0;
    } else if (toolKey == kKeyI || toolKey == kKeyZ) {
        ZoomRecord z;
        z.x1 = Press().x, z.y1 = Press().y, z.x2 = x, z.y2 = y;
        z.scrollMax = ScrollMax();
        z.scrollMin = ScrollMin();
        z.indexMax = IndexMax();
        z.indexMin = IndexMin();
        Command(toolKey == kKeyI ? PlotCommand::ZoomIndex : PlotCommand::ZoomIndexAndValues,
                nullptr, &z);
        // The command scrolled the surfaces itself: the position it returns
        // is where the picture stands now, so the paint scrolls no further.
        const int pos = std::clamp(z.outScroll, ScrollMin(), ScrollMax());
        SetScrollPos(pos);
        SetScrollDrawn(pos);
        if (QScrollBar* bar = ScrollBar()) bar->setValue(pos);
        Repaint();
        toolKey = 0;
    } else if (toolKey == kKeyM && button == Qt::LeftButton && Moved()) {
        // The key is cleared only when a curve was taken. Forgetting that curve lets the next drag
        // take the one then under the pointer.
        toolKey = 0;
        SetMoved(nullptr);
    }
}

void SurveyPanel::HighlightAtPointer() {
    OBJ* under = SeriesUnder(Pointer());
    OBJ* hover = Hover().get();
    if (under) {
        // The width was already raised for this curve; going on would widen it with every move.
        if (hover == under) return;
        if (hover) GrowWidth(hover, -1);
        GrowWidth(under, 1);
        SetHover(under);
        SetMode(kPlanRelayout);
    } else if (hover) {
        DropHover();
    } else {
        SetHover(nullptr);
    }
}

void SurveyPanel::DropHover() {
    // Takes back the pixel that HighlightAtPointer added; with no hovered curve neither width nor
    // mode changes.
    if (OBJ* hover = Hover().get()) {
        GrowWidth(hover, -1);
        SetMode(kPlanRelayout);
    }
    SetHover(nullptr);
}
