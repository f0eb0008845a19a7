// "Чтение из файла": a full gauge record (2,162,688 bytes) loaded, converted
// and shown, a full 12 MiB reader image searched for its tool recordings,
// and a LAS file of one-second rows on 8 curves loaded into the curves
// viewer (MB/s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/globals.h"
#include "base/instrumentcolumns.h"
#include "base/recordfile2.h"
#include "base/userio.h"
#include "devsim/models_bytememory.h"
#include "devsim/reader_images.h"
#include "gaugememory.h"
#include "lastext.h"
#include "offscreen_main.h"
#include "recorddialog/dialoghost.h"
#include "recorddialog/savedatsetup.h"
#include "records/lasload.h"
#include "records/readerrecordings.h"
#include "records/recordglobals.h"
#include "records/recordload.h"
#include "viewers/datadevvis.h"
#include "viewers/visform.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Runs between passes, outside the measured time. Qt's deferred deletions wait for an event loop,
// and none runs here between passes, so they are delivered by hand; otherwise windows closed in
// one pass could still exist in the next.
void CloseWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Range 0: the memory as an instrument records it; 1: the same length of
// bytes that change from record to record, the curves jumping and breaking
// every few records (the drawing's worst case: a damaged memory, or one read
// as the wrong type).
void BM_LoadFullGaugeRecord(benchmark::State& state) {
    RegisterDeviceDataViewer();
    // Every yes/no question is answered "no" at once, so a load can't stop at a prompt; ResetIo()
    // at the end takes this handler out again.
    Io().askYesNo = [](QWidget*, const std::string&, const std::string&) { return false; };
    CommandLineOptions = "/all";
    Version2Head head;
    head.model = "КЕБ4";
    std::vector<uint8_t> image;
    if (state.range(0) == 0) {
        image = FullKeb4Dump();
        head.calibration = Keb4Table();
        head.periods = {1, 1, 1, 1, 1, 1, 1, 1};
        head.counts = {0xFF, 0xFF, 0xFF};
    } else {
        image.resize(kByteMemoryBufferA);
        // The bytes repeat every 16, as 16 * 13 = 0xD0: i = 0 gives 0x20, i = 15 gives 0x20 + 195
        // = 0xE3, and i = 16 gives 0x20 again. 0x00 and 0xFF never occur.
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(0x20 + (i * 13) % 0xD0);
        head.calibration = devsim::DefaultCalibrationTable();
        head.periods = {10, 20, 1, 1, 1, 1, 1, 1};
    }
    const std::vector<uint8_t> bytes = *BuildVersion2Record(head, image);
    const fs::path file = fs::temp_directory_path() / "bench_recordload_gauge.dev";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the first load opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    RecordSource = kRecordFromFile;
    RecordDialogStartDelayMs = 0;
    for (auto _ : state) {
        TSAVEDATSETUP d(kRecordModeLoadFile);
        // The global points at a dialog on this pass's stack, so it has to be set for the load and
        // cleared before d goes out of scope.
        SAVEDATSETUP = &d;
        DialogHost host(d);
        std::string path = file.string();
        const auto start = Clock::now();
        LoadRecordFile(host, path);
        // Only LoadRecordFile is timed; building the dialog and closing the windows stay out of
        // the result.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        SAVEDATSETUP = nullptr;
        CloseWindows();
    }
    fs::remove(file);
    ResetIo();
}
BENCHMARK(BM_LoadFullGaugeRecord)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScanFullReaderImage(benchmark::State& state) {
    std::vector<devsim::ReaderCopy> copies;
    // One copy at each 1 MiB step, the flag alternating: copy 0 at 0 with false, copy 1 at 1048576
    // with true, copy 11 at 11534336 with true.
    for (size_t at = 0; at < 12; ++at)
        copies.push_back(
            {at * 1048576, at % 2 == 1, devsim::ReaderToolMemory(at % 2 == 1, 5, 600000)});
    const std::vector<uint8_t> image = devsim::ReaderMemory(kReaderMemoryBytes, copies);
    size_t found = 0;
    for (auto _ : state) {
        // Each pass searches its own copy of the image. With no manual timing here, the
        // allocation, zero fill and copy count in the reported time.
        std::vector<uint8_t> work(kReaderMemoryBytes, 0);
        std::copy(image.begin(), image.end(), work.begin());
        found = FindReaderRecordings(work).size();
        benchmark::DoNotOptimize(found);
    }
    // The number found by the last pass, not a sum over the passes.
    state.counters["recordings"] = double(found);
}
BENCHMARK(BM_ScanFullReaderImage)->Unit(benchmark::kMillisecond);

void BM_LoadLasFile(benchmark::State& state) {
    RegisterConvertedCurvesViewer();
    const std::string las = OneSecondLasRows(size_t(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        WindowChannel progress;
        // Refilled on each pass because the dump is cleared after the load; the length field must
        // follow the dump's size. The copy is made before the clock starts.
        RecordInHand.RecordDump.assign(las.begin(), las.end());
        RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
        RecordInHand.RecordTitle = "/bench/a.las";
        const auto start = Clock::now();
        LoadLasFile(RecordInHand, progress);
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += t;
        state.SetIterationTime(t);
        RecordInHand.RecordDump.clear();
        CloseWindows();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(las.size()));
    // Decimal megabytes over the summed load times: three passes over 10,000,000 bytes in 0.5 s
    // altogether would give 60.
    state.counters["MBps"] = double(las.size()) * double(state.iterations()) / seconds / 1e6;
}
BENCHMARK(BM_LoadLasFile)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks create widgets, which Qt allows only once a QApplication exists, so the plain
// BENCHMARK_MAIN() would not do here.
int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
