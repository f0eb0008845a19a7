/*
 * Turns mouse presses, moves and releases over a curve viewer into zooms, marks, drags and the
 * read-out line. A press looks for a curve or legend under the pointer and leaves its findings in
 * the view's Edit and Pane state: the dragged curve, the kind of drag, whether a band is armed and
 * where it began. Moves draw temporary lines over a picture kept in slot 0, which is put back
 * before the next lines are drawn. The release reads that state, clears it and carries out the
 * band zoom or the Ctrl drag, so the handlers rely on the order press, moves, release. Slot 1
 * keeps the picture without the highlighted curve while there is one.
 */
#include "viewers/viewermouse.h"

#include <QScrollBar>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/numberdialog.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/intervalmarks.h"
#include "viewers/curvetext.h"
#include "viewers/curveview.h"

namespace {

constexpr unsigned long kSrcCopy = 0x00CC0020;
constexpr int kCopyPen = 13;
constexpr int kWhite = 0xFFFFFF;
constexpr unsigned char kRestore = 0, kSave = 1;
constexpr float kZeroScale = 0.1f;
// The factors undo each other, 1.25 * 0.8 = 1, so a left click and a right click bring a scale
// back, save for rounding.
constexpr float kZoomIn = 1.25f, kZoomOut = 0.8f;
constexpr int32_t kHidden = 1;  // the draw type of a curve not drawn

bool IsClass(OBJ* o, const char* name) {
    return o && std::strcmp(o->TypeObj(), name) == 0;
}

// A curve without a draw block counts as type 0 and so fails the >= 3 tests of the hit test and
// the value drag.
int32_t TypeDraw(DATAFLOAT& c) {
    const DrawBlockFlt* b = c.Block();
    return b ? b->TYPEDRAW : 0;
}

// The format must take exactly one double; the result is cut at 63 characters.
std::string Printf(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// What a press found under the pointer: a pickable curve, or a legend part.
struct Hit {
    DATAFLOAT* curve = nullptr;
    DATAFLOAT* legendCurve = nullptr;  // the curve of the legend hit
    uint8_t part = LEGENDFLT::kNone;
};

// Walks the object list from the head and stops at the first hit, so where things overlap the
// earlier object wins. Only curves of this viewer count, and an empty Hit means the press fell on
// free space.
Hit HitTest(const CurveView& viewer, POSITIONPOINT p, bool legends) {
    Hit hit;
    OBJ* root = GetHeadObj();
    if (!root) return hit;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) break;
        // Each object gets a new query, because FindObj leaves the legend part it hit in zone and
        // an old value must not carry over.
        HitQuery q;
        q.kind = 1;
        q.x = p.x;
        q.y = p.y;
        if (IsClass(o, DATAFLOAT::kClassName) && viewer.Owns(o)) {
            auto* c = static_cast<DATAFLOAT*>(o);
            // An answer other than o itself is not a hit on o. Curves with a draw type below 3
            // cannot be picked.
            if (o->FindObj(DATAFLOAT::kClassName, &q) == o && TypeDraw(*c) >= 3) {
                hit.curve = c;
                return hit;
            }
        } else if (legends && IsClass(o, LEGENDFLT::kClassName)) {
            DATAFLOAT* c = static_cast<LEGENDFLT*>(o)->Curve;
            // A legend without a curve, with a curve of another viewer or with a curve that has no
            // surface is passed over.
            if (!c || !viewer.Owns(c) || !c->PlanshetCurrent()) continue;
            if (o->FindObj(LEGENDFLT::kClassName, &q) == o && q.zone != LEGENDFLT::kNone) {
                hit.legendCurve = c;
                hit.part = q.zone;
                return hit;
            }
        }
    }
    return hit;
}

PLANSHETWINDOWS98HND* Surface(CurveView& v) {
    return v.ViewPlanshet();
}

// Keeps the window's picture in a numbered slot, or puts the slot's picture back on the window,
// depending on save. Does nothing when the view has no surface.
void Slot(CurveView& v, unsigned char save, unsigned short slot) {
    if (PLANSHETWINDOWS98HND* s = Surface(v)) s->CopyPath(kSrcCopy, save, slot);
}

// Slot from put back on the window and saved again as slot to.
void RestoreInto(CurveView& v, unsigned short from, unsigned short to) {
    if (PLANSHETWINDOWS98HND* s = Surface(v)) s->RestoreInto(from, to);
}

POSITIONPOINT AxisPoint(PLANSHET& s, POSITIONPOINT p) {
    return s.ConvertRel2AO(p.x, p.y);
}

// The temporary red pen of the cross-hair, the drag line and the band.
void DrawLines(PLANSHET& s, POSITIONPOINT* points, int count, int style) {
    // The pen lives for this call alone; the lines it draws go away when slot 0 is put back.
    PENCIL pen("PenOS&DATAVIS", &s);
    pen.COLOR = 0x0000FF;
    pen.STYLE = style;
    pen.WIDTH = 1;
    s.LinePoint(points, count, &pen, kCopyPen);
}

// Used for origins as well as scales: field refers to the value inside the curve's draw block, so
// it must be written before the redraw reads it.
void Scale(CurveView& v, float& field, float value) {
    field = value;
    v.RedrawWithErase();
}

// ------------------------------------------------------------ legends

void LegendLeft(CurveView& v, DATAFLOAT& c, uint8_t part) {
    DrawBlockFlt* b = c.Block();
    PLANSHET* s = c.PlanshetCurrent();
    if (!b || !s) return;
    if (part == LEGENDFLT::kBracket) {
        PENCIL* pen = c.PencilCurrent();
        if (!pen) return;
        if (std::optional<uint32_t> colour = Io().pickColor(v.Widget(), uint32_t(pen->COLOR))) {
            const int32_t chosen = int32_t(*colour);
            // The pen and the legend parameter are set together, so that the curve and its legend
            // show one colour.
            pen->COLOR = chosen;
            DataFloatLegParam(&c, "COLORO", &chosen);
            v.FullRedraw();
        }
    } else if (part == LEGENDFLT::kLowerValue) {
        if (std::optional<float> low =
                AskNumber(v.Widget(), "Левая граница", Printf("%f", b->BEGGRENO)))
            Scale(v, b->BEGGRENO, *low);
    } else if (part == LEGENDFLT::kUpperValue) {
        // The value span of the axis per unit of scale. Length 20 and resolution 5 give 100; with
        // origin 10 and scale 0.5 the right border reads 60, and typing 110 makes the scale (110 -
        // 10) / 100 = 1.
        const float perAxis = float(s->LengthOrdinat()) * s->ResolutionO();
        const std::optional<float> high = AskNumber(
            v.Widget(), "Правая граница", Printf("%f", perAxis * b->SCALEO + b->BEGGRENO));
        if (!high) return;
        // An equal border would make the scale 0, and a perAxis of 0 would be a division by zero,
        // so both are turned down. A border below the left one passes and gives a negative scale.
        if (*high == b->BEGGRENO || perAxis == 0) {
            ShowWarning(v.Widget(), "Правая граница равна левой: масштаб не изменён");
            return;
        }
        Scale(v, b->SCALEO, (*high - b->BEGGRENO) / perAxis);
    }
}

// A right click on a legend acts without a dialog on the bracket, which hides or shows the curve,
// and on the lower value, which fits the curve's values to the axis. On the upper value it asks
// for the scale itself, where the left click asks for the border.
void LegendRight(CurveView& v, DATAFLOAT& c, uint8_t part) {
    DrawBlockFlt* b = c.Block();
    PLANSHET* s = c.PlanshetCurrent();
    if (!b || !s) return;
    if (part == LEGENDFLT::kBracket) {
        // Only 1 and 7 change into each other; a curve with any other draw type keeps it.
        if (b->TYPEDRAW == 1)
            b->TYPEDRAW = 7;
        else if (b->TYPEDRAW == 7)
            b->TYPEDRAW = 1;
        v.FullRedraw();
    } else if (part == LEGENDFLT::kLowerValue) {
        if (c.NumbElements() < 2) return;
        // The origin is set first because the scale is measured from it: values from 10 to 60 on
        // an axis with perAxis 100 give 50 / 100 = 0.5.
        b->BEGGRENO = DATAFLOAT::ReadValue(c.MinValue());
        const float perAxis = float(s->LengthOrdinat()) * s->ResolutionO();
        b->SCALEO = perAxis ? (DATAFLOAT::ReadValue(c.MaxValue()) - b->BEGGRENO) / perAxis : 0;
        if (b->SCALEO == 0) b->SCALEO = kZeroScale;
        v.FullRedraw();
    } else if (part == LEGENDFLT::kUpperValue) {
        const std::optional<float> scale =
            AskNumber(v.Widget(), "Масштаб", Printf("%f", b->SCALEO));
        if (!scale) return;
        if (*scale == 0) {
            ShowWarning(v.Widget(), "Масштаб 0 не подходит: масштаб не изменён");
            return;
        }
        Scale(v, b->SCALEO, *scale);
    }
}

// ------------------------------------------------------------ zoom clicks

void ZoomOrdinate(CurveView& v, DATAFLOAT& c, float factor) {
    PLANSHET* s = c.PlanshetCurrent();
    DrawBlockFlt* b = c.Block();
    if (!s || !b) return;
    // BegPath and EndPath enclose the erasing and the redraw. A return added between them would
    // leave the pair open.
    s->BegPath(kSrcCopy);
    s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), kWhite);
    b->SCALEO *= factor;
    v.FullRedraw();
    s->EndPath(kSrcCopy);
}

// The scales and origins every series' draw block begins with, float curve
// and multi-channel series alike.
struct AxesBlock {
    // The order and types of these fields must match the start of the draw blocks they are laid
    // over, since AxesOf reaches those blocks by a cast.
    float SCALEO;
    float SCALEA;
    float BEGGRENO;
    float BEGGRENA;
    int32_t TYPEDRAW;
};

// Null when the series has no pen, the pen has no block, or the block is shorter than AxesBlock.
// The size test keeps the cast from reaching beyond the block, so callers must check the result.
AxesBlock* AxesOf(DATA& s) {
    PENCIL* pen = s.PencilCurrent();
    if (!pen || !pen->Block() || pen->BlockSize() < sizeof(AxesBlock)) return nullptr;
    return static_cast<AxesBlock*>(pen->Block());
}

// The multi-channel series of the view (names without "NULL"), when the
// viewer takes them along in its abscissa edits.
std::vector<DATAFLOATDIM*> RowSeries(const CurveView& v) {
    std::vector<DATAFLOATDIM*> out;
    if (!v.Options().edit.multiChannelSeries) return out;
    for (OBJ* o : v.OwnObjects())
        if (IsClass(o, DATAFLOATDIM::kClassName) && !Contains(o->Name(), "NULL"))
            out.push_back(static_cast<DATAFLOATDIM*>(o));
    return out;
}

void SetScrollBar(CurveView& v, double position) {
    QScrollBar* bar = v.ScrollBar();
    if (!bar) return;
    // Clamped as a double before the conversion, so a position far outside the range ends at one
    // end of the bar instead of overflowing the int.
    const int p = int(std::clamp(std::trunc(position), 0.0, double(kViewerScrollMax)));
    // The range comes before the value, because a scroll bar holds a new value within the range it
    // has at that moment.
    bar->setRange(0, kViewerScrollMax);
    bar->setValue(p);
}

// Multiplies the abscissa scale of each curve and taken-along series that holds points by the same
// factor, which keeps them aligned. On the way it gathers their common span lo to hi, which then
// places the scroll bar.
void ZoomAbscissa(CurveView& v, float factor) {
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (DATAFLOAT* c : ViewCurves(v, false)) {
        DrawBlockFlt* b = c->Block();
        if (c->NumbElements() <= 1 || !b) continue;
        b->SCALEA *= factor;
        lo = std::min(lo, *c->MinIndex());
        hi = std::max(hi, *c->MaxIndex());
    }
    for (DATAFLOATDIM* d : RowSeries(v)) {
        AxesBlock* b = AxesOf(*d);
        if (d->NumbElements() <= 1 || !b) continue;
        b->SCALEA *= factor;
        lo = std::min(lo, *d->MinIndex());
        hi = std::max(hi, *d->MaxIndex());
    }
    v.RedrawWithErase();
    // Without a span the scroll bar has nothing to say.
    if (!v.ViewPlanshet() || !(hi > lo)) return;
    const float s = v.ViewPlanshet()->BegAGren();
    // The bar shows the surface's first index as a share of the span: a begin of 250 with indices
    // from 0 to 1000 puts it at a quarter.
    SetScrollBar(v, double(s) * kViewerScrollMax / (double(hi) - lo));
    v.Pane().SetScrollIndex(s);
    v.Pane().SetScrollIndexDrawn(v.ScrollPosition());
}

// ------------------------------------------------------------ presses

void MarkAt(CurveView& v, DATAFLOAT* picked, POSITIONPOINT p) {
    // A mark's line crosses the whole plot: a click on it away from its
    // curve takes that mark away rather than putting one on the time curve.
    if (!picked)
        for (DATAFLOAT* c : ViewCurves(v, false))
            if (PLANSHET* s = c->PlanshetCurrent();
                s && TypeDraw(*c) != kHidden &&
                RemoveMarkNear(*c, *s, s->ConvertRel2AO(p.x, p.y).x))
                return;
    // A click on a curve marks that curve; a click on free space, with no mark near, goes to the
    // axis curve, and ToggleMark is told which case it is.
    DATAFLOAT* target = picked ? picked : AxisCurve(v);
    PLANSHET* s = target ? target->PlanshetCurrent() : nullptr;
    if (!s) return;
    const POSITIONPOINT ao = s->ConvertRel2AO(p.x, p.y);
    // markCounter is dereferenced here, so each viewer whose options allow marks must set it.
    ToggleMark(*target, *s, ao.x, picked == nullptr, *v.Options().edit.markCounter);
}

// Several steps may answer the same press, in the order written: a legend takes the press for
// itself, then come the band, the zooms, the Ctrl drag, the value drag and last the Shift and Alt
// actions.
void LeftDown(CurveView& v, Qt::KeyboardModifiers mods, POSITIONPOINT p) {
    const ViewerEditOptions& o = v.Options().edit;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier;
    const Hit hit = HitTest(v, p, true);
    if (hit.legendCurve) {
        LegendLeft(v, *hit.legendCurve, hit.part);
        // In viewers with shiftLeftAfterLegend the Shift action also runs after a legend was hit,
        // once the legend's own dialog is done.
        if (o.shiftLeftAfterLegend && shift && o.shiftLeftEmpty) o.shiftLeftEmpty(v, ctrl);
        return;
    }
    // In a zoom mode a click zooms, so no band is armed and the press point stays as it was.
    if (!v.OrdinateZoomMode() && !v.AbscissaZoomMode()) {
        v.Edit().BandArmed = 1;
        v.Pane().SetPress({p.x, p.y});
    }
    DATAFLOAT* c = hit.curve;
    if (c && v.OrdinateZoomMode()) ZoomOrdinate(v, *c, kZoomIn);
    if (v.AbscissaZoomMode()) ZoomAbscissa(v, kZoomIn);
    // Mode 1 moves or stretches the curve along its index, mode 2, set by the right button, shifts
    // its values. The curve may be null here; the release then has nothing to change.
    if (ctrl && o.marks) {
        v.Edit().DraggedCurve = c;
        v.Edit().DragMode = 1;
    }
    if (shift && c && (!ctrl || o.valueDragIgnoresCtrl) && TypeDraw(*c) >= 3) {
        v.Edit().ValueDragArmed = 1;
        v.Edit().DraggedCurve = c;
        // One redraw runs with draw type 2 and the block then gets 7, whatever type of 3 or more
        // it had. Block() is not null here, as TypeDraw gives 0 without one.
        if (o.hideDuringValueDrag) {
            c->Block()->TYPEDRAW = 2;
            v.FullRedraw();
            c->Block()->TYPEDRAW = 7;
        }
    }
    auto shiftEmpty = [&] {
        if (shift && !c && o.shiftLeftEmpty) o.shiftLeftEmpty(v, ctrl);
    };
    auto textRoundTrip = [&] {
        if (alt && o.altTextRoundTrip) CurveTextRoundTrip(v, c);
    };
    // With Shift and Alt held together both actions may run, and this option decides which comes
    // first.
    if (o.altBeforeShift) {
        textRoundTrip();
        shiftEmpty();
    } else {
        shiftEmpty();
        textRoundTrip();
    }
    // A press that opened a window loses its release to that window: no band
    // is left waiting for it.
    if ((shift && !c && o.shiftLeftEmpty) || (alt && o.altTextRoundTrip)) v.Edit().BandArmed = 0;
}

// Outside legends a right press zooms in the zoom modes, begins a value shift with Ctrl, or sets
// or removes a mark. In viewers without marks it ends after the zooms.
void RightDown(CurveView& v, Qt::KeyboardModifiers mods, POSITIONPOINT p) {
    const ViewerEditOptions& o = v.Options().edit;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    const Hit hit = HitTest(v, p, true);
    if (hit.legendCurve) {
        LegendRight(v, *hit.legendCurve, hit.part);
        return;
    }
    DATAFLOAT* c = hit.curve;
    if (c && v.OrdinateZoomMode()) ZoomOrdinate(v, *c, kZoomOut);
    if (v.AbscissaZoomMode()) ZoomAbscissa(v, kZoomOut);
    if (!o.marks) return;
    if (ctrl) {
        v.Edit().DraggedCurve = c;
        v.Edit().DragMode = 2;
        // The value shift is measured from this point, so it is kept even in a zoom mode, unlike
        // in the left press.
        v.Pane().SetPress({p.x, p.y});
        return;
    }
    // With Shift held a mark needs markWithShift; otherwise Shift on free space goes to the
    // viewer's own shiftRightEmpty.
    if (!v.OrdinateZoomMode() && !v.AbscissaZoomMode() && (!shift || o.markWithShift)) {
        MarkAt(v, c, p);
        v.FullRedraw();
        return;
    }
    if (shift && !c && o.shiftRightEmpty) o.shiftRightEmpty(v);
}

// ------------------------------------------------------------ moves

void Unhighlight(CurveView& v) {
    DATAFLOAT* h = v.Edit().HighlightedCurve;
    // Takes back the doubling done by Highlight, 1 to 2 and back to 1. The two must stay paired,
    // or the pen would change its width at each pass of the pointer.
    if (PENCIL* pen = h ? h->PencilCurrent() : nullptr) pen->WIDTH /= 2;
    // The picture from before the highlight returns to the window and becomes slot 0 again, so
    // later cross-hairs are drawn over it.
    RestoreInto(v, 1, 0);
    v.Edit().HighlightedCurve = nullptr;
}

// True when the window now shows what slot 0 holds.
bool Highlight(CurveView& v, POSITIONPOINT p) {
    DATAFLOAT* under = CurveUnder(v, p);
    DATAFLOAT* old = v.Edit().HighlightedCurve;
    // Nothing was put back on the window, so lines from the last move may still be on it, and the
    // false result makes CrossHair restore slot 0.
    if (under == old) return false;
    if (!under) {
        Unhighlight(v);
        return true;
    }
    // From one curve straight to another, slot 1 still holds the picture without a thick curve and
    // is put back. Coming from free space, slot 0 is that picture and is copied to slot 1 first.
    if (old) {
        if (PENCIL* pen = old->PencilCurrent()) pen->WIDTH /= 2;
        Slot(v, kRestore, 1);
    } else {
        RestoreInto(v, 0, 1);
    }
    v.Edit().HighlightedCurve = under;
    if (PENCIL* pen = under->PencilCurrent()) pen->WIDTH *= 2;
    // Only this curve is drawn again, over the restored picture. Saving the result as slot 0 lets
    // the cross-hair be removed without losing the highlight.
    under->Draw(0, 0);
    Slot(v, kSave, 0);
    return true;
}

// The surface takes the curve's frame: origins and scales with the
// surface's accumulated scroll.
void LoadFrame(DATAFLOAT& c, PLANSHET& s) {
    const DrawBlockFlt* b = c.Block();
    if (!b) return;
    // The scroll offset is turned into the curve's units by its own scale: offset 10, scale 0.5,
    // resolution 2 and origin 3 give 10 * 0.5 * 2 + 3 = 13.
    s.BegOGren(float(s.ScrollOffsetO() * double(b->SCALEO) * s.ResolutionO() + b->BEGGRENO));
    s.ScaleO(b->SCALEO);
    s.BegAGren(float(s.ScrollOffsetA() * double(b->SCALEA) * s.ResolutionA() + b->BEGGRENA));
    s.ScaleA(b->SCALEA);
}

// Each move shifts the curve's origin by the way the pointer went since the last one. The change
// goes into the draw block at once, so the release has only to end the drag.
void ValueDrag(CurveView& v, DATAFLOAT& c, POSITIONPOINT p) {
    PLANSHET* s = c.PlanshetCurrent();
    DrawBlockFlt* b = c.Block();
    if (!s || !b) return;
    s->BegPath(kSrcCopy);
    Slot(v, kRestore, 0);
    // Points turn into this curve's values only once the surface holds its frame. The frame is
    // loaded again below, after the origin has changed, so that Draw uses the new one.
    LoadFrame(c, *s);
    const float y0 = s->Point2PhysO(AxisPoint(*s, v.Pane().Press()).y);
    const float y1 = s->Point2PhysO(s->ConvertRel2AO(p.x, p.y).y);
    // Dragging from value 12 to value 15 lowers the origin by 3, so the place under the pointer
    // now reads 12 and the curve has followed it.
    b->BEGGRENO += y0 - y1;
    LoadFrame(c, *s);
    // The next move measures from here; without this the steps already made would be added again.
    v.Pane().SetPress({p.x, p.y});
    c.Draw(0, 0);
    s->EndPath(kSrcCopy);
    if (v.Options().edit.valueDragRedraws) v.FullRedraw();
}

// clean: the window shows slot 0's picture already.
void CrossHair(CurveView& v, POSITIONPOINT p, bool clean) {
    PLANSHETWINDOWS98HND* s = Surface(v);
    if (!s || !s->PointInRegion(p.x, p.y)) return;
    const POSITIONPOINT ao = s->ConvertRel2AO(p.x, p.y);
    if (ao.x < 0 || ao.y < 0) return;
    if (!clean) Slot(v, kRestore, 0);
    const int lengthA = s->LengthAbsciss(), lengthO = s->LengthOrdinat();
    POSITIONPOINT vertical[2] = {{ao.x, 1}, {ao.x, lengthO - 1}};
    POSITIONPOINT horizontal[2] = {{1, ao.y}, {lengthA - 1, ao.y}};
    DrawLines(*s, vertical, 2, 4);
    DrawLines(*s, horizontal, 2, 4);
    if (!v.Edit().BandArmed) return;
    const POSITIONPOINT from = AxisPoint(*s, v.Pane().Press());
    // Both corners are held inside the plot, so a press at -5 is drawn from 0. This touches the
    // drawing only: the release works with its own unclamped points.
    const int x1 = std::clamp(from.x, 0, lengthA), y1 = std::clamp(from.y, 0, lengthO);
    const int x2 = std::clamp(ao.x, 0, lengthA), y2 = std::clamp(ao.y, 0, lengthO);
    // The first corner is repeated at the end to close the frame.
    POSITIONPOINT band[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    DrawLines(*s, band, 5, 1);
}

// Draws the guide line of a Ctrl drag from the press to the pointer. Putting slot 0 back first
// takes away the line of the move before.
void DragLine(CurveView& v, POSITIONPOINT p) {
    PLANSHETWINDOWS98HND* s = Surface(v);
    if (!s) return;
    Slot(v, kRestore, 0);
    POSITIONPOINT line[2] = {AxisPoint(*s, v.Pane().Press()), s->ConvertRel2AO(p.x, p.y)};
    DrawLines(*s, line, 2, 4);
}

// Joins "name=value" of each curve under the pointer with one position text at the end. A viewer's
// own readOutText replaces all of this, and when no curve has a value the caption is shown, or
// nothing under the Defectoscope rule.
void ReadOut(CurveView& v, POSITIONPOINT p) {
    if (const auto& own = v.Options().edit.readOutText) {
        v.ShowReadOut(own(v, p));
        return;
    }
    const ReadOutRule rule = v.Options().edit.readOut;
    const bool defectoscope = rule == ReadOutRule::Defectoscope;
    std::string line, position;
    bool any = false;
    for (DATAFLOAT* c : ViewCurves(v, false)) {
        if (defectoscope && !c->PencilCurrent()) continue;
        const std::string& name = c->NameStr();
        const bool timeIndex = std::strcmp(c->TypeIndex(), "время") == 0;
        const bool depthIndex = std::strcmp(c->TypeIndex(), "глубина") == 0;
        if (depthIndex && Contains(name.c_str(), "Глубина")) continue;
        // Such a curve is left out under all rules but Converted, where it is left out only if its
        // index is time as well; over another index its value is shown.
        if (rule != ReadOutRule::Converted && Contains(name.c_str(), "Время")) continue;
        if (rule == ReadOutRule::Converted && timeIndex && Contains(name.c_str(), "Время"))
            continue;
        PLANSHET* s = c->PlanshetCurrent();
        const unsigned long n = c->NumbElements();
        if (!s || n < 2) continue;
        // The pointer is converted for each curve by itself, since each has its own origin and
        // scale.
        const float x = c->Point2PhysA(s->ConvertRel2AO(p.x, p.y).x, s, 0);
        const float value = c->Value(x, 1);
        if (c->IsNullFloat(value)) continue;
        if (rule == ReadOutRule::DeviceData && !(x >= *c->MinIndex() && x <= *c->MaxIndex()))
            continue;
        const unsigned long e = c->GetIndex(x, 1);
        std::optional<double> step;
        // The step is the distance to the next element. It is missing at the last element and when
        // no element was found; Defectoscope then drops the curve, while the other rules show it
        // without a step.
        if (e >= 1 && e + 1 < n)
            step = std::fabs(double(c->GetIndex(e + 1, 1)) - double(c->GetIndex(e, 1)));
        else if (defectoscope)
            continue;
        if (timeIndex) {
            // The index counts minutes and the step is shown in seconds, so 0.5 becomes 30. The
            // position text is overwritten by each curve, so the last one with a time or depth
            // index sets it.
            if (step) *step *= 60;
            position = TimeReadOut(x, step ? &*step : nullptr, defectoscope);
        } else if (depthIndex) {
            position = DepthReadOut(x, step ? &*step : nullptr);
        }
        // "I1&x" is shown as "I1"; without '&' find gives npos and the whole name stays.
        const std::string shortName = name.substr(0, name.find('&'));
        // Values whose names match the rule's list are printed without decimals, the others with
        // three.
        bool code = rule == ReadOutRule::DeviceData &&
                    (Contains(name.c_str(), "АЦП") || Contains(name.c_str(), "ацп"));
        if (defectoscope)
            for (const char* whole : {"ADC", "АЦП", "ацп", "I1", "I2", "H1", "H2", "A1", "A2"})
                code |= Contains(shortName.c_str(), whole);
        line += shortName + "=" + Printf(code ? "%.0f " : "%.3f ", value);
        any = true;
    }
    v.ShowReadOut(any ? line + position : defectoscope ? std::string() : v.Caption());
}

// ------------------------------------------------------------ releases

std::string ShiftCaption(DATAFLOAT& c, bool stretch) {
    const bool time = Contains(c.TypeIndex(), "время");
    if (stretch) return time ? "Растяжение по времени, мин" : "Растяжение по глубине, м";
    return time ? "Сдвиг по времени, мин" : "Сдвиг по глубине, м";
}

// The Ctrl drag of DragMode, ending at the release; a and b are the axis
// points of the press and the release.
void CtrlDrag(CurveView& v, DATAFLOAT& c, POSITIONPOINT a, POSITIONPOINT b, bool shift) {
    PLANSHET* s = c.PlanshetCurrent();
    if (!s) return;
    const float xa = c.Point2PhysA(a.x, s, 0);
    float xb = c.Point2PhysA(b.x, s, 0);
    const float ya = c.Point2PhysO(a.y, s, 0), yb = c.Point2PhysO(b.y, s, 0);
    DATAFLOAT* axis = AxisCurve(v);
    const std::vector<LABELINTERV*> marks = axis ? SortedMarks(*axis) : std::vector<LABELINTERV*>{};
    const unsigned long n = c.NumbElements();
    const uint8_t mode = v.Edit().DragMode;
    // Cleared before any question is asked, so a cancelled or refused input also ends the drag.
    v.Edit().DragMode = 0;
    // With marks on the axis curve only the part from the last mark on is changed; without marks
    // the next branch moves the whole curve.
    if (mode == 1 && !marks.empty()) {
        const float last = marks.back()->First;
        const std::optional<float> typed = AskNumber(
            v.Widget(), ShiftCaption(c, v.Options().edit.stretchCaption), Printf("%f", xb - xa));
        if (!typed || n < 2) return;
        // The typed number replaces the dragged distance, which was only the proposal.
        xb = xa + *typed;
        // The elements from the one at the mark on; none when the curve
        // ends before the mark.
        unsigned long m = c.GetIndex(last, 1);
        // A mark before the first point takes in the whole curve.
        if (last < *c.MinIndex()) m = 1;
        if (last > *c.MaxIndex()) m = n;
        if (shift) {
            // The factor below divides by the distance from the mark to the press point, which is
            // 0 here.
            if (xa == last) {
                ShowWarning(v.Widget(), "Растяжение от самой метки невозможно: кривая не изменена");
                return;
            }
            // Mark at 100, press at 150, release at 200: k = 100 / 50 = 2, so an element at 120
            // goes to 140 while one at 100 stays.
            const double k = (double(xb) - last) / (double(xa) - last);
            for (unsigned long e = m; e < n; ++e)
                c.SetIndex(float((c.GetIndex(e, 1) - last) * k + last), e);
        } else {
            // Read before the loop, which overwrites this element. It is the border for a move
            // back: with 100 and a shift of -10 the elements at 105 and 110 would land on 95 and
            // 100 and are dropped, while 115 lands on 105 and stays.
            const float at = c.GetIndex(m, 1);
            unsigned long dropFrom = 0, dropTo = 0;
            for (unsigned long e = m; e < n; ++e) {
                const float moved = c.GetIndex(e, 1) + (xb - xa);
                if (moved > at) {
                    c.SetIndex(moved, e);
                } else {
                    if (!dropFrom) dropFrom = e;
                    dropTo = e;
                }
            }
            // Deleting waits until the loop is over, as it would change the element numbers the
            // loop runs on.
            if (dropFrom) c.DelData(dropFrom, dropTo);
        }
    } else if (mode == 1) {
        const std::optional<float> typed =
            AskNumber(v.Widget(), ShiftCaption(c, false), Printf("%f", xb - xa));
        if (!typed) return;
        // Elements are numbered from 1, so a curve with n of them reported is walked up to n - 1.
        for (unsigned long e = 1; e < n; ++e) c.SetIndex(c.GetIndex(e, 1) + *typed, e);
    } else if (mode == 2) {
        unsigned long first = 1, last = n;
        // Two or more marks limit the shift to the stretch between the last two; the element at
        // the closing mark is not shifted. An element number of 0 falls back to the matching end
        // of the curve.
        if (marks.size() >= 2) {
            first = c.GetIndex(marks[marks.size() - 2]->First, 1);
            if (first == 0) first = 1;
            last = c.GetIndex(marks.back()->First, 1);
            if (last == 0) last = n - 1;
        }
        const std::optional<float> typed =
            AskNumber(v.Widget(), "Сдвиг по значениям", Printf("%f", yb - ya));
        if (!typed) return;
        for (unsigned long e = first; e < last && e < n; ++e) {
            const float value = DATAFLOAT::ReadValue(c.GetData(e, 1)) + *typed;
            c.SetData(&value, e);
        }
    } else {
        return;
    }
    // New indices may no longer ascend, for instance after a stretch with a negative factor, so
    // the elements are put in order before the redraw.
    c.Sorting(nullptr);
    v.FullRedraw();
}

// Ends a band drag, with a the press and b the release in axis points. Drawn to the right, the
// framed part is made to fill the plot; drawn to the left, all curves are shown in full again.
void Band(CurveView& v, POSITIONPOINT a, POSITIONPOINT b) {
    const ViewerEditOptions& o = v.Options().edit;
    PLANSHETWINDOWS98HND* s = Surface(v);
    if (!s) return;
    const bool restore = a.x > b.x;
    // A flat band would give a scale of 0. Where flatBandZooms lets it through, kZeroScale steps
    // in below. A band drawn to the left needs no height, as its size is not used.
    if (!restore && !o.flatBandZooms && (a.x == b.x || a.y == b.y)) {
        ShowWarning(v.Widget(), "Рамка без ширины или высоты: масштаб не изменён");
        return;
    }
    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
    const std::vector<DATAFLOATDIM*> rows = RowSeries(v);
    // Stays FLT_MAX when neither a curve nor a series holds a point, and the tests below rely on
    // that.
    float lo = FLT_MAX;
    for (DATAFLOAT* c : curves)
        if (c->NumbElements() > 1) lo = std::min(lo, *c->MinIndex());
    for (DATAFLOATDIM* d : rows)
        if (d->NumbElements() > 1) lo = std::min(lo, *d->MinIndex());
    if (restore && lo == FLT_MAX) return;  // nothing to show in full
    const double lengthA = s->LengthAbsciss(), lengthO = s->LengthOrdinat();
    if (restore) {
        // The largest scale needed is used for all, measured from the common begin lo, so the
        // longest curve still fits the plot.
        float widest = -FLT_MAX;
        for (DATAFLOAT* c : curves)
            if (c->NumbElements() > 1)
                widest = std::max(
                    widest, float((*c->MaxIndex() - lo) / (s->ResolutionA() * (lengthA - 5))));
        for (DATAFLOATDIM* d : rows)
            if (d->NumbElements() > 1 && d->PencilCurrent())
                widest = std::max(
                    widest, float((*d->MaxIndex() - lo) / (s->ResolutionA() * (lengthA - 5))));
        v.SetAbscissaScale(widest == 0 ? kZeroScale : widest);
    }
    s->BegPath(kSrcCopy);
    // Declared outside the loop because the scroll step after the redraw needs the band's left
    // edge as an index; it keeps the value of the last curve handled.
    float xa = 0;
    for (DATAFLOAT* c : curves) {
        DrawBlockFlt* blk = c->Block();
        if (!blk || c->PlanshetCurrent() != s) continue;
        // The corners are converted while the old scales and origins are in force, before the
        // block is changed below.
        xa = c->Point2PhysA(a.x, s, 0);
        const float xb = c->Point2PhysA(b.x, s, 0);
        const float ya = c->Point2PhysO(a.y, s, 0), yb = c->Point2PhysO(b.y, s, 0);
        if (restore) {
            if (c->NumbElements() > 1) {
                const float low = DATAFLOAT::ReadValue(c->MinValue());
                const float high = DATAFLOAT::ReadValue(c->MaxValue());
                blk->BEGGRENO = low;
                blk->SCALEO = float((high - low) / (s->ResolutionO() * (lengthO - 5)));
                if (blk->SCALEO == 0) blk->SCALEO = o.restoreScaleO;
            }
            blk->BEGGRENA = lo;
            blk->SCALEA = v.AbscissaScale();
        } else {
            // The framed span is spread over the whole axis: values 10 and 30 at resolution 2 and
            // length 100 give 20 / 200 = 0.1.
            blk->SCALEO = float(std::fabs(ya - yb) / (s->ResolutionO() * lengthO));
            if (blk->SCALEO == 0) blk->SCALEO = kZeroScale;
            blk->BEGGRENO = yb;
            blk->SCALEA = float(std::fabs(xa - xb) / (s->ResolutionA() * lengthA));
            if (blk->SCALEA == 0) blk->SCALEA = kZeroScale;
            v.SetAbscissaScale(blk->SCALEA);
        }
    }
    // The colour maps follow the abscissa; their values keep their scale.
    for (DATAFLOATDIM* d : rows) {
        AxesBlock* blk = AxesOf(*d);
        if (!blk || d->PlanshetCurrent() != s) continue;
        if (restore) {
            blk->BEGGRENA = lo;
            blk->SCALEA = v.AbscissaScale();
        } else {
            const float da = d->Point2PhysA(a.x, s, 0), db = d->Point2PhysA(b.x, s, 0);
            blk->SCALEA = float(std::fabs(da - db) / (s->ResolutionA() * lengthA));
            if (blk->SCALEA == 0) blk->SCALEA = kZeroScale;
        }
    }
    // The viewer's own step runs when the scales are set but before the redraw, so what it changes
    // is shown at once.
    if (restore && o.afterBandRestore) o.afterBandRestore(v);
    if (restore) {
        v.Pane().SetIndexMin(lo);
        // The offset kept by the surface is added to each origin in LoadFrame, so a remainder
        // would shift the full view.
        s->ScrollOffsetA(0);
        SetScrollBar(v, 0);
        v.Pane().SetScrollIndex(0);
        v.Pane().SetScrollIndexDrawn(v.ScrollPosition());
        v.Pane().SetZoomed(0);
    } else {
        v.Pane().SetZoomed(1);
    }
    v.FullRedraw();
    // The redraw above comes first so that BegAGren is read under the new scale; the second redraw
    // then carries out the scroll.
    if (v.WindowZoomed()) {
        // The paint scrolls the surface by what the position moved: the
        // view begins at the band's left edge.
        v.Pane().SetScrollIndex(v.PaintedScrollPosition() + (xa - s->BegAGren()));
        v.FullRedraw();
    }
    s->EndPath(kSrcCopy);
    v.Pane().SetPress({1, 1});
    if (o.bandSavesSlot1) Slot(v, kSave, 1);
    // Saved from the finished picture, since the next cross-hair begins by putting slot 0 back.
    Slot(v, kSave, 0);
    if (!v.WindowZoomed()) return;
    const float begin = s->BegAGren();
    // One way places the bar by the begin itself over the whole index range, as ZoomAbscissa does;
    // the other by its distance from lo: begin 150, lo 100 and last index 300 give 50 / 200, a
    // quarter. Both are skipped when the range has no length, which would divide by zero.
    if (o.bandScrollLikeZoom) {
        if (v.IndexMax() == v.IndexMin()) return;
        SetScrollBar(v, double(begin) * kViewerScrollMax / (double(v.IndexMax()) - v.IndexMin()));
        v.Pane().SetScrollIndex(begin);
        v.Pane().SetScrollIndexDrawn(v.ScrollPosition());
    } else if (lo != FLT_MAX && v.IndexMax() != lo) {
        SetScrollBar(v, (double(begin) - lo) * kViewerScrollMax / (double(v.IndexMax()) - lo));
        v.Pane().SetScrollIndex(begin - lo);
        v.Pane().SetScrollIndexDrawn(v.ScrollPosition());
    }
}

// Only viewers with busyGuard set are ever busy here; their presses, moves and releases are then
// dropped.
bool Busy(const CurveView& v) {
    return v.Options().edit.busyGuard && v.Edit().ViewerBusy;
}

}  // namespace

POSITIONPOINT FormPoint(int x, int y) {
    return {x, y};
}

// Legends are left out of the search, so one lying earlier in the list does not hide the curve.
DATAFLOAT* CurveUnder(const CurveView& viewer, POSITIONPOINT p) {
    return HitTest(viewer, p, false).curve;
}

std::string TimeReadOut(double x, const double* step, bool wholeSeconds) {
    const double d = std::trunc(x / 1440);
    const double h = std::trunc((x - 1440 * d) / 60);
    const double m = std::trunc(x - 1440 * d - 60 * h);
    const double s = (x - 1440 * d - 60 * h - m) * 60;
    char text[96];
    if (wholeSeconds)
        std::snprintf(text, sizeof text, "вр=%02u:%02u:%02u:%02u", unsigned(d), unsigned(h),
                      unsigned(m), unsigned(std::trunc(s)));
    else
        std::snprintf(text, sizeof text, "вр=%02u:%02u:%02u:%03.1f", unsigned(d), unsigned(h),
                      unsigned(m), s);
    std::string out = text;
    if (step) out += Printf(" ш=%.1fc", *step);
    return out;
}

std::string DepthReadOut(double x, const double* step) {
    std::string out = Printf("гл=%.2f", x);
    if (step) out += Printf(" шаг=%.2fм", *step);
    return out;
}

void ViewerMouseDown(CurveView& v, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                     int y) {
    if (Busy(v)) return;
    const POSITIONPOINT p = FormPoint(x, y);
    if (button == Qt::LeftButton)
        LeftDown(v, shift, p);
    else if (button == Qt::RightButton)
        RightDown(v, shift, p);
}

// Brings the highlight up to date first, then draws for at most one of value drag, guide line and
// cross-hair, and ends with the read-out.
void ViewerMouseMove(CurveView& v, Qt::KeyboardModifiers mods, int x, int y) {
    if (Busy(v)) return;
    const ViewerEditOptions& o = v.Options().edit;
    const POSITIONPOINT p = FormPoint(x, y);
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    v.Pane().SetPointer({p.x, p.y});
    // While a curve is dragged, the highlight and the scroll check rest unless the viewer asks for
    // them.
    const bool follow = !v.Edit().DraggedCurve || o.highlightDuringDrags;
    bool clean = follow && v.PaintEnabled() && GetHeadObj() && v.ViewPlanshet() && Highlight(v, p);
    // After a scroll the picture is drawn anew, and clean turns false so that the cross-hair puts
    // slot 0 back before it draws.
    if (follow && v.ScrollPosition() != v.Edit().MoveScrollPosition) {
        v.Edit().MoveScrollPosition = v.ScrollPosition();
        v.FullRedraw();
        clean = false;
    }
    // Without Ctrl drags, Ctrl is not looked at.
    const bool ctrlDrag = ctrl && o.marks;
    if (shift && v.Edit().ValueDragArmed && v.Edit().DraggedCurve && !ctrl)
        ValueDrag(v, *v.Edit().DraggedCurve, p);
    else if (ctrlDrag && v.Edit().DraggedCurve) {
        // The option holds back only the line: the release still carries out the drag without the
        // depth curve.
        if (!o.guideLineNeedsDepth || v.Curve("Глубина")) DragLine(v, p);
    } else if (!ctrlDrag && !shift)
        CrossHair(v, p, clean);
    ReadOut(v, p);
}

// Settles what the press began, and only one of the three: a value drag, a Ctrl drag or a band.
void ViewerMouseUp(CurveView& v, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    if (Busy(v)) return;
    PLANSHETWINDOWS98HND* s = Surface(v);
    const POSITIONPOINT p = FormPoint(x, y);
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    const POSITIONPOINT a = s ? AxisPoint(*s, v.Pane().Press()) : POSITIONPOINT{};
    const POSITIONPOINT b = s ? s->ConvertRel2AO(p.x, p.y) : POSITIONPOINT{};
    if (v.Edit().HighlightedCurve && v.Edit().HighlightedCurve->PencilCurrent()) {
        Unhighlight(v);
        v.FullRedraw();
    }
    // Copied and cleared before the returns below, so no way out leaves a band armed.
    const bool bandArmed = v.Edit().BandArmed;
    v.Edit().BandArmed = 0;
    // The moves have already changed the origin, so only the redraw and the disarming are left.
    if (v.Edit().ValueDragArmed && !ctrl && v.Edit().DraggedCurve) {
        v.FullRedraw();
        Slot(v, kRestore, 0);
        v.Edit().DraggedCurve = nullptr;
        v.Edit().ValueDragArmed = 0;
        return;
    }
    if (ctrl && v.Options().edit.marks) {
        DATAFLOAT* c = v.Edit().DraggedCurve;
        // Cleared before CtrlDrag asks its question, so that moves arriving meanwhile do not go on
        // dragging the curve.
        v.Edit().DraggedCurve = nullptr;
        if (c) CtrlDrag(v, *c, a, b, shift);
        return;
    }
    // Without a surface a and b are only default points and cannot make a band.
    if (shift || !s) return;
    // Only the left button draws a band; another button's release never
    // zooms or shows everything.
    if (button == Qt::LeftButton && bandArmed && !(a == b)) Band(v, a, b);
}
