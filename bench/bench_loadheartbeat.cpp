// "Чтение из файла" in the record dialog, the whole way from "Продолжить" to
// the first finished paint of the viewer it opens, as the user waits for
// it: how long the window's thread went without serving its event loop (the
// longest gap between the ticks of a 1 ms timer) and its own CPU time inside
// that gap, with the total time as the benchmark's time.
//
// A LAS file of one-second rows on 8 curves of 3.75, 15 and 60 MB (the range
// is the size in 3.75 MB steps); a КЕБ4 "Version2.0" record of 1/16, 1/4
// and the whole of a full memory (the range is the share in sixteenths); a
// ФЕЛ-А DAT file of 36 and 144 MB (58,635 and 234,540 frames; the range is
// the size in 36 MB steps) into "Дефектоскоп ОРП"; a full ФЕЛ-А memory
// (17,825,792 bytes) and a full flowmeter memory (2,162,688 bytes) as
// "Version2.0" records into their viewers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/globals.h"
#include "base/recordfile2.h"
#include "base/userio.h"
#include "devsim/record_images.h"
#include "gaugememory.h"
#include "heartbeat.h"
#include "lastext.h"
#include "offscreen_main.h"
#include "recorddialog/dialoghost.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "records/recordload.h"
#include "toolviewers/defectoscopewindow.h"
#include "toolviewers/flowmakers.h"
#include "toolviewers/flowviewer.h"
#include "viewers/curveviewer.h"
#include "viewers/datadevvis.h"
#include "viewers/visform.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kLasStepBytes = 15u << 18;  // 3.75 MB
constexpr size_t kDatFrameBytes = 614;       // ФЕЛ-А
constexpr size_t kDatFramesOf144MB = 234540;
constexpr size_t kFelMemory = 17825792;
constexpr size_t kFlowMemory = 2162688;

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
// runs it, until the viewer it opens has painted; the counters say the
// longest gap, the window thread's CPU in it and the file's size.
void LoadThroughTheDialog(benchmark::State& state, const fs::path& file) {
    Io().askYesNo = [](QWidget*, const std::string&, const std::string&) { return false; };
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    CommandLineOptions = "/all";
    RecordSource = kRecordFromFile;
    RecordDialogStartDelayMs = 0;
    GapCounters worst;
    for (auto _ : state) {
        TSAVEDATSETUP d(kRecordModeLoadFile);
        SAVEDATSETUP = &d;
        DialogHost host(d);
        std::string path = file.string();
        FirstPaint painted([](QWidget* w) { return dynamic_cast<CurveViewer*>(w) != nullptr; });
        Heartbeat beat;
        const auto start = Clock::now();
        beat.Start();
        LoadRecordFile(host, path);
        if (!painted.Wait()) state.SkipWithError("no viewer painted");
        beat.Stop();
        worst.Take(beat, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        SAVEDATSETUP = nullptr;
        CloseWindows();
    }
    worst.Report(state);
    state.counters["file_MiB"] = double(fs::file_size(file)) / (1 << 20);
    ResetIo();
}

void LoadBytes(benchmark::State& state, const char* name, const std::vector<uint8_t>& bytes) {
    const fs::path file = fs::temp_directory_path() / name;
    WriteFile(file, bytes.data(), bytes.size());
    LoadThroughTheDialog(state, file);
    fs::remove(file);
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
    LoadBytes(state, "orvik-bench-heartbeat.dev", *BuildVersion2Record(head, image));
}
BENCHMARK(BM_GaugeRecordLoadHeartbeat)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ФЕЛ-А frames as the DAT export writes them: T and TP codes, 100 and 50
// probe channels and the depth rising a centimetre a frame; bytes 0 and 1
// alike in every frame, as the model test wants.
std::vector<uint8_t> FelADatFile(size_t frames) {
    std::vector<uint8_t> b(frames * kDatFrameBytes, 0);
    auto put = [&](size_t at, float v) { std::memcpy(&b[at], &v, 4); };
    for (size_t k = 0; k < frames; ++k) {
        const size_t f = k * kDatFrameBytes;
        put(f + 2, float(2000 + k % 300));
        put(f + 6, float(1800 + k % 200));
        for (size_t c = 0; c < 100; ++c)
            put(f + 10 + 4 * c, float(1000 * std::sin(0.002 * double(k) + 0.05 * double(c))));
        for (size_t c = 0; c < 50; ++c)
            put(f + 410 + 4 * c, float(500 * std::cos(0.003 * double(k) + 0.1 * double(c))));
        put(f + 610, float(100.0 + 0.01 * double(k)));
    }
    return b;
}

void BM_DatLoadHeartbeat(benchmark::State& state) {
    RegisterDefectoscopeViewer();
    const size_t frames = kDatFramesOf144MB * size_t(state.range(0)) / 4;
    LoadBytes(state, "orvik-bench-heartbeat.dat", FelADatFile(frames));
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_DatLoadHeartbeat)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A full ФЕЛ-А memory (117,270 frames) as a "Version2.0" record.
void BM_FelARecordLoadHeartbeat(benchmark::State& state) {
    RegisterDefectoscopeViewer();
    devsim::FelImage image;
    image.setup = {0, 0xFFFFFF, 7, 0, 0, 0};
    const size_t frames = (kFelMemory - 24 - 5 * 152) / 152;
    image.frames.reserve(frames);
    for (size_t k = 0; k < frames; ++k) image.frames.push_back(devsim::FelSignalFrame(k % 1000));
    std::vector<uint8_t> dump = devsim::FelDump(image);
    dump.resize(kFelMemory, 0);
    Version2Head head;
    head.model = "ФЕЛ-А";
    LoadBytes(state, "orvik-bench-heartbeat.dev", *BuildVersion2Record(head, dump));
}
BENCHMARK(BM_FelARecordLoadHeartbeat)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A full flowmeter memory (360,444 records, one a second) as a "Version2.0"
// record.
void BM_FlowmeterRecordLoadHeartbeat(benchmark::State& state) {
    RegisterFlowmeterViewers();
    devsim::FlowImage image;
    auto wave = [](size_t k, size_t period) {
        return float(std::sin(6.283185307179586 * double(k % period) / double(period)));
    };
    for (size_t k = 0; k < (kFlowMemory - 24) / 6; ++k)
        image.samples.push_back({uint16_t(1200 + 10 * wave(k, 5000)),
                                 uint16_t(300 + 100 * wave(k, 30)), int16_t(50 * wave(k, 200))});
    Version2Head head;
    head.model = "РАСХОДОМЕР";
    head.periods = {1, 1, 1, 1, 1, 1, 1, 1};
    head.counts = {0xFF, 0xFF, 0xFF};
    LoadBytes(state, "orvik-bench-heartbeat.dev",
              *BuildVersion2Record(head, devsim::FlowDump(image)));
}
BENCHMARK(BM_FlowmeterRecordLoadHeartbeat)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
