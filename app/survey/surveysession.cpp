/*
 * Carries live samples from the poll thread into the window's data series, and hands calibration
 * table snapshots back to that thread. The callbacks given to the thread touch only the Shared
 * block, under its mutex; a timer on the window's thread swaps the queue out, appends the samples
 * to the series and value rows, and then answers a pending table request. Start must empty the
 * queue and clear SurveyStop before it launches the thread. Stop halts the timer, joins the thread
 * and only then drops what is still queued.
 */
#include "survey/surveysession.h"

#include <QStatusBar>
#include <QTableWidget>
#include <algorithm>
#include <cstring>
#include <optional>

#include "base/globals.h"
#include "base/pressurecurves.h"
#include "base/recordnames.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "link/surveyflags.h"
#include "survey/surveywindowparts.h"
#include "survey/valuelist.h"

namespace {

bool IsClass(OBJ* o, const char* name) {
    return std::strcmp(o->TypeObj(), name) == 0;
}

// Minutes from the series' start index. The subtraction is done in long double because minutes
// since 1970 exceed 16,777,216, where a float starts to lose whole numbers: t = 1700000040 is
// minute 28333334, and with a start index of 28333330 the result is 4.
float MinutesOf(int64_t t, DATA* series) {
    return float(static_cast<long double>(t) / 60.0L - series->GetStartIndex());
}

// The time series keeps the first sample's time and the latest one: two
// points, the second overwritten in place.
void AppendTime(DATA* series, float x) {
    // NumbElements is one more than the number of points, so up to 2 means that the second point
    // is still missing. The argument type picks the overload: the float x appends at that index,
    // 2UL overwrites element 2.
    if (series->NumbElements() <= 2)
        series->SetData(&x, x);
    else
        series->SetData(&x, 2UL);
}

// Device time is excluded so that AppendTime does not squeeze it to two points.
bool IsTimeSeries(const char* name) {
    return Contains(name, kTimeChannel) && !Contains(name, kDeviceTimeChannel);
}

// The float curves and multi-channel series whose names carry one of the
// window's plan names, oldest first.
std::vector<ObjRef> FindLiveSeries(const SurveyWindowParts& w) {
    std::vector<ObjRef> out;
    OBJ* root = GetHeadObj();
    if (!root) return out;
    const std::string* plans[] = {&w.PlotPlanName(), &w.DecayPlanName()};
    for (OBJ* o = root->FirstChild(); o; o = o->NextSibling()) {
        if (!IsClass(o, DATAFLOAT::kClassName) && !IsClass(o, DATAFLOATDIM::kClassName)) continue;
        // An empty plan name is skipped, and the break keeps a series that matches both plans from
        // being listed twice and taking each sample twice.
        for (const std::string* p : plans)
            if (!p->empty() && Contains(o->Name(), p->c_str())) {
                out.emplace_back(o);
                break;
            }
    }
    // The root lists its newest child first.
    std::reverse(out.begin(), out.end());
    return out;
}

// The window's series that are still alive, each checked once.
std::vector<DATA*> LiveSeriesOf(SurveyWindowParts& w) {
    std::optional<std::vector<ObjRef>>& found = w.LiveSeries();
    // An empty result counts as found too, so series created after the first search are not picked
    // up.
    if (!found) found = FindLiveSeries(w);
    std::vector<DATA*> out;
    out.reserve(found->size());
    for (const ObjRef& r : *found)
        if (OBJ* o = r.get()) out.push_back(static_cast<DATA*>(o));
    return out;
}

// The channel a series stands for: the first entry of kVeronChannelOrder found in its name, so the
// order of that list decides between overlapping names. The coil entry fits only a multi-channel
// series; a float curve with that piece in its name goes on to the later entries. Null means the
// series takes no samples.
const char* VeronClass(OBJ* o) {
    for (const char* c : kVeronChannelOrder) {
        if (std::strcmp(c, "ЛМкатушка") == 0 && !IsClass(o, DATAFLOATDIM::kClassName)) continue;
        if (Contains(o->Name(), c)) return c;
    }
    return nullptr;
}

// Gives each series the part of the sample that belongs to its channel. A channel absent from the
// sample adds no point, so the series may differ in length.
void ApplyVeron(const std::vector<DATA*>& live, const SurveySample& s) {
    for (DATA* series : live) {
        const bool dim = IsClass(series, DATAFLOATDIM::kClassName);
        const char* c = VeronClass(series);
        if (!c) continue;
        const float x = MinutesOf(s.time, series);
        if (dim) {
            // An empty coil row has no floats to point at, so it adds nothing.
            if (std::strcmp(c, "ЛМкатушка") == 0 && !s.coil.empty())
                series->SetData(s.coil.data(), x);
            continue;
        }
        if (std::strcmp(c, kTimeChannel) == 0) {
            AppendTime(series, x);
            continue;
        }
        for (const auto& [channel, value] : s.values)
            if (std::strcmp(channel, c) == 0) {
                float v = value;
                series->SetData(&v, x);
                break;
            }
    }
}

// Unlike ApplyVeron, this matches a channel by its presence in the series' name and does not stop
// at the first hit: a series gets one point per matching channel.
void ApplyPressureTool(const SurveyWindowParts& w, const std::vector<DATA*>& live,
                       const SurveySample& s) {
    for (DATA* series : live) {
        if (!IsClass(series, DATAFLOAT::kClassName) ||
            !Contains(series->Name(), w.PlotPlanName().c_str()))
            continue;
        const float x = MinutesOf(s.time, series);
        for (const auto& [channel, value] : s.values)
            if (Contains(series->Name(), channel)) {
                float v = value;
                series->SetData(&v, x);
            }
        if (IsTimeSeries(series->Name())) AppendTime(series, x);
    }
}

// Copies a curve into plain sorted points, or gives nullopt when it is absent or of another class.
// Points begin at element 1; an empty curve gives a table without points. The stable sort keeps
// the stored order of equal indexes.
std::optional<SurveyTable> TableOf(DATA* series) {
    if (!series || !IsClass(series, DATAFLOAT::kClassName)) return std::nullopt;
    auto* f = static_cast<DATAFLOAT*>(series);
    SurveyTable t;
    t.nullValue = f->NullFloat();
    for (unsigned long i = 1; i < f->NumbElements(); ++i)
        t.points.emplace_back(f->GetIndex(i, 1), DATAFLOAT::ReadValue(f->GetData(i, 1)));
    std::stable_sort(t.points.begin(), t.points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return t;
}

}  // namespace

void ApplySurveySamples(SurveyWindowParts& w, std::span<const SurveySample> samples) {
    // Looked up only when a real sample comes, so a batch of notices does not fix the window's
    // list of series too early.
    std::optional<std::vector<DATA*>> live;
    for (const SurveySample& s : samples) {
        if (!s.notice.empty()) {
            w.SBRT->showMessage(QString::fromUtf8(s.notice));
            continue;
        }
        // The link is back.
        if (w.SBRT->currentMessage() == QString::fromUtf8(kNoLinkNotice)) w.SBRT->clearMessage();
        // Nothing that runs between two samples of one call deletes a series.
        if (!live) live = LiveSeriesOf(w);
        if (SurveyInstrument(w.Family()).surveyWindow.decayPanel)
            ApplyVeron(*live, s);
        else
            ApplyPressureTool(w, *live, s);
        for (const auto& [key, text] : s.rows)
            SetRowValue(w.ValueListEditor, QString::fromUtf8(key), QString::fromUtf8(text));
        // Notices do not get here, so they never count as unsaved samples.
        w.CountSamples(1);
    }
}

void ApplySurveySample(SurveyWindowParts& w, const SurveySample& s) {
    ApplySurveySamples(w, std::span<const SurveySample>(&s, 1));
}

// The snapshot holds copied numbers, no pointers into the object tree, so the poll thread can read
// it while the window's thread changes or deletes the curves. Without a plan name it is empty, not
// null.
std::shared_ptr<const SurveyTables> TakeSurveyTables(const SurveyWindowParts& w) {
    auto t = std::make_shared<SurveyTables>();
    if (w.KolibrPlanName().empty()) return t;
    auto table = [&](const char* suffix) {
        return TableOf(FindNamedAs<DATAFLOAT>(w.KolibrPlanName() + suffix));
    };
    t->tp = table("&TPKOLIBR");
    t->t = table("&TKOLIBR");
    t->gamma = table("&GKKOLIBR");
    t->dielectric = table("&DIELKOLIBR");
    if (DATA* set = FindPressureCurveSet(w.KolibrPlanName())) {
        t->hasPressure = true;
        for (unsigned long i = 1; i < set->NumbElements(); ++i) {
            DATAFLOAT* curve = PressureCurveAt(*set, i);
            // The set's index is the key of the curve. A missing curve keeps its key, with no
            // table.
            t->pressure.emplace_back(set->GetIndex(i, 1),
                                     curve ? TableOf(curve) : std::optional<SurveyTable>());
        }
        std::stable_sort(t->pressure.begin(), t->pressure.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return t;
}

// What the thread and the window's thread share, under its mutex.
struct SurveyPollSession::Shared {
    std::mutex mutex;
    // The _any variant is needed because only it can wait with a stop token.
    std::condition_variable_any tablesArrived;
    std::vector<SurveySample> samples;
    bool tablesWanted = false;
    std::shared_ptr<const SurveyTables> tables;
    // Grows with each snapshot handed over, so a waiting thread can tell a new one from the old
    // one and from a spurious wake-up.
    uint64_t tablesGeneration = 0;
};

SurveyPollSession::SurveyPollSession(SurveyWindowParts* window)
    : QObject(window->Widget()), window_(window), shared_(std::make_shared<Shared>()) {
    handOver_.setInterval(kHandOverMs);
    connect(&handOver_, &QTimer::timeout, this, [this] { HandOver(); });
}

SurveyPollSession::~SurveyPollSession() {
    // Stop also sets SurveyStop, which the jthread's own destructor would not do.
    Stop();
}

SurveyPollSession::Hold::Hold(SurveyPollSession& session) : session_(&session) {
    // A count, so holds can nest. It has no lock: holds must begin and end on the window's thread.
    ++session.holds_;
}

SurveyPollSession::Hold::~Hold() {
    // The pointer reads as null when the session was destroyed before the hold ended.
    if (session_) --session_->holds_;
}

size_t SurveyPollSession::SamplesWaiting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->samples.size();
}

void SurveyPollSession::TakeQueued() {
    std::vector<SurveySample> samples;
    {
        // Only the swap is done under the lock, so the thread can go on queuing while the series
        // are written.
        std::lock_guard lock(shared_->mutex);
        if (holds_ == 0) samples.swap(shared_->samples);
    }
    ApplySurveySamples(*window_, samples);
    // Counts notices too, unlike the window's own sample count.
    applied_ += samples.size();
}

void SurveyPollSession::HandOver() {
    ++handOvers_;
    TakeQueued();
    bool wanted = false;
    {
        std::lock_guard lock(shared_->mutex);
        wanted = shared_->tablesWanted;
    }
    if (wanted) {
        // Built outside the lock, because copying the tables would otherwise block the thread's
        // deliveries.
        std::shared_ptr<const SurveyTables> tables = TakeSurveyTables(*window_);
        {
            std::lock_guard lock(shared_->mutex);
            shared_->tables = std::move(tables);
            shared_->tablesWanted = false;
            ++shared_->tablesGeneration;
        }
        shared_->tablesArrived.notify_all();
    }
}

void SurveyPollSession::Start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->samples.clear();
        shared_->tablesWanted = false;
    }
    SurveyPollSetup setup;
    setup.family = window_->Family();
    setup.all = HasOption("/all");
    setup.turns = &turns_;
    // The callbacks own a share of the block instead of pointing at the session.
    setup.deliver = [shared = shared_](SurveySample s) {
        std::lock_guard lock(shared->mutex);
        shared->samples.push_back(std::move(s));
    };
    setup.tables = [shared = shared_](std::stop_token stop) {
        std::unique_lock lock(shared->mutex);
        // Read under the lock before the request is made, so the answer to it cannot be missed.
        // The wait ends on a new snapshot, a stop or TablesBound; in the last two cases the
        // previous snapshot is returned, which may be null.
        const uint64_t asked = shared->tablesGeneration;
        shared->tablesWanted = true;
        shared->tablesArrived.wait_for(lock, stop, TablesBound,
                                       [&] { return shared->tablesGeneration != asked; });
        return shared->tables;
    };
    // Cleared before the thread starts, or it would see the stop of the previous run.
    SurveyStop = 0;
    // Until this instrument answers, no number is known: a silent one never
    // shows (nor saves) the number of the one polled before.
    SurveyDeviceNumber = 0;
    handOver_.start();
    thread_ =
        std::jthread([setup = std::move(setup)](std::stop_token stop) { PollSurvey(stop, setup); });
}

std::chrono::milliseconds SurveyPollSession::Stop() {
    const auto start = std::chrono::steady_clock::now();
    handOver_.stop();
    if (thread_.joinable()) {
        SurveyStop = 1;
        // The join blocks the window's thread, so no table request can be answered any more: the
        // token is what wakes a thread waiting for one. The mutex must not be held here, since a
        // last delivery needs it.
        thread_.request_stop();
        thread_.join();
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->samples.clear();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}
