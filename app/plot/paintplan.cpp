#include "plot/paintplan.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "grafon/calccoord.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendflt.h"
#include "grafon/legendparts.h"
#include "grafon/memory.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"

namespace {

constexpr unsigned long kSrcCopy = 0x00CC0020;
constexpr unsigned char kRestore = 0, kSave = 1;
constexpr float kEmptyRange = 3.4e38f;
constexpr int kCopyPen = 13;

std::vector<OBJ*> Found(OBJ* root, const std::string& name, const char* types, short mode) {
    unsigned long count = 0;
    OBJ** list = root->SearchObj(name.c_str(), types, mode, &count, nullptr);
    std::vector<OBJ*> out(list, list + count);
    mem_delete(list);
    return out;
}

// Of the objects found by substring, those the plan owns by suffix.
std::vector<OBJ*> Owned(std::vector<OBJ*> found, const std::string& plan, bool surface) {
    std::erase_if(found, [&](OBJ* o) {
        const std::string_view name = o->Name();
        if (surface) return name != plan;
        return !(name.size() > plan.size() && name.ends_with(plan) &&
                 name[name.size() - plan.size() - 1] == '&');
    });
    return found;
}

void ClearLegendLayout(DATA* series) {
    if (auto* legend = dynamic_cast<LEGEND*>(series->Legend())) legend->LayoutSurface = nullptr;
}

void Line(PLANSHET* s, PENCIL* pen, std::initializer_list<POSITIONPOINT> points) {
    std::vector<POSITIONPOINT> p(points);
    s->LinePoint(p.data(), int(p.size()), pen, kCopyPen);
}

void DrawOverlay(PLANSHET* s, uint8_t mode, POSITIONPOINT pointer, POSITIONPOINT press) {
    PENCIL* pen = new_PENCIL("PenCross", nullptr);
    pen->COLOR = 0x0000FF;
    pen->WIDTH = mode == kPlanCross ? 1 : 2;
    pen->STYLE = mode == kPlanCross ? 4 : 1;
    const POSITIONPOINT c = s->ConvertAbs2AO(pointer.x, pointer.y);
    const POSITIONPOINT a = s->ConvertAbs2AO(press.x, press.y);
    const int la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    switch (mode) {
        case kPlanCross:
            Line(s, pen, {{c.x, 1}, {c.x, lo - 1}});
            Line(s, pen, {{1, c.y}, {la - 1, c.y}});
            break;
        case kPlanValueBand:
            Line(s, pen, {{1, c.y}, {la - 1, c.y}});
            Line(s, pen, {{1, a.y}, {la - 1, a.y}});
            Line(s, pen, {{c.x, c.y}, {c.x, a.y}});
            break;
        case kPlanIndexBand:
            Line(s, pen, {{c.x, 1}, {c.x, lo - 1}});
            Line(s, pen, {{a.x, 1}, {a.x, lo - 1}});
            Line(s, pen, {{c.x, c.y}, {a.x, c.y}});
            break;
        default:
            Line(s, pen, {a, {c.x, a.y}, c, {a.x, c.y}, a});
            break;
    }
    delete_OBJ(pen);
}

// The surfaces and the curves of the plan.
struct PlanObjects {
    std::vector<OBJ*> surfaces;
    std::vector<OBJ*> curves;
};

PlanObjects FindPlan(OBJ* root, const PlanPaintState& st) {
    PlanObjects plan{Found(root, st.planName, PLANSHETWINDOWS98HND::kClassName, 0),
                     Found(root, st.planName, "DATAFLOAT DATAFLOATDIM", 3)};
    std::vector<OBJ*>& surfaces = plan.surfaces;
    std::vector<OBJ*>& curves = plan.curves;
    if (st.ownBySuffix) {
        surfaces = Owned(std::move(surfaces), st.planName, true);
        curves = Owned(std::move(curves), st.planName, false);
        // A curve lent to another window's surface is drawn there only.
        std::erase_if(curves, [&](OBJ* o) {
            PLANSHET* s = static_cast<DATA*>(o)->PlanshetCurrent();
            return s && std::find(surfaces.begin(), surfaces.end(), s) == surfaces.end();
        });
    }
    if (st.seriesBySurface) {
        curves.clear();
        for (long i = 0; OBJ* o = root->SearchObj(i); ++i) {
            if (!std::string_view(o->TypeObj()).starts_with("DATAFLOATDIM")) continue;
            PLANSHET* s = static_cast<DATA*>(o)->PlanshetCurrent();
            if (s && std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end())
                curves.push_back(o);
        }
    }
    return plan;
}

// The surface's frames and region from its layout expressions at box.
void LayOutSurface(PLANSHET* s, const int32_t box[4]) {
    int v[PLANSHET::kLayoutExpressions];
    for (int i = 0; i < PLANSHET::kLayoutExpressions; ++i)
        v[i] = TruncToPoint(CalcCoord(s->LayoutExpression(i), float(box[2]), float(box[3]),
                                      float(box[0]), float(box[1])));
    s->Absciss(v[0], v[1], v[2], v[3]);
    s->Ordinat(v[4], v[5], v[6], v[7]);
    s->AbsRegion(v[8], v[9], v[10], v[11]);
}

// The value scale of a curve's pen, or with index its index scale.
float* ScaleOf(DATA* curve, bool index) {
    if (std::string_view(curve->TypeObj()) == DATAFLOATDIM::kClassName) {
        DrawBlockFltDim* b = DrawBlockDimOf(curve->PencilCurrent());
        return b ? (index ? &b->SCALEA : &b->SCALEO) : nullptr;
    }
    DrawBlockFlt* b = DrawBlockOf(curve->PencilCurrent());
    return b ? (index ? &b->SCALEA : &b->SCALEO) : nullptr;
}

// A curve whose plot shows a span of values: its ordinate title (and so
// its range) is shown and its values differ. A flat curve is whole at any
// scale and keeps the one it was given.
bool ShowsValueSpan(DATA* c) {
    if (c->NumbElements() < 2) return false;
    if (std::string_view(c->TypeObj()) == DATAFLOATDIM::kClassName) {
        auto* d = static_cast<DATAFLOATDIM*>(c);
        return !legendparts::Hidden(d->LegParam().TITLEO) && d->ValueMinimum() < d->ValueMaximum();
    }
    if (std::string_view(c->TypeObj()) != DATAFLOAT::kClassName) return false;
    auto* f = static_cast<DATAFLOAT*>(c);
    return !legendparts::Hidden(f->LegParam().TITLEO) &&
           DATAFLOAT::ReadValue(f->MinValue()) < DATAFLOAT::ReadValue(f->MaxValue());
}

// Multiplies by k the value scale of every curve on surface that shows a
// span of values, or with index the index scale of every curve on it.
void ScaleCurves(const std::vector<OBJ*>& curves, PLANSHET* surface, double k, bool index) {
    for (OBJ* o : curves) {
        auto* c = static_cast<DATA*>(o);
        if (c->PlanshetCurrent() != surface || (!index && !ShowsValueSpan(c))) continue;
        if (float* scale = ScaleOf(c, index); scale && *scale != 0) *scale = float(*scale * k);
    }
}

// Scales the value axis of each curve on a fitted surface that shows a
// span of values by the length it was fitted at over the length the
// legends leave now: BEGGRENO stays, and so does the value at the top of
// the plot. An entry that keeps its index range scales the index axis of
// every curve on the surface the same way, and the surface's scroll (in
// points) the other way, so that the indices at both ends stay. The
// surface's entry then holds the lengths now.
void KeepFittedRanges(const std::vector<OBJ*>& curves, std::vector<FittedLength>& fitted) {
    for (FittedLength& f : fitted) {
        const int nowO = f.surface->LengthOrdinat();
        if (nowO != f.lengthO && nowO > 0) {
            if (f.lengthO > 0) ScaleCurves(curves, f.surface, double(f.lengthO) / nowO, false);
            f.lengthO = nowO;
        }
        const int nowA = f.surface->LengthAbsciss();
        if (f.index && nowA != f.lengthA && nowA > 0) {
            if (f.lengthA > 0) {
                ScaleCurves(curves, f.surface, double(f.lengthA) / nowA, true);
                f.surface->ScrollOffsetA(
                    int(std::lround(double(f.surface->ScrollOffsetA()) * nowA / f.lengthA)));
            }
            f.lengthA = nowA;
        }
    }
}

}  // namespace

std::vector<FittedLength> FittedLengths(const PlanPaintState& st, bool index) {
    std::vector<FittedLength> out;
    OBJ* root = GetHeadObj();
    if (!root) return out;
    for (OBJ* o : FindPlan(root, st).surfaces) {
        auto* s = static_cast<PLANSHET*>(o);
        out.push_back({s, s->LengthOrdinat(), index, s->LengthAbsciss()});
    }
    return out;
}

void LayOutPlan(grafon::WindowCanvas* canvas, const int32_t box[4], PlanPaintState& st) {
    OBJ* root = GetHeadObj();
    if (!root) return;
    const PlanObjects plan = FindPlan(root, st);
    for (OBJ* o : plan.curves) ClearLegendLayout(static_cast<DATA*>(o));
    for (OBJ* o : plan.surfaces) {
        auto* s = static_cast<PLANSHET*>(o);
        s->Device(canvas, nullptr);
        LayOutSurface(s, box);
        s->BegPath(kSrcCopy);
    }
    // The first pass of a relayout: each legend takes its room of the
    // frames, and no curve is drawn yet.
    for (OBJ* o : plan.curves) static_cast<DATA*>(o)->Draw(st.element, 0);
    for (OBJ* o : plan.surfaces) static_cast<PLANSHET*>(o)->EndPath(kSrcCopy);
    *st.mode = kPlanRelayout;
}

void PaintPlan(grafon::WindowCanvas* canvas, const int32_t box[4], PlanPaintState& st) {
    OBJ* root = GetHeadObj();
    uint8_t& mode = *st.mode;
    if (!root) {
        mode = kPlanIdle;
        return;
    }
    const PlanObjects plan = FindPlan(root, st);
    const std::vector<OBJ*>& surfaces = plan.surfaces;
    const std::vector<OBJ*>& curves = plan.curves;

    if (mode <= kPlanRelayout) {
        bool moved = false;
        for (int i = 0; i < 4; ++i) moved |= st.lastBox[i] != box[i];
        if (mode == kPlanRelayout || moved) {
            mode = kPlanRelayout;
            for (int i = 0; i < 4; ++i) st.lastBox[i] = box[i];
        }
        if (st.indexRange == IndexRangeRule::Fresh) {
            *st.indexMin = kEmptyRange;
            *st.indexMax = -kEmptyRange;
        }
        for (OBJ* o : curves) {
            auto* series = static_cast<DATA*>(o);
            if (mode == kPlanRelayout) ClearLegendLayout(series);
            if (st.indexRange != IndexRangeRule::Keep &&
                series->NumbElements() >= std::max(st.drawnFrom, 2UL)) {
                *st.indexMin = std::min(*st.indexMin, *series->MinIndex());
                *st.indexMax = std::max(*st.indexMax, *series->MaxIndex());
            }
        }
        for (OBJ* o : surfaces) {
            auto* s = static_cast<PLANSHET*>(o);
            s->Device(canvas, nullptr);
            if (mode == kPlanRelayout) {
                LayOutSurface(s, box);
                s->BegPath(kSrcCopy);
                s->EraseRegion(st.eraseOrigin, st.eraseOrigin, s->LengthAbsciss(),
                               s->LengthOrdinat(), 0xFFFFFF);
            } else {
                s->BegPath(kSrcCopy);
                if (st.restoreUnderPointer && s->PointInRegion(st.pointer.x, st.pointer.y))
                    s->CopyPath(kSrcCopy, kRestore, 0);
            }
        }
        const bool haveRange =
            std::fabs(*st.indexMax) != kEmptyRange && std::fabs(*st.indexMin) != kEmptyRange;
        const int32_t span = st.scrollMax - st.scrollMin;
        if (st.scrollIndex) {
            const float dx = *st.scrollIndex - *st.scrollIndexDrawn;
            for (OBJ* o : surfaces) {
                auto* s = static_cast<PLANSHET*>(o);
                if (dx != 0.0f) s->ScrollPhys(dx, 0.0f);
                if (*st.scrollIndex == 0.0f)
                    s->ScrollPoint(-s->ScrollOffsetA(), 0, 0, 0, s->LengthAbsciss(),
                                   s->LengthOrdinat());
            }
        } else if (*st.scrollPos != *st.scrollDrawn && haveRange && span != 0) {
            for (OBJ* o : surfaces) {
                auto* s = static_cast<PLANSHET*>(o);
                const double range = double(*st.indexMax) - *st.indexMin;
                const double page = range / span * st.page;
                const double dx = (range + page) / span * (*st.scrollPos - *st.scrollDrawn);
                s->ScrollPhys(float(dx), 0.0f);
                if (*st.scrollPos == 0)
                    s->ScrollPoint(-s->ScrollOffsetA(), 0, 0, 0, s->LengthAbsciss(),
                                   s->LengthOrdinat());
            }
        }
        if (mode == kPlanRelayout && st.fitted && !st.fitted->empty()) {
            // The legends take their room first, so that the scales are
            // kept over the plot they leave.
            for (OBJ* o : curves) static_cast<DATA*>(o)->Draw(st.element, 0);
            KeepFittedRanges(curves, *st.fitted);
        }
        // A relayout takes two passes (legends lay themselves out first). A
        // curve without records answers 0 to every Draw, so only curves that
        // hold records are waited for, and the passes are bounded anyway.
        unsigned long expected = 0;
        for (OBJ* o : curves)
            expected += static_cast<DATA*>(o)->NumbElements() >= st.drawnFrom ? 1 : 0;
        for (int pass = 0; pass < kMaxDrawPasses; ++pass) {
            unsigned long drawn = 0;
            for (OBJ* o : curves) drawn += static_cast<DATA*>(o)->Draw(st.element, 0);
            if (drawn >= expected) break;
        }
        const bool keep = !st.snapshotOnRelayout || mode == kPlanRelayout;
        for (OBJ* o : surfaces) {
            auto* s = static_cast<PLANSHET*>(o);
            for (int slot = 0; keep && slot < st.snapshots; ++slot)
                s->CopyPath(kSrcCopy, kSave, static_cast<unsigned short>(slot));
            s->EndPath(kSrcCopy);
        }
    } else {
        PLANSHET* target = nullptr;
        for (OBJ* o : surfaces) {
            auto* s = static_cast<PLANSHET*>(o);
            if (s->PointInRegion(st.pointer.x, st.pointer.y)) {
                target = s;
                break;
            }
        }
        if (target) {
            target->BegPath(kSrcCopy);
            target->CopyPath(kSrcCopy, kRestore, 0);
            DrawOverlay(target, mode, st.pointer, st.press);
            target->EndPath(kSrcCopy);
        }
    }
    mode = kPlanIdle;
    if (st.scrollPos) *st.scrollDrawn = *st.scrollPos;
    if (st.scrollIndex) *st.scrollIndexDrawn = *st.scrollIndex;
}
