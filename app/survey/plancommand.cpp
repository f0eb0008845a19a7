/*
 * Carries out one numbered plot command on the curves of a named plan. PlanCommand collects the
 * plan's curves, works out whether the given object is a series or a legend, and hands the work to
 * small helpers that write axis origins and scales straight into each curve's draw block. An axis
 * is an origin plus a scale in physical units per unit of surface length, so a fit sets the origin
 * to the low end and divides the range by the length. Conversions between points and values depend
 * on those same fields, so a step that needs the old view must read it before writing.
 */
#include "survey/plancommand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/link.h"
#include "grafon/memory.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

// Just below the largest float. It bounds the scales that SetScale accepts, and it starts the
// searches for a smallest index, where finding it unchanged means that no curve contributed.
constexpr float kEmpty = 3.4e38f;
// Measured in surface points, not index units, and inclusive: labels at points 10 and 12 are near
// each other, 10 and 13 are not. Adding and removing share it, so that a toggle finds the label
// that would block an addition.
constexpr int kLabelDistance = 2;
constexpr int32_t kHiddenBit = 0x8000;

// Record 0 is the null record; its index and value are no data.
bool HasRecords(DATA* c) {
    return c->NumbElements() >= 2;
}

// Compares the exact type name, so an object reporting another name is refused even if it derives
// from the class. A null object gives false, which lets callers test and then static_cast without
// a null check of their own.
bool IsClass(OBJ* o, const char* name) {
    return o && std::strcmp(o->TypeObj(), name) == 0;
}

bool IsSeries(OBJ* o) {
    return IsClass(o, DATAFLOAT::kClassName) || IsClass(o, DATAFLOATDIM::kClassName);
}

// The axis fields that the draw blocks of both curve classes begin with.
// The two blocks differ in size, so each is reached through its own class's
// accessor; a float curve's accessor refuses the smaller multi-channel block.
struct AxisBlock {
    // These are references into the live draw block: assigning through them changes the curve at
    // once, and they must not be kept longer than the block itself.
    float& SCALEO;
    float& SCALEA;
    float& BEGGRENO;
    float& BEGGRENA;
    int32_t& TYPEDRAW;
};

template <class Block>
AxisBlock AxisFields(Block* b) {
    return {b->SCALEO, b->SCALEA, b->BEGGRENO, b->BEGGRENA, b->TYPEDRAW};
}

// Gives nothing for a null curve or when the accessor yields no block. Callers therefore pass an
// owner or curve that may be null and test only this result.
std::optional<AxisBlock> BlockOf(DATA* curve) {
    if (!curve) return std::nullopt;
    if (IsClass(curve, DATAFLOATDIM::kClassName)) {
        if (DrawBlockFltDim* b = DrawBlockDimOf(curve->PencilCurrent())) return AxisFields(b);
    } else if (DrawBlockFlt* b = DrawBlockOf(curve->PencilCurrent())) {
        return AxisFields(b);
    }
    return std::nullopt;
}

// The curve a legend belongs to; null for anything else.
DATA* OwnerOf(OBJ* legend) {
    if (IsClass(legend, LEGENDFLT::kClassName)) return static_cast<LEGENDFLT*>(legend)->Curve;
    if (IsClass(legend, LEGENDFLTDIM::kClassName))
        return static_cast<LEGENDFLTDIM*>(legend)->Series;
    return nullptr;
}

// Physical length of the value axis: points times the size of a point. Without a surface it is 0,
// which the fitting code takes as a reason to leave the scale alone instead of dividing by it.
double LengthO(DATA* c) {
    PLANSHET* s = c->PlanshetCurrent();
    return s ? double(s->LengthOrdinat()) * s->ResolutionO() : 0.0;
}

double LengthA(DATA* c) {
    PLANSHET* s = c->PlanshetCurrent();
    return s ? double(s->LengthAbsciss()) * s->ResolutionA() : 0.0;
}

// The surface is passed on without a test. ValueAtWindow, the axis shifts and MoveCurve check that
// there is one before they call this.
float ValueAt(DATA* c, int p) {
    return c->Point2PhysO(p, c->PlanshetCurrent(), 0);
}
float IndexAt(DATA* c, int p) {
    return c->Point2PhysA(p, c->PlanshetCurrent(), 0);
}
int PointOf(DATA* c, float x) {
    return c->Phys2PointA(x, c->PlanshetCurrent(), 0);
}

// A scale of zero or beyond the float range would make the curve vanish or
// its conversions divide by zero, so such a result leaves the scale as it is.
void SetScale(float& field, double value) {
    // The range is tested while the value is still a double, because narrowing a larger one to
    // float would go out of range. Negative scales pass, since only the magnitude is limited.
    if (value != 0 && std::isfinite(value) && std::fabs(value) < double(kEmpty))
        field = float(value);
}

// The low end becomes the origin, and the scale spreads the range over the axis: 0 to 50 on a
// length of 10 gives a scale of 5. With no axis length the origin still moves but the scale stays.
void FitValues(DATA* c, double lo, double hi) {
    auto b = BlockOf(c);
    if (!b) return;
    b->BEGGRENO = float(lo);
    const double l = LengthO(c);
    if (l != 0) SetScale(b->SCALEO, (hi - lo) / l);
}

// With xWindow given, hi plays no part: a window of 100 and a deltab of 4 give a scale of 25,
// whatever the data spans. A deltab of 0 keeps the old scale, and a missing axis length returns
// before either way is tried.
void FitIndex(DATA* c, double lo, double hi, const float* xWindow, float deltab) {
    auto b = BlockOf(c);
    if (!b) return;
    b->BEGGRENA = float(lo);
    const double l = LengthA(c);
    if (l == 0) return;
    if (xWindow) {
        if (deltab != 0) SetScale(b->SCALEA, *xWindow / deltab);
    } else {
        SetScale(b->SCALEA, (hi - lo) / l);
    }
}

// Other types give 0, which FitIndex treats as no scale to set.
float DeltabOf(DATA* c) {
    if (IsClass(c, DATAFLOAT::kClassName)) return static_cast<DATAFLOAT*>(c)->LegParam().DELTAB;
    if (IsClass(c, DATAFLOATDIM::kClassName))
        return static_cast<DATAFLOATDIM*>(c)->LegParam().DELTAB;
    return 0;
}

// The value range of a curve: its smallest and largest value, or for a
// multi-channel series the extremes over all its channels. False when the
// curve holds no value to fit to: no record, or records that all hold the
// null value (the extremes skip it, and fall back on it when nothing else
// is there), so that a scale over no values stays as it was.
bool ValueRange(DATA* c, float& lo, float& hi) {
    if (!c || !HasRecords(c)) return false;
    if (IsClass(c, DATAFLOAT::kClassName)) {
        auto* f = static_cast<DATAFLOAT*>(c);
        lo = DATAFLOAT::ReadValue(f->MinValue());
        hi = DATAFLOAT::ReadValue(f->MaxValue());
        return !f->IsNullFloat(lo) && !f->IsNullFloat(hi);
    }
    if (IsClass(c, DATAFLOATDIM::kClassName)) {
        auto* d = static_cast<DATAFLOATDIM*>(c);
        lo = d->ValueMinimum();
        hi = d->ValueMaximum();
        // Also false when either extreme is NaN, so such a pair never reaches a scale.
        return lo <= hi;
    }
    return false;
}

// Whether the values of a curve are all alike: for a multi-channel series
// its smallest and largest rows are the same row contents.
bool FlatValues(DATA* c, float lo, float hi) {
    // Differs from lo == hi when the channels are constant but unlike: channels fixed at 1 and 5
    // give lo 1 and hi 5, yet all rows are equal, so the series counts as flat.
    if (IsClass(c, DATAFLOATDIM::kClassName)) return c->Compare(c->MinValue(), c->MaxValue()) == 0;
    return lo == hi;
}

// Fits the values of curve number i of the plan; flat curves get staggered
// spans so that they do not lie on top of each other. rowsTest: a
// multi-channel series is judged flat by its rows rather than its channels.
void AutoscaleValues(DATA* c, size_t i, bool rowsTest = true) {
    // ValueRange fills both only when it returns true, so they must not be read after a failure.
    // For flat curves the low end is shared and the top grows with i: a constant 5 gets -5 to 15
    // as curve 0, -5 to 25 as curve 1 and -5 to 35 as curve 2, which draws each at a different
    // height.
    float lo, hi;
    if (!ValueRange(c, lo, hi)) return;
    const bool flat = rowsTest ? FlatValues(c, lo, hi) : lo == hi;
    if (!flat)
        FitValues(c, lo, hi);
    else
        FitValues(c, double(lo) - 10.0, double(hi) + 10.0 * double(i + 1));
}

bool IsIntervalLabel(OBJ** entry) {
    // Both the slot and the object in it may be null; either one counts as no interval label.
    return entry && IsClass(*entry, LABELINTERV::kClassName);
}

// Removes the interval labels within two points of p (every one when all);
// true when one was removed.
bool RemoveIntervalLabels(DATA* c, int p, bool all) {
    LINK* link = c->LinkCurrent();
    if (!link) return false;
    bool removed = false;
    for (unsigned long i = 1; i < link->NumbElements();) {
        OBJ** entry = link->GetLabel(i);
        if (IsIntervalLabel(entry)) {
            // The label's index is converted to a point with the curve's present scale, so the
            // same two labels can be near in a wide view and apart after zooming in.
            const int q = PointOf(c, static_cast<LABELINTERV*>(*entry)->First);
            if (all || std::abs(p - q) <= kLabelDistance) {
                link->DelLabel(i, i);
                removed = true;
                // Starting over after a deletion avoids relying on how the remaining entries are
                // renumbered. The loop still ends, since each restart follows the removal of a
                // label.
                i = 1;
                continue;
            }
        }
        ++i;
    }
    return removed;
}

bool LabelNear(DATA* c, int p) {
    LINK* link = c->LinkCurrent();
    if (!link) return false;
    for (unsigned long i = 1; i < link->NumbElements(); ++i) {
        OBJ** entry = link->GetLabel(i);
        if (IsIntervalLabel(entry) &&
            std::abs(p - PointOf(c, static_cast<LABELINTERV*>(*entry)->First)) <= kLabelDistance)
            return true;
    }
    return false;
}

// Adds without looking for neighbours; whether a label is already near is decided by the caller.
// Only the name is replaced when null, while text and font are handed on as they are.
void AddIntervalLabel(DATA* c, const LabelBundle& b) {
    Make_LabX(b.name ? b.name : "", c, b.colour, b.width, b.style, b.position, char(b.drawType),
              b.text, b.font, b.textColour, 0.0f);
}

// Value of the ordinate at a window point, on the curve's surface.
float ValueAtWindow(DATA* c, int x, int y) {
    // The conversion takes both window coordinates and yields a surface point, of which only the
    // ordinate is used here. Without a surface the result is 0.
    PLANSHET* s = c->PlanshetCurrent();
    return s ? ValueAt(c, s->ConvertRel2AO(x, y).y) : 0.0f;
}
float IndexAtWindow(DATA* c, int x, int y) {
    PLANSHET* s = c->PlanshetCurrent();
    return s ? IndexAt(c, s->ConvertRel2AO(x, y).x) : 0.0f;
}

// The index part of the band zooms; returns false when the curve gave no
// offset (a zero-width band, which leaves the scale alone).
bool IndexBand(DATA* c, const ZoomRecord& z, double k, int& offset, int& out) {
    auto b = BlockOf(c);
    PLANSHET* s = c->PlanshetCurrent();
    if (!b || !s) return false;
    // Both ends have to be read before SetScale below, because the conversion from point to index
    // uses the scale that is about to change.
    float xa = IndexAtWindow(c, z.x1, z.y1), xb = IndexAtWindow(c, z.x2, z.y2);
    // A band dragged from right to left arrives with its ends reversed.
    if (xa > xb) std::swap(xa, xb);
    // Set before the zero-width test, so a plain click still reports a scroll position. With xa
    // 30, indexMin 10 and k 2, the value handed on is 40.
    out = TruncToPoint((double(xa) - z.indexMin) * k);
    const double l = LengthA(c);
    if (l == 0 || xb == xa) return false;
    SetScale(b->SCALEA, (double(xb) - xa) / l);
    const double perPoint = double(s->ResolutionA()) * b->SCALEA;
    if (perPoint == 0) return false;
    // Uses the new scale but the unchanged origin, as the view reaches the band by scrolling and
    // not by moving BEGGRENA. With xa 30, an origin of 10, a resolution of 0.5 and a new scale of
    // 2, a point is worth 1 and the offset is 20.
    offset = TruncToPoint((double(xa) - b->BEGGRENA) / perPoint);
    return true;
}

void ValueBand(DATA* c, const PointQuad& q, bool widen) {
    float lo = ValueAtWindow(c, q.x1, q.y1), hi = ValueAtWindow(c, q.x2, q.y2);
    if (lo > hi) std::swap(lo, hi);
    float vlo, vhi;
    // A curve whose values lie wholly outside the band keeps its axis; touching the edge of the
    // band counts as inside. Curves without values are left out too.
    if (!ValueRange(c, vlo, vhi) || vhi < lo || vlo > hi) return;
    if (lo != hi)
        FitValues(c, lo, hi);
    else if (widen)
        FitValues(c, double(lo) - 10.0, double(hi) + 10.0);
    // A zero-height rectangle would give a zero scale: left as it is.
}

void Stretch(DATA* c, const StretchRecord& r) {
    const unsigned long n = c->NumbElements();
    if (!HasRecords(c)) return;
    // Kind 1 scales about a so that b lands on c: a 10, b 20 and c 30 give k 2, which takes 15 to
    // 20 and 20 to 30. When a equals b there is no ratio, and k stays 1. Any other kind shifts by
    // c - b.
    double k = 1.0, d = 0.0;
    if (r.kind == 1)
        k = (r.b - double(r.a)) == 0 ? 1.0 : (r.c - double(r.a)) / (r.b - double(r.a));
    else
        d = double(r.c) - r.b;
    // GetIndex goes by its argument type: the float r.a yields a record number, while the unsigned
    // long e below yields that record's index. Changing either type would silently pick the other
    // meaning. Records before the one found for a keep their index, and a result of 0 skips the
    // loop.
    for (unsigned long e = c->GetIndex(r.a, 1); e >= 1 && e <= n; ++e) {
        const double x = c->GetIndex(e, 1);
        c->SetIndex(float(r.kind == 1 ? r.a + (x - r.a) * k : x + d), e);
    }
    // Moved records can pass earlier ones that stayed in place, so the order by index has to be
    // restored after the loop.
    c->Sorting(nullptr);
}

}  // namespace

void PlanCommand(PlotCommand command, const std::string& planName, uint8_t* mode, OBJ* object,
                 void* param, const float* xWindow) {
    using Cmd = PlotCommand;
    OBJ* root = GetHeadObj();
    const int number = static_cast<int>(command);
    // Returning here leaves the paint mode untouched. The upper bound has to grow along with
    // PlotCommand, or a new command is dropped before it reaches the switch.
    if (!root || number < 1 || number > 29) return;
    unsigned long count = 0;
    OBJ** list = root->SearchObj(planName.c_str(), "DATAFLOAT DATAFLOATDIM", 3, &count, nullptr);
    if (count == 0) return;
    std::vector<DATA*> curves;
    for (unsigned long i = 0; i < count; ++i) curves.push_back(static_cast<DATA*>(list[i]));
    // Only the array of pointers is released; the curves stay with the plan, and the vector merely
    // refers to them.
    mem_delete(list);

    // At most one of owner and curve is set, since an object is either a legend or a series. A
    // command given the wrong kind finds a null pointer and changes no curve.
    DATA* owner = OwnerOf(object);
    DATA* curve = IsSeries(object) ? static_cast<DATA*>(object) : nullptr;
    // Stays true even when a command finds nothing to work on, so the paint mode is still set.
    // Only a stretch without its curve or record clears it.
    bool changed = true;
    switch (command) {
        case Cmd::IndexScalesHalve:
        case Cmd::IndexScalesDouble:
        case Cmd::ValueScalesHalve:
        case Cmd::ValueScalesDouble: {
            const bool halve = command == Cmd::IndexScalesHalve || command == Cmd::ValueScalesHalve;
            const bool index =
                command == Cmd::IndexScalesHalve || command == Cmd::IndexScalesDouble;
            for (DATA* c : curves)
                if (auto b = BlockOf(c)) (index ? b->SCALEA : b->SCALEO) *= halve ? 0.5f : 2.0f;
            break;
        }
        case Cmd::ValueScaleHalve:
        case Cmd::ValueScaleDouble: {
            // A float curve may be given directly, but a multi-channel series is reached only
            // through its legend.
            DATA* c = owner ? owner : (IsClass(object, DATAFLOAT::kClassName) ? curve : nullptr);
            if (auto b = BlockOf(c)) b->SCALEO *= command == Cmd::ValueScaleHalve ? 0.5f : 2.0f;
            break;
        }
        case Cmd::ValueAxisUp:
        case Cmd::ValueAxisDown:
            if (auto b = BlockOf(owner)) {
                PLANSHET* s = owner->PlanshetCurrent();
                // The visible span is the value at the end of the axis less the value at point 0.
                // If it is 40, the origin moves by 10 either way and the scale is unchanged.
                const double span =
                    s ? double(ValueAt(owner, s->LengthOrdinat())) - ValueAt(owner, 0) : 0.0;
                b->BEGGRENO += float(span * (command == Cmd::ValueAxisUp ? 0.25 : -0.25));
            }
            break;
        case Cmd::ValueAxisLow:
        case Cmd::ValueAxisHigh:
            if (auto b = BlockOf(owner); b && param) {
                float v;
                // Copying the bytes makes no demand on the alignment of param, which matters for
                // the packed records read the same way further down.
                std::memcpy(&v, param, sizeof v);
                PLANSHET* s = owner->PlanshetCurrent();
                // Read before the origin is overwritten, because ValueAt depends on it. Raising
                // the low end of a 0 to 100 axis to 20 then spreads the remaining 80 over the same
                // length, which keeps the top at 100.
                const double top = s ? ValueAt(owner, s->LengthOrdinat()) : 0.0;
                const double l = LengthO(owner);
                if (command == Cmd::ValueAxisLow) {
                    b->BEGGRENO = v;
                    if (l != 0) SetScale(b->SCALEO, (top - v) / l);
                } else if (l != 0) {
                    SetScale(b->SCALEO, (double(v) - b->BEGGRENO) / l);
                }
            }
            break;
        case Cmd::FitCurveValues: {
            float lo, hi;
            if (owner && ValueRange(owner, lo, hi)) {
                if (lo != hi)
                    FitValues(owner, lo, hi);
                else
                    FitValues(owner, double(lo) - 10.0, double(hi) + 10.0);
            }
            break;
        }
        case Cmd::ShowCurve:
        case Cmd::ToggleHidden:
            if (auto b = BlockOf(owner)) {
                if (command == Cmd::ShowCurve)
                    b->TYPEDRAW &= 0x7FFF;
                else
                    b->TYPEDRAW ^= kHiddenBit;
            }
            break;
        case Cmd::Repaint:
            break;
        case Cmd::CurveColour:
            if (owner && param && owner->PencilCurrent()) {
                int32_t colour;
                std::memcpy(&colour, param, sizeof colour);
                // The colour is kept in two places, the pencil and the legend parameters, and both
                // are written so that they agree.
                owner->PencilCurrent()->COLOR = colour;
                if (IsClass(owner, DATAFLOAT::kClassName))
                    DataFloatLegParam(static_cast<DATAFLOAT*>(owner), "COLORO", &colour);
                else if (IsClass(owner, DATAFLOATDIM::kClassName))
                    static_cast<DATAFLOATDIM*>(owner)->LegParam().COLORO = colour;
            }
            break;
        case Cmd::AddLabel:
        case Cmd::RemoveLabels:
        case Cmd::ToggleLabel:
        case Cmd::ReplaceLabels:
            if (curve && param) {
                LabelBundle bundle;
                std::memcpy(&bundle, param, sizeof bundle);
                const int p = PointOf(curve, bundle.position);
                if (command == Cmd::AddLabel) {
                    // Nothing is added when a label is already near, so repeating the command at
                    // one spot does not pile up labels.
                    if (!LabelNear(curve, p)) AddIntervalLabel(curve, bundle);
                } else if (command == Cmd::RemoveLabels) {
                    RemoveIntervalLabels(curve, p, false);
                } else if (command == Cmd::ToggleLabel) {
                    // Removal runs first and its result decides: a label is added only when none
                    // was near enough to remove.
                    if (!RemoveIntervalLabels(curve, p, false)) AddIntervalLabel(curve, bundle);
                } else {
                    RemoveIntervalLabels(curve, p, true);
                    AddIntervalLabel(curve, bundle);
                }
            }
            break;
        case Cmd::FitValues:
            for (size_t i = 0; i < curves.size(); ++i) AutoscaleValues(curves[i], i);
            break;
        case Cmd::FitIndexEach:
            for (DATA* c : curves)
                if (HasRecords(c))
                    FitIndex(c, *c->MinIndex(), *c->MaxIndex(), xWindow, DeltabOf(c));
            break;
        case Cmd::FitIndexCommon:
        case Cmd::FitIndexRange: {
            // The limits start reversed so that the first curve with records replaces both. A
            // curve without records is skipped before its index pointers are read.
            double lo = kEmpty, hi = -double(kEmpty);
            if (command == Cmd::FitIndexCommon) {
                for (DATA* c : curves) {
                    if (!HasRecords(c)) continue;
                    lo = std::min(lo, double(*c->MinIndex()));
                    hi = std::max(hi, double(*c->MaxIndex()));
                }
            } else if (param) {
                IndexRange r;
                std::memcpy(&r, param, sizeof r);
                lo = r.low;
                hi = r.high;
            }
            for (size_t i = 0; i < curves.size(); ++i) {
                if (!HasRecords(curves[i])) continue;
                FitIndex(curves[i], lo, hi, xWindow, DeltabOf(curves[i]));
                // Flatness is judged by the extremes over all channels here, so a series with
                // constant but different channels is fitted to its real range and not given a
                // staggered span.
                AutoscaleValues(curves[i], i, false);
            }
            break;
        }
        case Cmd::AlignIndex: {
            double lo = kEmpty, s = -double(kEmpty);
            for (size_t i = 0; i < curves.size(); ++i) {
                DATA* c = curves[i];
                auto b = BlockOf(c);
                if (!b || !HasRecords(c)) continue;
                lo = std::min(lo, double(*c->MinIndex()));
                const double l = LengthA(c);
                if (l != 0) s = std::max(s, (double(*c->MaxIndex()) - b->BEGGRENA) / l);
                AutoscaleValues(c, i);
            }
            // Without a candidate scale (no axis length, no records) the
            // scales stay as they are instead of becoming -3.4e38.
            for (DATA* c : curves)
                if (auto b = BlockOf(c); b && lo != kEmpty) {
                    // Done in a second pass because the common origin is known only after all
                    // curves have been looked at. Curves without records receive it as well.
                    b->BEGGRENA = float(lo);
                    if (s > 0) SetScale(b->SCALEA, s);
                }
            break;
        }
        case Cmd::StretchIndices:
            if (curve && param) {
                StretchRecord r;
                std::memcpy(&r, param, sizeof r);
                Stretch(curve, r);
            } else {
                changed = false;
            }
            break;
        case Cmd::ZoomValues:
            if (param) {
                PointQuad q;
                std::memcpy(&q, param, sizeof q);
                for (DATA* c : curves) ValueBand(c, q, true);
            }
            break;
        case Cmd::ZoomIndex:
        case Cmd::ZoomIndexAndValues:
            if (param) {
                // Used in place, not copied as elsewhere, because outScroll is handed back to the
                // caller through the same record.
                auto* z = static_cast<ZoomRecord*>(param);
                const double range = double(z->indexMax) - z->indexMin;
                // Scroll units per index unit: a scroll range of 0 to 1000 over indices 0 to 50
                // gives 20. An empty index range falls back to 1 instead of dividing by zero.
                const double k = range == 0 ? 1.0 : (double(z->scrollMax) - z->scrollMin) / range;
                // Starts from the caller's value, so that outScroll comes back unchanged if no
                // curve has both a draw block and a surface.
                int offset = 0, out = z->outScroll;
                bool any = false;
                for (DATA* c : curves) {
                    int o = 0;
                    if (IndexBand(c, *z, k, o, out)) {
                        // The last curve that gives an offset decides for all. The surfaces are
                        // scrolled only after this loop, so each curve's band is read before this
                        // command scrolls anything.
                        offset = o;
                        any = true;
                    }
                    if (command == Cmd::ZoomIndexAndValues)
                        ValueBand(c, PointQuad{z->x1, z->y1, z->x2, z->y2}, false);
                }
                // A zero-width band moves nothing.
                if (any)
                    for (DATA* c : curves)
                        if (PLANSHET* s = c->PlanshetCurrent()) s->ScrollOffsetA(offset);
                z->outScroll = out;
            }
            break;
        case Cmd::MoveCurve:
            if (auto b = BlockOf(curve); b && param) {
                PointQuad q;
                std::memcpy(&q, param, sizeof q);
                PLANSHET* s = curve->PlanshetCurrent();
                if (!s) break;
                const POSITIONPOINT a = s->ConvertAO2Rel(q.x1, q.y1);
                const POSITIONPOINT e = s->ConvertAO2Rel(q.x2, q.y2);
                // Lowering the origin by the change in value carries the curve along with the
                // drag: from 5 to 8 the origin drops by 3, and the end point then reads 5, as the
                // start point did.
                b->BEGGRENO -= ValueAt(curve, e.y) - ValueAt(curve, a.y);
            }
            break;
    }
    // The mode is optional; a caller without one still gets the changes to the curves.
    if (changed && mode) *mode = 1;
}
