#include "viewers/depthlinking.h"

#include <QScrollBar>
#include <QWidget>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/curverecord.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/intervalmarks.h"
#include "recorddialog/recorddialogs.h"
#include "viewers/curveview.h"
#include "viewers/tuneinterval.h"

namespace {

constexpr float kZeroScale = 0.1f;
constexpr unsigned long kSrcCopy = 0x00CC0020;

float Fallback(double scale) {
    return std::isfinite(scale) && scale != 0 ? float(scale) : kZeroScale;
}

// The look every curve made by a linking shares.
make_datafloat LinkedLook(const CurveView& v) {
    make_datafloat r = NewCurveRecord("", v.ViewPrefix(), "глубина");
    r.COLORO = 0;
    r.fontTITLEO = r.fontTITLEA;
    return r;
}

DATAFLOAT* MakeCopy(CurveView& v, DATAFLOAT& c, int k, unsigned long points) {
    make_datafloat r = LinkedLook(v);
    const std::string name = c.NameStr();
    r.series =
        "(" + std::to_string(k) + ")" + name.substr(0, name.size() - v.ViewPrefix().size() - 1);
    r.capacity = uint32_t((points + 1) * 2 * sizeof(float));
    PENCIL* pen = c.PencilCurrent();
    r.penCOLOR = pen ? pen->COLOR : 0;
    r.penSTYLE = pen ? pen->STYLE : 1;
    r.COLORO = r.penCOLOR;
    const DrawBlockFlt* b = c.Block();
    const int32_t type = b ? b->TYPEDRAW : 7;
    r.TYPEDRAW = type == 1 ? 7 : type;
    r.BEGGRENO = 32153.0f;
    r.TITLEA = "~ ";
    std::string title = c.LegParam().TITLEO.value_or("");
    if (type == 1 && !title.empty() && title[0] == '~') title.erase(0, 1);
    r.TITLEO = title + "(" + std::to_string(k) + ")";
    r.TYPEDRAWA = c.LegParam().TYPEDRAWA;
    return Make_DataFloatVis(&r);
}

// The element of a curve at an index: 1 before its first, its last after
// its last.
unsigned long ElementAt(DATAFLOAT& c, float x) {
    const unsigned long n = c.NumbElements();
    if (n < 2) return 0;
    if (x <= *c.MinIndex()) return 1;
    if (x >= *c.MaxIndex()) return n - 1;
    const unsigned long e = c.GetIndex(x, 1);
    return std::clamp(e, 1UL, n - 1);
}

// A loaded curve's values over the plot's height, its buffer trimmed to its
// records; a curve without points keeps its scale (or the fallback). True
// when it has points.
bool FitValues(DATAFLOAT& c, DrawBlockFlt& b, PLANSHET& s) {
    c.ReallocDataBuffer(c.NumbElements() * c.SizeOfElement());
    if (c.NumbElements() <= 1) {
        b.SCALEO = Fallback(b.SCALEO);
        return false;
    }
    const double perO = double(s.ResolutionO()) * (s.LengthOrdinat() - 5);
    const float low = DATAFLOAT::ReadValue(c.MinValue());
    const float high = DATAFLOAT::ReadValue(c.MaxValue());
    b.BEGGRENO = low;
    b.SCALEO = Fallback(perO != 0 ? (double(high) - low) / perO : 0);
    return true;
}

// After a load, in common: every curve from the view's first index, at the
// scale that fits the widest span from there into the plot.
void RefitLoadedInCommon(CurveView& v) {
    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (DATAFLOAT* c : curves)
        if (c->NumbElements() > 1) {
            lo = std::min(lo, *c->MinIndex());
            hi = std::max(hi, *c->MaxIndex());
        }
    if (lo > hi) return;
    double widest = 0;
    for (DATAFLOAT* c : curves) {
        PLANSHET* s = c->PlanshetCurrent();
        if (c->NumbElements() < 2 || !s) continue;
        const double perA = double(s->ResolutionA()) * (s->LengthAbsciss() - 5);
        if (perA != 0) widest = std::max(widest, (double(*c->MaxIndex()) - lo) / perA);
    }
    v.Pane().SetIndexMin(lo);
    v.Pane().SetIndexMax(hi);
    v.SetAbscissaScale(Fallback(widest));
    for (DATAFLOAT* c : curves) {
        DrawBlockFlt* b = c->Block();
        PLANSHET* s = c->PlanshetCurrent();
        if (!b || !s) continue;
        FitValues(*c, *b, *s);
        b->BEGGRENA = lo;
        b->SCALEA = v.AbscissaScale();
        s->ScrollOffsetA(0);
    }
}

// The view's drawn multi-channel series.
std::vector<DATAFLOATDIM*> ViewMultiChannel(const CurveView& v) {
    std::vector<DATAFLOATDIM*> out;
    for (OBJ* o : v.OwnObjects())
        if (std::strcmp(o->TypeObj(), DATAFLOATDIM::kClassName) == 0 &&
            !Contains(o->Name(), "NULL"))
            if (auto* d = static_cast<DATAFLOATDIM*>(o); d->PencilCurrent()) out.push_back(d);
    return out;
}

// After a load: every curve from its own first index, at the scale of the
// widest.
void RefitLoaded(CurveView& v) {
    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
    const std::vector<DATAFLOATDIM*> maps =
        v.Options().depth.multiChannelSeries ? ViewMultiChannel(v) : std::vector<DATAFLOATDIM*>{};
    float lo = FLT_MAX, hi = -FLT_MAX;
    double widest = 0;
    auto widen = [&](DATA& c) {
        PLANSHET* s = c.PlanshetCurrent();
        if (c.NumbElements() < 2 || !s) return;
        lo = std::min(lo, *c.MinIndex());
        hi = std::max(hi, *c.MaxIndex());
        const double perA = double(s->ResolutionA()) * (s->LengthAbsciss() - 5);
        if (perA != 0) widest = std::max(widest, double(*c.MaxIndex()) / perA);
    };
    for (DATAFLOAT* c : curves) widen(*c);
    for (DATAFLOATDIM* m : maps) widen(*m);
    if (lo <= hi) {
        v.Pane().SetIndexMin(lo);
        v.Pane().SetIndexMax(hi);
    }
    v.SetAbscissaScale(Fallback(widest));
    for (DATAFLOAT* c : curves) {
        DrawBlockFlt* b = c->Block();
        PLANSHET* s = c->PlanshetCurrent();
        if (!b || !s) continue;
        if (FitValues(*c, *b, *s)) b->BEGGRENA = *c->MinIndex();
        b->SCALEA = v.AbscissaScale();
        s->ScrollOffsetA(0);
    }
    for (DATAFLOATDIM* m : maps) {
        DrawBlockFltDim* b = DrawBlockDimOf(m->PencilCurrent());
        PLANSHET* s = m->PlanshetCurrent();
        if (!b || !s) continue;
        m->ReallocDataBuffer(std::max(m->NumbElements(), 1UL) * m->SizeOfElement());
        if (m->NumbElements() > 1) b->BEGGRENA = *m->MinIndex();
        b->SCALEA = v.AbscissaScale();
        s->ScrollOffsetA(0);
    }
}

int RunDialog(TTUNEINTERVAL& d) {
    return d.ShowModal();
}

}  // namespace

void RedrawLinkedView(CurveView& v, const std::function<std::vector<DATA*>()>& seriesOf,
                      bool paintFirst) {
    PLANSHETWINDOWS98HND* s = v.ViewPlanshet();
    if (!s) return;
    s->BegPath(kSrcCopy);
    if (paintFirst) v.SetPaintEnabled(1);
    v.FullRedraw();
    v.FullRedraw();
    FitLinkedView(v, seriesOf());
    if (!paintFirst) v.SetPaintEnabled(1);
    v.FullRedraw();
    s->EndPath(kSrcCopy);
    v.Pane().SetPress({1, 1});
    s->CopyPath(kSrcCopy, 1, 0);
}

void FitLinkedView(CurveView& v, const std::vector<DATA*>& series) {
    PLANSHETWINDOWS98HND* s = v.ViewPlanshet();
    if (!s) return;
    auto isFloat = [](const DATA& d) {
        return std::strcmp(d.TypeObj(), DATAFLOAT::kClassName) == 0;
    };
    float lo = FLT_MAX;
    for (DATA* d : series) {
        if (d->NumbElements() < 2) continue;
        // A channel curve reads its colour map's rows, which are sorted in
        // their own right.
        if (!isFloat(*d) || IsOwnCurve(*static_cast<DATAFLOAT*>(d))) d->Sorting(nullptr);
        lo = std::min(lo, *d->MinIndex());
    }
    if (lo == FLT_MAX) lo = 0;
    const double perA = double(s->ResolutionA()) * (s->LengthAbsciss() - 5);
    const double perO = double(s->ResolutionO()) * (s->LengthOrdinat() - 5);
    double widest = 0;
    for (DATA* d : series)
        if (d->NumbElements() > 1 && perA != 0)
            widest = std::max(widest, (double(*d->MaxIndex()) - lo) / perA);
    v.Pane().SetIndexMin(lo);
    v.SetAbscissaScale(Fallback(widest));
    for (DATA* d : series) {
        if (d->PlanshetCurrent() != s) continue;
        if (isFloat(*d)) {
            auto* c = static_cast<DATAFLOAT*>(d);
            DrawBlockFlt* b = c->Block();
            if (!b) continue;
            if (IsOwnCurve(*c)) c->ReallocDataBuffer(c->NumbElements() * c->SizeOfElement());
            if (c->NumbElements() > 1) {
                const float low = DATAFLOAT::ReadValue(c->MinValue());
                const float high = DATAFLOAT::ReadValue(c->MaxValue());
                b->BEGGRENO = low;
                b->SCALEO = Fallback(perO != 0 ? (double(high) - low) / perO : 0);
            } else {
                b->SCALEO = kZeroScale;
            }
            b->BEGGRENA = lo;
            b->SCALEA = v.AbscissaScale();
        } else if (DrawBlockFltDim* b = DrawBlockDimOf(d->PencilCurrent())) {
            // A colour map keeps its rows' layout; only its abscissa follows.
            b->BEGGRENA = lo;
            b->SCALEA = v.AbscissaScale();
        }
    }
    s->ScrollOffsetA(0);
    if (QScrollBar* bar = v.ScrollBar()) {
        bar->setRange(0, kViewerScrollMax);
        bar->setValue(0);
    }
    v.Pane().SetScrollIndex(0);
    v.Pane().SetScrollIndexDrawn(v.ScrollPosition());
    v.Pane().SetZoomed(0);
}

void LoadViewerDepth(CurveView& v) {
    const ViewerDepthOptions& o = v.Options().depth;
    const bool loaded = LoadDepthTable(v.Widget(), v.ViewPrefix());
    if (!loaded && o.unloadedKeepsView) return;
    QWidget* window = o.hideWhileLoadFits ? v.Widget() : nullptr;
    if (window) window->hide();
    if (QScrollBar* bar = v.ScrollBar()) {
        bar->setRange(0, kViewerScrollMax);
        bar->setValue(0);
    }
    v.Pane().SetScrollIndex(0);
    v.Pane().SetScrollIndexDrawn(v.ScrollPosition());
    v.Pane().SetZoomed(0);
    v.FullRedraw();
    if (o.loadFitsCommonOrigin)
        RefitLoadedInCommon(v);
    else
        RefitLoaded(v);
    v.FullRedraw();
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

ElementSpan ElementsWithin(DATA& c, float from, float to) {
    const unsigned long n = c.NumbElements();
    if (n < 2) return {};
    // A few units of the last place of the end's own size.
    auto slack = [](float x) {
        const float a = std::fabs(x);
        return 4 * (std::nextafter(a, FLT_MAX) - a);
    };
    const float lo = from - slack(from), hi = to + slack(to);
    if (lo > *c.MaxIndex() || hi < *c.MinIndex()) return {};
    ElementSpan span;
    if (lo > *c.MinIndex()) {
        span.first = c.GetIndex(lo, 1);
        if (span.first < 1) span.first = 1;
        if (c.GetIndex(span.first, 1) < lo) ++span.first;
    }
    span.last = hi >= *c.MaxIndex() ? n - 1 : std::clamp(c.GetIndex(hi, 1), 1UL, n - 1);
    return span;
}

std::vector<DATAFLOAT*> LinkIntervalCopies(CurveView& v, DATAFLOAT& depth,
                                           const std::vector<DATAFLOAT*>& curves, int k,
                                           float timeFrom, float timeTo, float& lo, float& hi) {
    std::vector<DATAFLOAT*> made;
    std::vector<float> records;
    for (DATAFLOAT* c : curves) {
        const ElementSpan span = ElementsWithin(*c, timeFrom, timeTo);
        records.clear();
        bool any = false;
        float previous = 0;
        for (unsigned long e = span.first; e <= span.last; ++e) {
            const float t = c->GetIndex(e, 1);
            const float value = DATAFLOAT::ReadValue(c->GetData(e, 1));
            const float d = depth.Value(t, 1);
            if (depth.IsNullFloat(d) || (any && d == previous)) continue;
            records.push_back(d);
            records.push_back(value);
            previous = d;
            any = true;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        DATAFLOAT* copy = MakeCopy(v, *c, k, records.size() / 2);
        if (!copy) continue;
        if (!records.empty()) copy->AddDataBuf(records.data(), records.size() / 2);
        copy->ReallocDataBuffer(copy->NumbElements() * copy->SizeOfElement());
        made.push_back(copy);
    }
    return made;
}

void LinkViewerToDepth(CurveView& v, const TuneIntervalRun& run) {
    DATAFLOAT* depth = v.Curve("Глубина");
    DATAFLOAT* time = v.Curve("Время");
    const std::vector<LABELINTERV*> marks = time ? SortedMarks(*time) : std::vector<LABELINTERV*>{};
    // Nothing to link: say why and leave the view as it is.
    if (depth && !Contains(depth->TypeIndex(), "время")) {
        ShowWarning(v.Widget(), "Кривые уже привязаны к глубине");
        return;
    }
    if (!depth || depth->NumbElements() < 2) {
        ShowWarning(v.Widget(),
                    "Глубина не загружена. Сначала загрузите её кнопкой «Добавить глубину»");
        return;
    }
    if (!time || marks.size() < 2) {
        ShowWarning(v.Widget(),
                    "Нет интервала для привязки. Поставьте на кривой времени две "
                    "метки: начало и конец интервала");
        return;
    }
    v.SetPaintEnabled(0);
    v.Edit().ViewerBusy = 1;
    {
        const ViewerDepthOptions& o = v.Options().depth;
        std::vector<DATAFLOAT*> curves;
        for (DATAFLOAT* c : ViewCurves(v, false))
            if (Contains(c->TypeIndex(), "время") && !Contains(c->Name(), "Глубина") &&
                (o.linkTimeCurve || !Contains(c->Name(), "Время")))
                curves.push_back(c);
        std::vector<std::pair<LABELINTERV*, float>> moved;
        std::vector<DATAFLOAT*> made;
        float lo = FLT_MAX, hi = -FLT_MAX;
        bool cancelled = false;
        const unsigned long n = depth->NumbElements();
        for (size_t p = 0; p + 1 < marks.size(); p += 2) {
            const int k = int(p / 2 + 1);
            LABELINTERV* a = marks[p];
            LABELINTERV* b = marks[p + 1];
            TTUNEINTERVAL dialog(v.Widget());
            dialog.setWindowTitle(QString::fromStdString("Интервал " + std::to_string(k)));
            dialog.DepthCurve = depth;
            dialog.BeginElement = ElementAt(*depth, a->First);
            dialog.EndElement = b->First > *depth->MaxIndex() ? n - 1 : ElementAt(*depth, b->First);
            dialog.ShowElements();
            const int result = run ? run(dialog) : RunDialog(dialog);
            if (result != kModalOk && !o.cancelKeepsMarks) {
                cancelled = true;
                break;
            }
            if (result == kModalOk) {
                moved.emplace_back(a, a->First);
                moved.emplace_back(b, b->First);
                a->First = depth->GetIndex(std::clamp(dialog.BeginElement, 1UL, n - 1), 1);
                b->First = depth->GetIndex(std::clamp(dialog.EndElement, 1UL, n - 1), 1);
            }
            const std::vector<DATAFLOAT*> copies =
                LinkIntervalCopies(v, *depth, curves, k, a->First, b->First, lo, hi);
            made.insert(made.end(), copies.begin(), copies.end());
        }
        v.Edit().HighlightedCurve = v.Edit().DraggedCurve = nullptr;
        if (cancelled) {
            for (DATAFLOAT* c : made) delete_DATAFLOAT(c);
            for (auto [mark, first] : moved) mark->First = first;
        } else {
            for (DATAFLOAT* c : ViewCurves(v, false))
                if (Contains(c->TypeIndex(), "время") && !Contains(c->Name(), "Глубина"))
                    delete_DATAFLOAT(c);
            delete_DATAFLOAT(depth);
            make_datafloat r = LinkedLook(v);
            r.series = "Глубина";
            r.capacity = 3 * 2 * sizeof(float);
            r.penWIDTH = 0;
            r.penCOLOR = 0xFF;
            r.COLORO = 0xFF;
            r.TYPEDRAW = 2;
            r.BEGGRENO = 0;
            r.TITLEA = "Глубина";
            r.TITLEO = "~";
            r.TYPEDRAWA = 3;
            // The depth-axis series: named like the depth curve, indexed by
            // depth, spanning every copy's depths.
            DATAFLOAT* DepthAxisSeries = Make_DataFloatVis(&r);
            if (DepthAxisSeries && lo <= hi) {
                const float points[4] = {lo, lo, hi, hi};
                DepthAxisSeries->AddDataBuf(points, lo == hi ? 1 : 2);
            }
            RedrawLinkedView(
                v,
                [&v] {
                    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
                    return std::vector<DATA*>(curves.begin(), curves.end());
                },
                true);
        }
    }
    v.Edit().HighlightedCurve = nullptr;
    v.SetPaintEnabled(1);
    v.Edit().ViewerBusy = 0;
    v.FullRedraw();
}
