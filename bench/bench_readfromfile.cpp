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
// Then the window the 100 MB ВЕРОН file opened: its full redraw (as after
// "АМ", every sample of the curves and of the coil column) and a scroll
// step with the repaint it brings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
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
        FirstPaint painted(
            [](QWidget* w) { return dynamic_cast<TREALTIME_SURVEY_TOOL*>(w) != nullptr; });
        state.ResumeTiming();
        beat.Start();
        const bool opened = OpenRecordFile(nullptr, file);
        const bool shown = opened && painted.Wait();
        state.PauseTiming();
        beat.Stop();
        worstReading.Take(beat, 0);
        worstShowing.Take(beat, 1);
        worstGap.Take(beat, 0);
        worstGap.Take(beat, 1);
        peak = std::max(peak, PeakRssMiB() - before);
        if (!opened) state.SkipWithError("the file did not open");
        else if (!shown) state.SkipWithError("the window did not paint");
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

BENCHMARK(BM_OpenFloatSurveyFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenVeronSurveyFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedrawVeronSurveyFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollVeronSurveyFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, [] {
        CloseWindows();
        ResetIo();
        fs::remove(fs::temp_directory_path() / "orvik-bench-float.dev");
        fs::remove(fs::temp_directory_path() / "orvik-bench-veron.dev");
    });
}
