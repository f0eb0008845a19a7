#include "survey/depthlink.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "base/progressform.h"
#include "base/recordnames.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/link.h"
#include "recorddialog/recorddialogs.h"
#include "survey/coilcolumn.h"
#include "survey/plancommand.h"
#include "survey/surveywindowparts.h"
#include "survey/valuelist.h"

namespace {

std::optional<float> LabelFirst(LINK* link, unsigned long i) {
    OBJ** entry = link->GetLabel(i);
    if (!entry || !*entry || std::strcmp((*entry)->TypeObj(), LABELINTERV::kClassName) != 0)
        return std::nullopt;
    return static_cast<LABELINTERV*>(*entry)->First;
}

// The storage a series' records live in: a column view keeps none of its
// own, so its records are those of its coil series.
DATA* StorageOf(DATA* series) {
    if (DATAFLOATDIM* source = CoilColumnSource(series)) return source;
    return series;
}

// Hides the survey window from the user while its curves are rewritten:
// no input reaches it and it neither paints nor closes half-way.
class RewriteGuard {
  public:
    explicit RewriteGuard(QWidget* window) : window_(window), enabled_(window->isEnabled()) {
        window_->setEnabled(false);
    }
    ~RewriteGuard() { window_->setEnabled(enabled_); }

  private:
    QWidget* window_;
    bool enabled_;
};

}  // namespace

std::optional<DepthInterval> LinkInterval(DATA* timeSeries) {
    const unsigned long n = timeSeries ? timeSeries->NumbElements() : 0;
    if (n < 2) return std::nullopt;
    std::optional<DepthInterval> interval;
    if (LINK* link = timeSeries->LinkCurrent()) {
        link->Sorting(nullptr);
        const unsigned long records = link->NumbElements();
        if (records > 1) {
            const unsigned long last = 2 * ((records - 1) / 2);
            for (unsigned long p = 1; p + 1 <= last; p += 2) {
                const std::optional<float> lo = LabelFirst(link, p), hi = LabelFirst(link, p + 1);
                if (lo && hi) interval = DepthInterval{*lo, *hi};
            }
        }
    }
    // Without a complete pair of labels the whole survey is linked.
    if (!interval)
        interval = DepthInterval{timeSeries->GetIndex(1UL, 1), timeSeries->GetIndex(n - 1, 1)};
    interval->lo = std::max(interval->lo, *timeSeries->MinIndex());
    interval->hi = std::min(interval->hi, *timeSeries->MaxIndex());
    return interval;
}

void DropRepeatedIndexes(DATA* s) {
    for (unsigned long u = 2; u < s->NumbElements();) {
        const float previous = s->GetIndex(u - 1, 1);
        if (s->GetIndex(u, 1) != previous) {
            ++u;
            continue;
        }
        unsigned long v = u;
        while (v + 1 < s->NumbElements() && s->GetIndex(v + 1, 1) == previous) ++v;
        s->DelData(u, v);
    }
}

void LinkSeriesToDepth(DATA* series, DATAFLOAT& depth, DepthInterval interval,
                       const std::function<void(unsigned long)>& walked) {
    DATA* s = StorageOf(series);
    if (!s || depth.NumbElements() < 2) return;
    const float dmin = *depth.MinIndex(), dmax = *depth.MaxIndex();
    const float before = std::max(dmin, interval.lo), after = std::min(dmax, interval.hi);
    auto report = [&](unsigned long n) {
        if (walked) walked(n);
    };
    // Records ahead of u still carry their times; records before it already
    // carry depths, so no lookup by index is made on the series meanwhile.
    for (unsigned long u = 1; u < s->NumbElements();) {
        const float t = s->GetIndex(u, 1);
        if (!(t >= before)) {
            // The run of records before the table or the interval (a time
            // that is no number counts as before).
            unsigned long v = u;
            while (v + 1 < s->NumbElements() && !(s->GetIndex(v + 1, 1) >= before)) ++v;
            report(v - u + 1);
            s->DelData(u, v);
            continue;
        }
        if (t > after) {
            report(s->NumbElements() - u);
            s->DelData(u, s->NumbElements() - 1);
            break;
        }
        report(1);
        const float d = depth.Value(t, 1);
        if (depth.IsNullFloat(d)) {
            s->DelData(u, u);  // a gap in the depth table: no depth to give
            continue;
        }
        s->SetIndex(d, u);
        ++u;
    }
    s->Sorting(nullptr);
    DropRepeatedIndexes(s);
    s->Sorting(nullptr);
}

void AddSurveyDepth(SurveyWindowParts& w) {
    LoadDepthTable(w.Widget(), w.PlotPlanName());
    w.Plot().SetMode(kPlanRelayout);
    w.Paint();
    w.Plot().Command(PlotCommand::AlignIndex);
    w.Paint();
}

void LinkSurveyToDepth(SurveyWindowParts& w) {
    const std::vector<OBJ*> curves =
        GetHeadObj() ? GetHeadObj()->SearchAll(w.PlotPlanName().c_str(), DATAFLOAT::kClassName, 2)
                     : std::vector<OBJ*>{};
    DATAFLOAT* depth = nullptr;
    DATAFLOAT* time = nullptr;
    std::optional<DepthInterval> interval;
    std::vector<DATAFLOAT*> linked;
    for (OBJ* o : curves) {
        auto* c = static_cast<DATAFLOAT*>(o);
        if (Contains(o->Name(), "Глубина")) {
            depth = c;
            continue;
        }
        linked.push_back(c);
        if (Contains(o->Name(), "Время")) {
            time = c;
            interval = LinkInterval(c);
        }
    }
    // Without a depth table, or without a time series to mark the interval,
    // nothing is linked.
    if (depth && time && interval) {
        RewriteGuard guard(w.Widget());
        unsigned long total = 0, count = 0;
        for (DATAFLOAT* c : linked) total += c->NumbElements();
        auto progress = std::make_unique<TProgressForm>(w.Widget());
        progress->setWindowTitle("Привязка к глубине");
        progress->ButtonBreak->hide();
        progress->ButtonBreak->setEnabled(false);
        progress->ProgressBar->setRange(0, 100);
        progress->TextProgBar->clear();
        progress->show();
        int shown = -1;
        // The bar is redrawn directly: no events are processed during the
        // rewrite, so nothing can act on the curves half-way.
        auto walked = [&](unsigned long n) {
            count += n;
            const int percent =
                total ? int(std::min<unsigned long>(count * 100 / total, 100)) : 100;
            if (percent == shown) return;
            shown = percent;
            progress->ProgressBar->setValue(percent);
            progress->repaint();
        };
        std::set<DATA*> done;
        for (DATAFLOAT* c : linked) {
            c->TypeIndex("глубина");
            const char typeA = 3;
            DataFloatLegParam(c, "TYPEDRAWA", &typeA);
            if (Contains(c->Name(), "Время")) DataFloatLegParam(c, "TITLEA", "Глубина");
            DATA* storage = StorageOf(c);
            if (storage != c) storage->TypeIndex("глубина");
            // Two views of one coil series link it once.
            if (!done.insert(storage).second) continue;
            LinkSeriesToDepth(c, *depth, *interval, walked);
        }
        w.Plot().DropHover();
        w.Plot().SetPicked(nullptr, w.Plot().PickedKind());
        w.Plot().SetMoved(nullptr);
        delete_DATAFLOAT(depth);
        if (LINK* link = time->LinkCurrent(); link && link->NumbElements() > 1)
            link->DelLabel(1UL, link->NumbElements() - 1);
        w.Paint();
        w.Plot().Command(PlotCommand::FitIndexCommon);
        w.Paint();
        for (const char* row : {"Время", "Время прибора", "Время записи"})
            RemoveRow(w.ValueListEditor, row);
    }
    w.Plot().DropHover();
    w.Plot().SetPicked(nullptr, w.Plot().PickedKind());
}
