// "Чтение из файла" in the record dialog, the whole way to the shown viewer,
// as the user waits for it: how long the window's thread went without
// serving its event loop (the longest gap between the ticks of a 1 ms
// timer), with the total time as the benchmark's time.
//
// A LAS file of one-second rows on 8 curves of 3.75, 15 and 60 MB (the range
// is the size in 3.75 MB steps), and a КЕБ4 "Version2.0" record of 1/16, 1/4
// and the whole of a full memory (the range is the share in sixteenths).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/globals.h"
#include "base/recordfile2.h"
#include "base/userio.h"
#include "gaugememory.h"
#include "heartbeat.h"
#include "lastext.h"
#include "offscreen_main.h"
#include "recorddialog/dialoghost.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "records/recordload.h"
#include "viewers/datadevvis.h"
#include "viewers/visform.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kLasStepBytes = 15u << 18;  // 3.75 MB

void CloseWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WriteFile(const fs::path& file, const void* data, size_t size) {
    std::ofstream(file, std::ios::binary)
        .write(static_cast<const char*>(data), std::streamsize(size));
}

// The file loaded through the record dialog's load mode, as "Продолжить"
// runs it; the counters say the longest gap and the file's size.
void LoadThroughTheDialog(benchmark::State& state, const fs::path& file) {
    Io().askYesNo = [](QWidget*, const std::string&, const std::string&) { return false; };
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    CommandLineOptions = "/all";
    RecordSource = kRecordFromFile;
    RecordDialogStartDelayMs = 0;
    double worst = 0;
    for (auto _ : state) {
        TSAVEDATSETUP d(kRecordModeLoadFile);
        SAVEDATSETUP = &d;
        DialogHost host(d);
        std::string path = file.string();
        Heartbeat beat;
        const auto start = Clock::now();
        beat.Start();
        LoadRecordFile(host, path);
        worst = std::max(worst, beat.Stop());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        SAVEDATSETUP = nullptr;
        CloseWindows();
    }
    state.counters["longest_gap_ms"] = worst;
    state.counters["file_MiB"] = double(fs::file_size(file)) / (1 << 20);
    ResetIo();
}

void BM_LasLoadHeartbeat(benchmark::State& state) {
    RegisterConvertedCurvesViewer();
    const size_t bytes = kLasStepBytes * size_t(state.range(0));
    const std::string las = OneSecondLasOfBytes(bytes);
    const fs::path file = fs::temp_directory_path() / "orvik-bench-heartbeat.las";
    WriteFile(file, las.data(), las.size());
    LoadThroughTheDialog(state, file);
    fs::remove(file);
}
BENCHMARK(BM_LasLoadHeartbeat)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GaugeRecordLoadHeartbeat(benchmark::State& state) {
    RegisterDeviceDataViewer();
    std::vector<uint8_t> image = FullKeb4Dump();
    // Whole records of 8 bytes.
    image.resize(image.size() * size_t(state.range(0)) / 16 / 8 * 8);
    Version2Head head;
    head.model = "КЕБ4";
    head.calibration = Keb4Table();
    head.periods = {1, 1, 1, 1, 1, 1, 1, 1};
    head.counts = {0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> bytes = *BuildVersion2Record(head, image);
    const fs::path file = fs::temp_directory_path() / "orvik-bench-heartbeat.dev";
    WriteFile(file, bytes.data(), bytes.size());
    LoadThroughTheDialog(state, file);
    fs::remove(file);
}
BENCHMARK(BM_GaugeRecordLoadHeartbeat)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
