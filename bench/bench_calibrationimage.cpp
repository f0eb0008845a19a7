// The calibration image written and read back against the simulator paced at
// 460800 baud 8E1: ВЕРОН (64 write blocks of 8 registers, 8 read blocks of
// 64) and the КЕБ group (16 and 16 of 32), against the time of the line
// itself. A healthy transfer should feel instant: well under half a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "devsim/models_live.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "surveycalibration/calibrationimage_pack.h"
#include "surveycalibration/imagetransfer.h"

namespace {

constexpr int kBaud = 460800;
constexpr int kBitsPerByte = 11;  // 8E1

// Line time of the writes and reads: requests, answers and the
// 3.5-character silences after each.
double WireSeconds(ImageFamily family) {
    const ImageBlocks b = ImageBlocksOf(family);
    const double write = (9 + 2.0 * b.writeRegisters) + 8 + 7;
    const double read = 8 + (2.0 * b.readRegisters + 5) + 7;
    return (b.writeBlocks * write + b.readBlocks * read) * kBitsPerByte / kBaud;
}

void WriteImage(benchmark::State& state, const char* profile, ImageFamily family) {
    devsim::Simulator sim(devsim::MakeLiveModel(profile));
    sim.SetPacing(kBaud, kBitsPerByte);
    if (!sim.Start()) {
        state.SkipWithError("no simulated port");
        return;
    }
    PortName = sim.SlavePath();
    PortBaud = kBaud;
    PortClose();
    std::vector<uint8_t> image(kImageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 5);
    int failed = 0;
    for (auto _ : state)
        if (WriteCalibrationImage(family, image) != ImageWriteResult::Written) ++failed;
    if (failed) state.SkipWithError("a transfer failed");
    state.counters["wire_ms"] = WireSeconds(family) * 1e3;
    PortClose();
    sim.Stop();
}

void BM_CalibrationImageVeron(benchmark::State& state) {
    WriteImage(state, "veron-live", ImageFamily::Veron);
}
void BM_CalibrationImageKeb(benchmark::State& state) {
    WriteImage(state, "keb6-live", ImageFamily::Keb);
}

BENCHMARK(BM_CalibrationImageVeron)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibrationImageKeb)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
