#include "devsim/sample_records.h"

#include <algorithm>
#include <cmath>

#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"

namespace devsim {

namespace {

constexpr uint8_t kNumber = 7;
constexpr std::array<uint8_t, 8> kTenSeconds = {10, 10, 10, 10, 10, 10, 10, 10};

SampleRecord Gauge(const char* model, GaugeLayout layout, size_t numberOffset) {
    const GaugeSurvey& survey = GaugeSurveys();
    GaugeImage g;
    g.layout = layout;
    g.number = kNumber;
    g.numberOffset = numberOffset;
    g.samples = survey.samples;
    SampleRecord r{.model = model, .name = std::string(model) + "№7"};
    r.calibration = DefaultCalibrationTable();
    r.periods = survey.periods;
    std::copy(survey.counts.begin(), survey.counts.end(), r.counts.begin());
    r.dump = GaugeDump(g);
    return r;
}

// How loud band b is at record k of the noise meter's run: a background
// falling with the frequency, two leaks that the higher bands hear best.
uint16_t NoiseBand(size_t b, size_t k) {
    const double background = 400.0 / (1 + b) + 20 * std::sin(k * 0.21 + b);
    double leak = 0;
    for (auto [at, width, level] : {std::array{90.0, 8.0, 900.0}, {210.0, 14.0, 500.0}}) {
        const double u = (k - at) / width;
        leak += level * (0.4 + 0.3 * b) * std::exp(-u * u);
    }
    return uint16_t(std::lround(background + leak));
}

SampleRecord NoiseMeter() {
    NoiseImage image;
    image.number = kNumber;
    for (size_t k = 0; k < 300; ++k) {
        NoiseSample s;
        s.voltage = uint8_t(100 - k / 60);
        s.locator = uint16_t(k % 30 == 0 ? 800 : 60);
        for (size_t b = 0; b < 4; ++b) s.bands[b] = NoiseBand(b, k);
        image.samples.push_back(s);
    }
    SampleRecord r{.model = "ШУМОМЕР", .name = "ШУМОМЕР№7"};
    r.periods = kTenSeconds;
    r.dump = NoiseDump(image);
    return r;
}

SampleRecord FelOrp() {
    FelImage f;
    f.layout = FelLayout::Orp;
    f.number = kNumber;
    f.setup = {0, 3600, 7, 0, 0, 0};
    for (size_t k = 0; k < kDefectoscopeFrames; ++k)
        f.frames.push_back(FelDefectFrame(k, kDefectoscopeFrames));
    SampleRecord r{.model = "ФЕЛ-ОРП", .name = "ФЕЛ-ОРП№7"};
    r.dump = FelDump(f);
    return r;
}

// The depth of the flowmeter's run, so that its stops can be found in the
// flowmeter's record read from the simulator.
SampleRecord DepthRecord() {
    constexpr uint8_t kStepByte = 10;  // 1 cm a pulse
    SampleRecord r{.model = "ЗЫВ", .name = "ЗЫВ"};
    r.pulseStep = kStepByte * 0.1f;
    r.dump = DepthRecorderMemory(FlowmeterSurvey().depthEveryTwoSeconds, kStepByte);
    return r;
}

}  // namespace

std::vector<SampleRecord> SampleRecords() {
    return {NoiseMeter(),
            Gauge("КЕБ", GaugeLayout::Keb, 7),
            Gauge("ЛОФ", GaugeLayout::Keb, 7),
            Gauge("ДОНК", GaugeLayout::Donk, 9),
            FelOrp(),
            DepthRecord()};
}

}  // namespace devsim
