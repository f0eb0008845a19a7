// "Чтение из файла" of a survey data file of 6.25, 25 and 100 MB (the range
// is the size in 6.25 MB steps), the whole way to the first finished paint
// of the shown window: how long the window's thread went without serving
// its event loop (the longest gap between the ticks of a 1 ms timer,
// counting the stretch before the first tick and after the last) and its
// own CPU time inside that gap, the total time, and the peak resident
// memory of the opening (the high-water mark reset before it).
// The gaps are also given apart for the reading (while the progress window
// is up) and for the showing after it, whose last step repaints the window
// fitted to every sample.
//
// Two files: ten float channels (26 million values) and a ВЕРОН survey whose
// rows carry the 27-channel coil row (624 thousand rows).
//
// The 100 MB ВЕРОН file is also opened as the first opening of a fresh
// process, a process each run: what the process has not used yet (the
// window's code and fonts, the memory of its series, the drawing's tables)
// is paid for by that opening, not by the ones after it; the process then
// opens it a second and a third time.
//
// Then the window the 100 MB ВЕРОН file opened: its full redraw (as after
// "АМ", every sample of the curves and of the coil column) and a scroll
// step with the repaint it brings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMetaEnum>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../tests/survey/record_files.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/obj.h"
#include "heartbeat.h"
#include "offscreen_main.h"
#include "survey/readfromfile.h"
#include "survey/realtime_survey_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kStepBytes = 100u << 16;  // 6.25 MB

// Peak resident memory since the last reset, in MiB.
double PeakRssMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

fs::path WriteSurvey(const std::string& name, const std::string& type, const std::string& names,
                     size_t coilFloats, size_t floats, size_t bytes) {
    const size_t rowBytes = 4 + coilFloats * 4 + floats * 4;
    const size_t rows = bytes / rowBytes;
    std::vector<uint8_t> data;
    data.reserve(rows * rowBytes);
    for (size_t r = 0; r < rows; ++r) {
        recordtest::PutI32(data, int32_t(1700000000 + r));
        for (size_t c = 0; c < coilFloats; ++c)
            recordtest::PutF32(data, float(1000 * std::sin(0.01 * double(r) + double(c))));
        for (size_t c = 0; c < floats; ++c)
            recordtest::PutF32(data, float(c * 10) + float((r * 7919 + c) % 1000) / 10.0f);
    }
    const std::vector<uint8_t> file = recordtest::SurveyFile(type, names, "Индекс время", data);
    const fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

void CloseWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* s = dynamic_cast<TREALTIME_SURVEY_TOOL*>(w);
        if (!s) continue;
        s->close();
        delete s;
    }
    QApplication::processEvents();
}

// Tells when the progress window has gone: the reading is over then.
class ProgressGone : public QObject {
  public:
    ProgressGone() { qApp->installEventFilter(this); }
    ~ProgressGone() override { qApp->removeEventFilter(this); }
    bool gone = false;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<TProgressForm*>(o))
            connect(o, &QObject::destroyed, this, [this] { gone = true; });
        return false;
    }
};

// One opening of the file up to the window's first paint, watched by a
// heartbeat whose phase turns when the progress window goes.
struct Opening {
    bool opened = false, shown = false;
    double totalMs = 0;
};
Opening OpenWatched(const fs::path& file, Heartbeat& beat) {
    FirstPaint painted(
        [](QWidget* w) { return dynamic_cast<TREALTIME_SURVEY_TOOL*>(w) != nullptr; });
    Opening o;
    const auto start = std::chrono::steady_clock::now();
    beat.Start();
    o.opened = OpenRecordFile(nullptr, file);
    o.shown = o.opened && painted.Wait();
    beat.Stop();
    o.totalMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return o;
}

void Open(benchmark::State& state, const fs::path& file) {
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    GapCounters worstGap, worstReading, worstShowing;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CloseWindows();
        ResetPeakRss();
        const double before = PeakRssMiB();
        ProgressGone progress;
        Heartbeat beat([&] { return progress.gone ? 1 : 0; });
        state.ResumeTiming();
        const Opening o = OpenWatched(file, beat);
        state.PauseTiming();
        worstReading.Take(beat, 0);
        worstShowing.Take(beat, 1);
        worstGap.Take(beat, 0);
        worstGap.Take(beat, 1);
        peak = std::max(peak, PeakRssMiB() - before);
        if (!o.opened)
            state.SkipWithError("the file did not open");
        else if (!o.shown)
            state.SkipWithError("the window did not paint");
        state.ResumeTiming();
    }
    CloseWindows();
    ResetIo();
    worstGap.Report(state);
    worstReading.Report(state, "reading_gap");
    worstShowing.Report(state, "showing_gap");
    state.counters["peak_rss_growth_MiB"] = peak;
    state.counters["file_MiB"] = double(fs::file_size(file)) / (1 << 20);
}

void BM_OpenFloatSurveyFile(benchmark::State& state) {
    const fs::path file = WriteSurvey("orvik-bench-float.dev", "КЕБ7",
                                      "ВремяДата P,МПа T,C U,В I,A Tp,C P1 P2 P3 P4 T1 ", 0, 10,
                                      kStepBytes * size_t(state.range(0)));
    Open(state, file);
}

void BM_OpenVeronSurveyFile(benchmark::State& state) {
    const fs::path file =
        WriteSurvey("orvik-bench-veron.dev", "ВЕРОН", "ВремяДата ЛМкатушка ЛМ P,МПа T,C U,В I,A ",
                    27, 5, kStepBytes * size_t(state.range(0)));
    Open(state, file);
}

// The option that makes this program a fresh process opening one file.
constexpr const char* kFirstOpeningOption = "--first-opening=";
// Openings of the file in the fresh process: the first, second and third.
constexpr int kOpeningsInProcess = 3;

// What the window's thread did between the events it handled: each stretch
// from the start of one event's delivery to the start of the next, named by
// the event that began it (its type and its receiver's class), the first
// named "start" (the opening's own call up to its first event). A stretch
// holds the event's handler and what runs after it before the event loop
// delivers the next event. The progress window's calls are the reading's
// calls on the window's thread, numbered from 0 in their order (the steps
// that make the window and prepare its showing, each piece appended, the
// fit); the quit of the reading's loop begins the stretch that shows the
// window.
class Stretches : public QObject {
  public:
    using Clock = std::chrono::steady_clock;
    struct Stretch {
        std::string name;
        double ms = 0;
    };
    void Start() {
        list_.clear();
        name_ = "start";
        last_ = Clock::now();
        qApp->installEventFilter(this);
    }
    const std::vector<Stretch>& Stop() {
        qApp->removeEventFilter(this);
        Close(Clock::now());
        return list_;
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        Close(Clock::now());
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(e->type());
        name_ = std::string(type ? type : std::to_string(int(e->type())).c_str()) + " " +
                o->metaObject()->className();
        if (e->type() == QEvent::MetaCall && qobject_cast<TProgressForm*>(o))
            name_ = "reading's call " + std::to_string(calls_++);
        if (e->type() == QEvent::MetaCall && qobject_cast<QEventLoop*>(o)) name_ = "finish, show";
        return false;
    }

  private:
    void Close(Clock::time_point now) {
        list_.push_back({name_, std::chrono::duration<double, std::milli>(now - last_).count()});
        last_ = now;
    }
    std::vector<Stretch> list_;
    std::string name_;
    Clock::time_point last_;
    int calls_ = 0;
};

// The longest stretch of each name and how many stretches had it, longest
// first, on the standard error: "name count longest_ms; ...".
void PrintStretches(int opening, const std::vector<Stretches::Stretch>& list) {
    std::map<std::string, std::pair<int, double>> by;
    for (const Stretches::Stretch& s : list) {
        auto& [count, longest] = by[s.name];
        ++count;
        longest = std::max(longest, s.ms);
    }
    std::vector<std::pair<std::string, std::pair<int, double>>> sorted(by.begin(), by.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
    std::fprintf(stderr, "opening %d:", opening);
    for (size_t i = 0; i < sorted.size() && i < 8; ++i)
        std::fprintf(stderr, " %s ×%d %.1f ms;", sorted[i].first.c_str(), sorted[i].second.first,
                     sorted[i].second.second);
    std::fprintf(stderr, "\n");
}

// In the fresh process: the file opened kOpeningsInProcess times, one line
// each on the standard output: the longest gap and its CPU, the reading's
// and the showing's, and the whole opening's time, in milliseconds. With
// ORVIK_BENCH_STRETCHES set, each opening's stretches on the standard error.
int FirstOpening(const fs::path& file) {
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    const bool stretches = std::getenv("ORVIK_BENCH_STRETCHES") != nullptr;
    for (int i = 0; i < kOpeningsInProcess; ++i) {
        ProgressGone progress;
        Heartbeat beat([&] { return progress.gone ? 1 : 0; });
        Stretches steps;
        if (stretches) steps.Start();
        const Opening o = OpenWatched(file, beat);
        if (stretches) PrintStretches(i + 1, steps.Stop());
        if (!o.opened || !o.shown) return 1;
        std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f\n",
                    std::max(beat.WorstMs(0), beat.WorstMs(1)), beat.LongestGapCpuMs(),
                    beat.WorstMs(0), beat.WorstCpuMs(0), beat.WorstMs(1), beat.WorstCpuMs(1),
                    o.totalMs);
        std::fflush(stdout);
        CloseWindows();
    }
    ResetIo();
    return 0;
}

// The median and the largest of some figures.
void ReportSpread(benchmark::State& state, const std::string& name, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    state.counters[name + "_median_ms"] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    state.counters[name + "_max_ms"] = v.back();
}

// Each run starts this program anew to open the file three times; its time
// is the first opening's own (manual time), its counters the median and the
// largest over the runs: of the first opening's gaps, and of the longest gap
// of the second and of the third opening.
void BM_OpenVeronSurveyFileFirstInProcess(benchmark::State& state) {
    const fs::path file =
        WriteSurvey("orvik-bench-veron.dev", "ВЕРОН", "ВремяДата ЛМкатушка ЛМ P,МПа T,C U,В I,A ",
                    27, 5, kStepBytes * size_t(state.range(0)));
    std::vector<double> gap, cpu, reading, showing, second, third;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromStdString(kFirstOpeningOption + file.string())});
        double f[kOpeningsInProcess][7] = {};
        bool read = child.waitForFinished(600000) && child.exitCode() == 0;
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (int i = 0; read && i < kOpeningsInProcess; ++i)
            read = i < lines.size() &&
                   std::sscanf(lines[i].constData(), "%lf %lf %lf %lf %lf %lf %lf", &f[i][0],
                               &f[i][1], &f[i][2], &f[i][3], &f[i][4], &f[i][5], &f[i][6]) == 7;
        if (!read) {
            state.SkipWithError("the fresh process did not open the file");
            break;
        }
        gap.push_back(f[0][0]);
        cpu.push_back(f[0][1]);
        reading.push_back(f[0][2]);
        showing.push_back(f[0][4]);
        second.push_back(f[1][0]);
        third.push_back(f[2][0]);
        state.SetIterationTime(f[0][6] / 1000);
    }
    ReportSpread(state, "longest_gap", gap);
    ReportSpread(state, "longest_gap_cpu", cpu);
    ReportSpread(state, "reading_gap", reading);
    ReportSpread(state, "showing_gap", showing);
    ReportSpread(state, "second_gap", second);
    ReportSpread(state, "third_gap", third);
}

// The window of the 100 MB ВЕРОН file, opened once.
TREALTIME_SURVEY_TOOL* VeronWindow() {
    static TREALTIME_SURVEY_TOOL* shown = nullptr;
    if (shown) return shown;
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    const fs::path file =
        WriteSurvey("orvik-bench-veron.dev", "ВЕРОН", "ВремяДата ЛМкатушка ЛМ P,МПа T,C U,В I,A ",
                    27, 5, kStepBytes * 16);
    CloseWindows();
    FirstPaint painted(
        [](QWidget* w) { return dynamic_cast<TREALTIME_SURVEY_TOOL*>(w) != nullptr; });
    if (!OpenRecordFile(nullptr, file) || !painted.Wait()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<TREALTIME_SURVEY_TOOL*>(w)) shown = s;
    return shown;
}

void BM_RedrawVeronSurveyFile(benchmark::State& state) {
    TREALTIME_SURVEY_TOOL* w = VeronWindow();
    if (!w) {
        state.SkipWithError("the file did not open");
        return;
    }
    for (auto _ : state) {
        w->Plot().SetMode(1);
        w->Paint();
    }
}

void BM_ScrollVeronSurveyFile(benchmark::State& state) {
    TREALTIME_SURVEY_TOOL* w = VeronWindow();
    if (!w) {
        state.SkipWithError("the file did not open");
        return;
    }
    int pos = 0;
    for (auto _ : state) {
        pos = pos >= 31000 ? 1 : pos + 1;
        w->SCROLL_GRAPH_BOXScroll(pos);
    }
}

BENCHMARK(BM_OpenFloatSurveyFile)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenVeronSurveyFile)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenVeronSurveyFileFirstInProcess)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_RedrawVeronSurveyFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollVeronSurveyFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const size_t n = std::strlen(kFirstOpeningOption);
    if (argc == 2 && std::strncmp(argv[1], kFirstOpeningOption, n) == 0)
        return RunOffscreen(argc, argv, [&] { return FirstOpening(argv[1] + n); });
    return RunOffscreenBenchmarks(argc, argv, [] {
        CloseWindows();
        ResetIo();
        fs::remove(fs::temp_directory_path() / "orvik-bench-float.dev");
        fs::remove(fs::temp_directory_path() / "orvik-bench-veron.dev");
    });
}
