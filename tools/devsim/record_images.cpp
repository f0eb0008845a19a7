#include "devsim/record_images.h"

#include <algorithm>
#include <cmath>

namespace devsim {

namespace {

void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutLittle(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> GozHeader(uint8_t number) {
    return {0x11, 0x11, 0x11, 0x11, 0x11, number};
}

size_t GaugeRecordBytes(GaugeLayout layout) {
    switch (layout) {
        case GaugeLayout::Keb:
            return 8;
        case GaugeLayout::Donk:
            return 10;
        case GaugeLayout::Goz:
            return 3;
    }
    return 0;
}

std::vector<uint8_t> GaugeRecord(GaugeLayout layout, const GaugeSample& s) {
    std::vector<uint8_t> r;
    if (layout == GaugeLayout::Goz) {
        r.push_back(s.voltage);
        PutBig(r, s.temperatureCode, 2);
        return r;
    }
    PutBig(r, s.pressureCode, 3);
    PutBig(r, s.temperatureCode, 2);
    PutBig(r, s.pressureTemperatureCode, 2);
    r.push_back(s.voltage);
    if (layout == GaugeLayout::Donk) PutBig(r, s.locator, 2);
    return r;
}

std::vector<uint8_t> GaugeDump(const GaugeImage& image) {
    const size_t size = GaugeRecordBytes(image.layout);
    std::vector<uint8_t> dump = image.head;
    if (dump.empty()) dump.assign(size + image.headerExtra, 0);
    auto separatorsBefore = [&](size_t k) {
        for (const GaugeSeparator& s : image.separators) {
            if (s.beforeSample != k) continue;
            dump.insert(dump.end(), size, 0x11);
            // The block after it: a head the walk does not read; filler
            // bytes are not 0x11, so they never read as a separator.
            if (!s.block.empty()) {
                dump.insert(dump.end(), s.block.begin(), s.block.end());
                continue;
            }
            for (size_t b = 0; b < s.skippedBytes; ++b) dump.push_back(uint8_t(0x20 + b % 64));
        }
    };
    for (size_t k = 0; k < image.samples.size(); ++k) {
        separatorsBefore(k);
        const std::vector<uint8_t> r = GaugeRecord(image.layout, image.samples[k]);
        dump.insert(dump.end(), r.begin(), r.end());
    }
    separatorsBefore(image.samples.size());
    dump.insert(dump.end(), size, 0);  // the last record, never converted
    if (image.head.empty() && image.numberOffset < dump.size())
        dump[image.numberOffset] = image.number;
    return dump;
}

std::vector<uint8_t> LofHead(bool lofI2, uint8_t number, const std::array<uint8_t, 8>& periods,
                             const std::array<uint8_t, 24>& counts,
                             const std::array<uint8_t, 256>& calibration,
                             const std::array<uint8_t, 7>& bcdStart) {
    std::vector<uint8_t> head(lofI2 ? 352 : 344, 0);
    head[7] = number;
    for (int i = 0; i < 7; ++i) head[size_t(9 + i)] = periods[size_t(i)];
    head[17] = periods[7];
    const size_t countAt[] = {18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30,
                              31, 33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 44};
    for (size_t i = 0; i < 24; ++i) head[countAt[i]] = counts[i];
    head[47] = calibration[0];
    for (size_t k = 0; k < 36; ++k)
        for (size_t b = 0; b < 7; ++b) head[49 + 8 * k + b] = calibration[1 + 7 * k + b];
    for (size_t b = 0; b < 3; ++b) head[337 + b] = calibration[253 + b];
    if (lofI2) {
        // The model flag stays 0; the start time follows it.
        std::copy(bcdStart.begin(), bcdStart.end(), head.begin() + 345);
    }
    return head;
}

namespace {

uint8_t Bcd(int v) {
    v = ((v % 100) + 100) % 100;
    return uint8_t((v / 10) << 4 | (v % 10));
}

// Bytes of a block the conversion steps over unread: never 0x11.
void PutFiller(std::vector<uint8_t>& out, size_t bytes) {
    for (size_t b = 0; b < bytes; ++b) out.push_back(uint8_t(0x20 + b % 64));
}

// The samples' records with headers of further recordings before the listed
// samples (and after the last one when listed so).
template <typename Sample, typename RecordOf, typename HeaderOf>
void PutRecords(std::vector<uint8_t>& dump, const std::vector<Sample>& samples,
                const std::vector<size_t>& starts, RecordOf record, HeaderOf header) {
    auto startsBefore = [&](size_t k) {
        for (size_t s : starts)
            if (s == k) header(dump);
    };
    for (size_t k = 0; k < samples.size(); ++k) {
        startsBefore(k);
        const std::vector<uint8_t> r = record(samples[k]);
        dump.insert(dump.end(), r.begin(), r.end());
    }
    startsBefore(samples.size());
}

}  // namespace

std::array<uint8_t, 7> StartBytes(const BcdTime& t) {
    return {Bcd(t.second), Bcd(t.minute), Bcd(t.hour), 0, Bcd(t.day), Bcd(t.month), Bcd(t.year)};
}

std::vector<uint8_t> TevoRecord(const TevoSample& s) {
    std::vector<uint8_t> r = {0};
    PutBig(r, s.pressureCode, 3);
    PutBig(r, s.temperatureCode, 2);
    PutBig(r, s.pressureTemperatureCode, 2);
    PutBig(r, uint16_t(s.locator), 2);
    PutBig(r, s.dielectric1, 3);
    PutBig(r, s.dielectric2, 3);
    PutBig(r, s.gammaCode, 3);
    PutBig(r, s.resistivityCode, 2);
    r.push_back(s.voltage);
    return r;
}

std::vector<uint8_t> TevoHeader(const std::array<uint8_t, 7>& start, uint8_t number) {
    std::vector<uint8_t> h(22, 0);
    std::fill(h.begin(), h.begin() + 4, 0x11);
    std::copy(start.begin(), start.end(), h.begin() + 12);
    h[21] = number;
    return h;
}

std::vector<uint8_t> TevoDump(const TevoImage& image) {
    std::vector<uint8_t> dump = TevoHeader(image.start, image.number);
    for (size_t k = 0; k <= image.samples.size(); ++k) {
        for (const TevoStart& s : image.starts) {
            if (s.beforeSample != k) continue;
            const std::vector<uint8_t> h = TevoHeader(s.start, s.number);
            dump.insert(dump.end(), h.begin(), h.end());
        }
        if (k == image.samples.size()) break;
        const std::vector<uint8_t> r = TevoRecord(image.samples[k]);
        dump.insert(dump.end(), r.begin(), r.end());
    }
    return dump;
}

std::vector<uint8_t> FlowRecord(const FlowSample& s) {
    std::vector<uint8_t> r;
    PutBig(r, s.voltage, 2);
    PutBig(r, s.locator, 2);
    PutBig(r, uint16_t(s.spinner), 2);
    return r;
}

std::vector<uint8_t> FlowDump(const FlowImage& image) {
    auto header = [&](std::vector<uint8_t>& out) {
        std::vector<uint8_t> h(24, 0);
        for (size_t at : {0, 6, 12, 18}) h[at] = 0x11;
        h[5] = image.number;
        h[7] = image.titleNumber;
        out.insert(out.end(), h.begin(), h.end());
    };
    std::vector<uint8_t> dump;
    header(dump);
    PutRecords(dump, image.samples, image.starts, FlowRecord, header);
    return dump;
}

std::vector<uint8_t> NoiseRecord(const NoiseSample& s) {
    std::vector<uint8_t> r = {s.voltage};
    PutLittle(r, s.locator, 2);
    for (uint16_t band : s.bands) PutLittle(r, band, 2);
    return r;
}

std::vector<uint8_t> NoiseDump(const NoiseImage& image) {
    std::vector<uint8_t> dump(40, 0);
    dump[7] = image.number;
    PutRecords(dump, image.samples, image.starts, NoiseRecord, [](std::vector<uint8_t>& out) {
        out.insert(out.end(), 7, 0x11);
        PutFiller(out, 32 - 7);
    });
    return dump;
}

std::array<uint8_t, 56> Donk52ScheduleBytes(const Donk52Schedule& schedule) {
    std::array<uint8_t, 56> out{};
    for (size_t i = 0; i < 8; ++i) {
        const Donk52Interval& e = schedule[i];
        uint8_t* p = out.data() + 7 * i;
        p[0] = uint8_t(e.duration >> 16), p[1] = uint8_t(e.duration >> 8);
        p[2] = uint8_t(e.duration);
        p[3] = e.pressurePeriod, p[4] = e.temperaturePeriod;
        p[5] = e.locatorPeriod, p[6] = e.voltagePeriod;
    }
    return out;
}

uint32_t Donk52IntervalBytes(const Donk52Interval& e) {
    auto per = [&](uint8_t period) { return period ? e.duration / period : 0; };
    return 5 * per(e.pressurePeriod) + 2 * per(e.temperaturePeriod) + 2 * per(e.locatorPeriod) +
           per(e.voltagePeriod);
}

std::vector<uint8_t> Donk52Recorded(const Donk52Recording& rec) {
    std::vector<uint8_t> out = {rec.number};
    const std::array<uint8_t, 56> schedule = Donk52ScheduleBytes(rec.schedule);
    out.insert(out.end(), schedule.begin(), schedule.end());
    out.insert(out.end(), rec.calibration.begin(), rec.calibration.end());
    uint32_t second = 0;  // of the recording
    for (const Donk52Interval& e : rec.schedule) {
        for (uint32_t s = 0; s < e.duration; ++s, ++second) {
            if (second >= rec.seconds) return out;
            const GaugeSample v = rec.signal ? rec.signal(second) : GaugeSample{};
            auto due = [&](uint8_t period) { return period != 0 && s % period == 0; };
            if (due(e.pressurePeriod)) {
                PutBig(out, v.pressureCode, 3);
                PutBig(out, v.pressureTemperatureCode, 2);
            }
            if (due(e.temperaturePeriod)) PutBig(out, v.temperatureCode, 2);
            if (due(e.locatorPeriod)) PutBig(out, v.locator, 2);
            if (due(e.voltagePeriod)) out.push_back(v.voltage);
        }
    }
    return out;
}

std::vector<uint8_t> Donk52Stuffed(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 64);
    size_t run = 0;
    for (size_t k = 0; k < data.size(); ++k) {
        const uint8_t b = data[k];
        run = (b == 0x11 || b == 0xFF) && run > 0 && out.back() == b ? run + 1
              : (b == 0x11 || b == 0xFF)                             ? 1
                                                                     : 0;
        out.push_back(b);
        if (run == 7) {
            out.push_back(0x00);
            run = 0;
        }
    }
    return out;
}

std::vector<uint8_t> Donk52Dump(const std::vector<Donk52Recording>& recordings) {
    std::vector<uint8_t> dump;
    for (const Donk52Recording& rec : recordings) {
        dump.insert(dump.end(), 8, 0x11);
        const std::vector<uint8_t> stuffed = Donk52Stuffed(Donk52Recorded(rec));
        dump.insert(dump.end(), stuffed.begin(), stuffed.end());
    }
    return dump;
}

std::vector<uint8_t> GammaHeader(bool gk, uint8_t number, uint8_t titleNumber) {
    if (gk) return {0x11, 0x11, 0x11, number};
    std::vector<uint8_t> h(10, 0);
    h[0] = h[5] = 0x11;
    h[4] = number;
    h[9] = titleNumber;
    return h;
}

std::vector<uint8_t> GammaRecord(bool gk, const GammaSample& s) {
    std::vector<uint8_t> r;
    if (!gk) r.push_back(0);
    PutBig(r, s.code, 3);
    r.push_back(s.voltage);
    return r;
}

std::vector<uint8_t> GammaDump(const GammaImage& image) {
    auto header = [&](std::vector<uint8_t>& out) {
        const std::vector<uint8_t> h = GammaHeader(image.gk, image.number, image.titleNumber);
        out.insert(out.end(), h.begin(), h.end());
    };
    std::vector<uint8_t> dump;
    header(dump);
    PutRecords(
        dump, image.samples, image.starts,
        [&](const GammaSample& s) { return GammaRecord(image.gk, s); }, header);
    return dump;
}

std::array<uint8_t, 25> GammaCountBlock(const std::array<uint32_t, 8>& counts, uint8_t flags) {
    std::array<uint8_t, 25> block{};
    for (size_t i = 0; i < 8; ++i)
        for (size_t b = 0; b < 3; ++b) block[3 * i + b] = uint8_t(counts[i] >> (8 * b));
    block[24] = flags;
    return block;
}

uint8_t SignalByte(size_t k) {
    const uint8_t b = uint8_t(k * 7 + k / 251);
    return b == 0x11 ? 0x12 : b;
}

std::vector<uint8_t> SignalDump(const SignalImage& image) {
    std::vector<uint8_t> dump(image.bytes);
    for (size_t k = 0; k < dump.size(); ++k) dump[k] = SignalByte(k);
    if (image.numberOffset < dump.size()) dump[image.numberOffset] = image.number;
    for (const SeparatorRun& s : image.separators)
        for (size_t k = s.at; k < s.at + s.length && k < dump.size(); ++k) dump[k] = 0x11;
    return dump;
}

namespace {

void PutLittleAt(uint8_t* at, uint32_t v, size_t bytes) {
    for (size_t k = 0; k < bytes; ++k) at[k] = uint8_t(v >> (8 * k));
}

struct FelProbes {
    size_t big;
    size_t small;
    size_t halves;
};

FelProbes ProbesOf(FelLayout layout) {
    switch (layout) {
        case FelLayout::FelA: return {16, 8, 2};
        case FelLayout::FelNmAs: return {15, 8, 2};
        case FelLayout::Orp: return {27, 27, 1};
    }
    return {0, 0, 0};
}

void PutProbes(uint8_t* at, const std::vector<int32_t>& values, size_t n) {
    for (size_t k = 0; k < n; ++k)
        PutLittleAt(at + 3 * k, uint32_t(k < values.size() ? values[k] : 0) & 0xFFFFFF, 3);
}

constexpr size_t kFelHeader = 24;
constexpr size_t kFelLeadFrames = 4;
constexpr size_t kFelSeparatorStep = 24;

}  // namespace

size_t FelFrameBytes(FelLayout layout) {
    return layout == FelLayout::Orp ? 170 : 152;
}

std::vector<uint8_t> FelFrameImage(FelLayout layout, const FelFrame& f) {
    std::vector<uint8_t> r(FelFrameBytes(layout), 0);
    const FelProbes p = ProbesOf(layout);
    PutLittleAt(&r[1], f.pressureCode & 0xFFFFFF, 3);
    PutLittleAt(&r[4], f.temperatureCode, 2);
    PutLittleAt(&r[6], f.pressureTemperatureCode, 2);
    if (layout == FelLayout::Orp) {
        PutProbes(&r[8], f.halves[0].big, 27);
        PutProbes(&r[89], f.halves[0].small, 27);
        return r;
    }
    for (size_t h = 0; h < p.halves; ++h) {
        const size_t base = 8 + 72 * h;
        PutProbes(&r[base], f.halves[h].big, p.big);
        if (layout == FelLayout::FelNmAs) PutLittleAt(&r[base + 45], f.halves[h].h & 0xFFFFFF, 3);
        PutProbes(&r[base + 48], f.halves[h].small, p.small);
    }
    return r;
}

size_t FelFrameOffset(FelLayout layout, size_t k) {
    return kFelHeader + (kFelLeadFrames + k) * FelFrameBytes(layout);
}

std::vector<uint8_t> FelDump(const FelImage& image) {
    const size_t size = FelFrameBytes(image.layout);
    std::vector<uint8_t> dump(kFelHeader, 0);
    dump[7] = image.number;
    const FelSetup& s = image.setup;
    PutLittleAt(&dump[8], s.delay1, 3);
    PutLittleAt(&dump[11], s.work1, 3);
    dump[14] = s.channels1;
    PutLittleAt(&dump[15], s.delay2, 3);
    PutLittleAt(&dump[18], s.work2, 3);
    dump[21] = s.channels2;
    dump.insert(dump.end(), kFelLeadFrames * size, 0);
    for (size_t k = 0; k <= image.frames.size(); ++k) {
        for (const FelSeparator& sep : image.separators) {
            if (sep.beforeFrame != k) continue;
            dump.insert(dump.end(), sep.offset, 0x22);
            dump.insert(dump.end(), 7, 0x11);
            dump.insert(dump.end(), kFelSeparatorStep - 7, 0x22);
        }
        if (k == image.frames.size()) break;
        const std::vector<uint8_t> r = FelFrameImage(image.layout, image.frames[k]);
        dump.insert(dump.end(), r.begin(), r.end());
    }
    dump.insert(dump.end(), size, 0);
    return dump;
}

FelFrame FelSignalFrame(size_t k) {
    FelFrame f;
    f.pressureCode = uint32_t(20000 + 10 * k);
    f.temperatureCode = uint16_t(1500 + k);
    f.pressureTemperatureCode = 1600;
    for (size_t h = 0; h < 2; ++h) {
        for (int32_t c = 0; c < 27; ++c) {
            f.halves[h].big.push_back(int32_t(100000 + 1000 * k) / (c + 1) + int32_t(h));
            f.halves[h].small.push_back(int32_t(50000 + 1000 * k) / (c + 1) + int32_t(h));
        }
        f.halves[h].h = uint32_t(300 + k);
    }
    return f;
}

FelNmAdImage FelNmAdSignalImage(uint8_t number, uint32_t cycles) {
    FelNmAdImage a;
    a.number = number;
    a.program[0].cycles = cycles;
    a.program[0].scenarios[0] = {7, {0x11, 20, 1, 51, 0}, {0x01, 10, 1, 42, 0}};
    a.signal = [](size_t, uint32_t n, size_t) {
        FelNmAdSample s;
        for (int32_t p = 1; p <= 51; ++p) s.big.push_back(int32_t(100000 + n) / p);
        for (int32_t p = 1; p <= 42; ++p) s.small.push_back(int32_t(50000 + n) / p);
        s.ib = 500;
        s.h = uint16_t(300 + n);
        s.is = 400;
        s.pressureCode = 20000 + n;
        s.pressureTemperatureCode = 1600;
        s.temperatureCode = uint16_t(1500 + n);
        return s;
    };
    return a;
}

namespace {

// A defect: where along the run (as a part of it) and how wide, the
// channels it reaches (as parts of the coil's channels), the coils, and how
// much it changes the reading (a part of the background).
struct Defect {
    double at, width;
    double firstChannel, lastChannel;
    bool big, small;
    double change;
};

constexpr Defect kDefects[] = {
    {0.18, 0.012, 0.0, 0.35, true, true, 0.45},    // a collar: early channels, both coils
    {0.37, 0.025, 0.0, 1.0, true, true, -0.30},    // metal loss over every channel
    {0.55, 0.006, 0.0, 1.0, false, true, 0.70},    // a hole the small coil alone sees
    {0.71, 0.040, 0.0, 0.6, true, false, -0.25},   // an outer patch the big coil alone sees
    {0.86, 0.010, 0.0, 0.6, true, true, -0.50},    // a second hole
};

}  // namespace

int32_t DefectReading(bool big, size_t channel, size_t channels, size_t at, size_t length) {
    const double x = length > 1 ? double(at) / double(length - 1) : 0.0;
    const double c = channels > 1 ? double(channel) / double(channels - 1) : 0.0;
    const double start = big ? 100000.0 : 50000.0;
    // The decay over the channels, a slow drift along the run.
    double v = start / (1.0 + 8.0 * c) *
               (1.0 + 0.06 * std::sin(6.283185307 * (big ? 2.5 * x : 1.5 * x + 0.3)));
    double change = 0;
    for (const Defect& d : kDefects) {
        if (!(big ? d.big : d.small) || c < d.firstChannel || c > d.lastChannel) continue;
        const double u = (x - d.at) / d.width;
        change += d.change * std::exp(-u * u);
    }
    return int32_t(std::lround(v * (1.0 + change)));
}

FelFrame FelDefectFrame(size_t k, size_t frames) {
    FelFrame f;
    f.pressureCode = uint32_t(20000 + 10 * k);
    f.temperatureCode = uint16_t(1500 + k % 1000);
    f.pressureTemperatureCode = 1600;
    for (size_t h = 0; h < 2; ++h) {
        for (size_t c = 0; c < 27; ++c) {
            f.halves[h].big.push_back(DefectReading(true, c, 27, k, frames));
            f.halves[h].small.push_back(DefectReading(false, c, 27, k, frames));
        }
        f.halves[h].h = uint32_t(300 + k % 1000);
    }
    return f;
}

FelNmAdImage FelNmAdDefectImage(uint8_t number, uint32_t cycles) {
    FelNmAdImage a = FelNmAdSignalImage(number, cycles);
    a.signal = [cycles](size_t, uint32_t n, size_t) {
        FelNmAdSample s;
        for (size_t p = 0; p < 51; ++p) s.big.push_back(DefectReading(true, p, 51, n, cycles));
        for (size_t p = 0; p < 42; ++p) s.small.push_back(DefectReading(false, p, 42, n, cycles));
        s.ib = 500;
        s.h = uint16_t(300 + n % 1000);
        s.is = 400;
        s.pressureCode = 20000 + n;
        s.pressureTemperatureCode = 1600;
        s.temperatureCode = uint16_t(1500 + n % 1000);
        return s;
    };
    return a;
}

std::array<uint8_t, 296> FelNmAdProgramBytes(const FelNmAdProgram& program) {
    std::array<uint8_t, 296> b{};
    auto coil = [](uint8_t* at, const FelNmAdCoil& c) {
        at[0] = c.mode;
        at[1] = c.pumpMs;
        at[2] = c.first;
        at[3] = c.last;
        PutLittleAt(at + 4, uint32_t(c.offset), 4);
    };
    for (size_t t = 0; t < 4; ++t) {
        uint8_t* task = &b[74 * t];
        const FelNmAdTask& k = program[t];
        for (size_t i = 0; i < 3; ++i) {
            task[i] = uint8_t(k.delay >> (8 * (2 - i)));
            task[3 + i] = uint8_t(k.cycles >> (8 * (2 - i)));
        }
        for (size_t j = 0; j < 4; ++j) {
            uint8_t* sc = task + 6 + 17 * j;
            sc[0] = k.scenarios[j].flags;
            coil(sc + 1, k.scenarios[j].big);
            coil(sc + 9, k.scenarios[j].small);
        }
    }
    return b;
}

std::vector<uint8_t> FelNmAdStream(const FelNmAdImage& image) {
    std::vector<uint8_t> out;
    auto values = [&](const std::vector<int32_t>& v, const FelNmAdCoil& c) {
        for (int p = c.first, k = 0; p <= c.last; ++p, ++k)
            PutLittle(out, uint32_t(size_t(k) < v.size() ? v[size_t(k)] : 0) & 0xFFFFFF, 3);
    };
    for (size_t t = 0; t < 4; ++t) {
        const FelNmAdTask& task = image.program[t];
        for (uint32_t n = 0; n < task.cycles; ++n)
            for (size_t j = 0; j < 4; ++j) {
                const FelNmAdScenario& sc = task.scenarios[j];
                if (!(sc.flags & 7)) continue;
                const FelNmAdSample s = image.signal ? image.signal(t, n, j) : FelNmAdSample{};
                if (sc.flags & 1) {
                    values(s.big, sc.big);
                    PutLittle(out, s.ib, 2);
                    PutLittle(out, s.h, 2);
                }
                if (sc.flags & 2) {
                    values(s.small, sc.small);
                    PutLittle(out, s.is, 2);
                }
                if (sc.flags & 4) {
                    PutLittle(out, s.pressureCode & 0xFFFFFF, 3);
                    PutLittle(out, s.pressureTemperatureCode, 2);
                    PutLittle(out, s.temperatureCode, 2);
                }
            }
    }
    if (image.streamBytes && *image.streamBytes < out.size()) out.resize(*image.streamBytes);
    return out;
}

std::vector<uint8_t> FelNmAdDump(const FelNmAdImage& image) {
    std::vector<uint8_t> dump(8, 0);
    dump.push_back(image.number);
    const std::array<uint8_t, 296> program = FelNmAdProgramBytes(image.program);
    dump.insert(dump.end(), program.begin(), program.end());
    const std::vector<uint8_t> stream = Donk52Stuffed(FelNmAdStream(image));
    dump.insert(dump.end(), stream.begin(), stream.end());
    return dump;
}

std::vector<uint8_t> TableRawKeys() {
    return {7};
}

std::vector<uint8_t> TablePoints(uint8_t kind,
                                 std::initializer_list<std::pair<uint16_t, int>> points) {
    std::vector<uint8_t> r = {kind, uint8_t(2 + 4 * points.size())};
    for (const auto& [code, value] : points) {
        PutLittle(r, code, 2);
        PutLittle(r, uint32_t(value), 2);
    }
    return r;
}

std::vector<uint8_t> TableCountedPoints(
    uint8_t kind, std::initializer_list<std::pair<uint16_t, int16_t>> points) {
    std::vector<uint8_t> r = {uint8_t(points.size() << 4 | (kind & 0x0F))};
    for (const auto& [code, value] : points) {
        PutLittle(r, code, 2);
        PutLittle(r, uint16_t(value), 2);
    }
    return r;
}

std::vector<uint8_t> TablePressure(int key, uint16_t start, uint8_t step,
                                   std::initializer_list<uint32_t> codes) {
    std::vector<uint8_t> r = {2, uint8_t(7 + 3 * codes.size())};
    PutLittle(r, uint32_t(key), 2);
    PutLittle(r, start, 2);
    r.push_back(step);
    for (uint32_t code : codes) PutLittle(r, code, 3);
    return r;
}

std::vector<uint8_t> TableCountedPressure(int key, uint16_t start, uint16_t step,
                                          std::initializer_list<uint32_t> codes) {
    std::vector<uint8_t> r = {uint8_t(codes.size() << 4 | 2)};
    PutLittle(r, uint32_t(key), 2);
    PutLittle(r, uint32_t((start & 0xFFF) << 4 | (step >> 8 & 0x0F)), 2);
    r.push_back(uint8_t(step));
    for (uint32_t code : codes) PutLittle(r, code, 3);
    return r;
}

std::array<uint8_t, 256> DeviceTable(std::initializer_list<std::vector<uint8_t>> records) {
    return DeviceTable(std::vector<std::vector<uint8_t>>(records));
}

std::array<uint8_t, 256> DeviceTable(const std::vector<std::vector<uint8_t>>& records) {
    std::array<uint8_t, 256> table{};
    size_t at = 0;
    for (const std::vector<uint8_t>& r : records)
        for (uint8_t b : r)
            if (at < table.size()) table[at++] = b;
    return table;
}

namespace {

// A path in depth: the knots (minute, metres), straight lines between.
class DepthPath {
  public:
    explicit DepthPath(float depth) { knots_.push_back({0, depth}); }
    // Moves to depth at speed metres a minute (0: stands for minutes).
    DepthPath& Move(float depth, float speed) {
        const float from = knots_.back().second;
        knots_.push_back({End() + std::abs(depth - from) / speed, depth});
        return *this;
    }
    DepthPath& Stand(float minutes) {
        knots_.push_back({End() + minutes, knots_.back().second});
        return *this;
    }
    float End() const { return knots_.back().first; }
    float At(float minute) const {
        if (minute <= knots_.front().first) return knots_.front().second;
        for (size_t i = 1; i < knots_.size(); ++i) {
            const auto [t0, d0] = knots_[i - 1];
            const auto [t1, d1] = knots_[i];
            if (minute <= t1) return t1 == t0 ? d1 : d0 + (d1 - d0) * (minute - t0) / (t1 - t0);
        }
        return knots_.back().second;
    }

  private:
    std::vector<std::pair<float, float>> knots_;
};

// A schedule of one period for n records: the first interval holds them all.
void OnePeriod(std::array<uint8_t, 8>& periods, std::array<uint8_t, 24>& counts, uint8_t period,
               size_t n) {
    periods.fill(period);
    counts.fill(0);
    for (size_t b = 0; b < 3; ++b) counts[b] = uint8_t(n >> (8 * b));
}

// What a gauge's sensors meet down a well: the temperatures at the tool and
// at its pressure sensor follow the depth with lags of 6 and 8 minutes, and
// the pressure is the column's, with the build-up of each bottom the tool
// stood at (spans of minutes) and a little noise; the codes are those the
// gauges' calibration table turns into these values.
class WellGauges {
  public:
    struct Reading {
        float pressure, temperature, pressureTemperature;  // MPa, °C, °C
        uint32_t pressureCode;
        uint16_t temperatureCode, pressureTemperatureCode;
    };
    explicit WellGauges(std::vector<std::pair<float, float>> bottoms)
        : bottoms_(std::move(bottoms)) {}
    // Sample k at a minute and depth, stepMinutes after the one before.
    Reading At(size_t k, float minute, float depth, float stepMinutes) {
        double buildUp = 0;
        for (auto [from, to] : bottoms_)
            if (minute >= from) {
                const double b = 1.8 * (1 - std::exp(-(std::min(minute, to) - from) / 25));
                buildUp += minute > to ? b * std::exp(-(minute - to) / 3) : b;
            }
        const float p = float(0.1 + 0.00981 * depth + buildUp + 0.002 * std::sin(double(k) * 2.3));
        const float tLag = 1 - std::exp(-stepMinutes / 6), tpLag = 1 - std::exp(-stepMinutes / 8);
        t_ += (kSurface + kGradient * depth - t_) * tLag;
        tp_ += (kSurface + 0.5f + kGradient * depth - tp_) * tpLag;
        Reading r{p, t_, tp_, 0, GaugeTemperatureCode(t_), GaugeTemperatureCode(tp_)};
        // The pressure is read at the sensor's temperature as its code gives it.
        r.pressureCode = GaugePressureCode(p, (r.pressureTemperatureCode - 1000) / 10.0);
        return r;
    }

  private:
    static constexpr float kSurface = 15, kGradient = 0.025f;  // °C, °C a metre
    std::vector<std::pair<float, float>> bottoms_;
    float t_ = kSurface, tp_ = kSurface + 0.5f;
};

// A trip of a gauge survey: down with a stop every stopEvery metres, the
// bottom, up with the same stops.
struct GaugeTrip {
    float depth, speed, stopEvery, stopMinutes, bottomMinutes;
};

GaugeSurvey MakeGaugeSurveys(bool tenths) {
    constexpr int kPeriodSeconds = 20;
    DepthPath path(0);
    path.Stand(10);
    // The spans the tool stood at a bottom: the pressure builds up there.
    std::vector<std::pair<float, float>> bottoms;
    const GaugeTrip trips[] = {{2000, 50, 500, 10, 180}, {1200, 40, 400, 10, 120}};
    for (const GaugeTrip& t : trips) {
        for (float d = t.stopEvery; d < t.depth; d += t.stopEvery)
            path.Move(d, t.speed).Stand(t.stopMinutes);
        path.Move(t.depth, t.speed);
        bottoms.push_back({path.End(), path.End() + t.bottomMinutes});
        path.Stand(t.bottomMinutes);
        for (float d = t.depth - t.stopEvery; d > 0; d -= t.stopEvery)
            path.Move(d, t.speed).Stand(t.stopMinutes);
        path.Move(0, t.speed).Stand(&t == &trips[0] ? 30 : 10);
    }
    // The schedule: three records 10 s apart, three 15 s apart, then one
    // every 20 s; the record times follow its interval accounting.
    std::array<uint32_t, 8> seconds;
    seconds.fill(kPeriodSeconds);
    seconds[0] = 10;
    seconds[1] = 15;
    GaugeSurvey s;
    const size_t n = size_t((path.End() * 60 - 75) / kPeriodSeconds) + 7;
    const std::array<uint32_t, 8> counts = {3, 2, uint32_t(n - 7)};
    for (size_t i = 0; i < 8; ++i) {
        s.periods[i] = uint8_t(tenths ? 10 * seconds[i] : seconds[i]);
        for (size_t b = 0; b < 3; ++b) s.counts[3 * i + b] = uint8_t(counts[i] >> (8 * b));
    }
    size_t interval = 0;
    uint32_t counter = 0, at = 0;
    WellGauges gauges(bottoms);
    float lastDepth = 0, lastMinute = 0;
    for (size_t k = 0; k < n; ++k) {
        if (++counter > counts[interval]) {
            interval = std::min<size_t>(interval + 1, 7);
            counter = 0;
        }
        const float minute = float(at) / 60, depth = path.At(minute);
        at += seconds[interval];
        const WellGauges::Reading r = gauges.At(k, minute, depth, minute - lastMinute);
        lastMinute = minute;
        GaugeSample g;
        g.temperatureCode = r.temperatureCode;
        g.pressureTemperatureCode = r.pressureTemperatureCode;
        g.pressureCode = r.pressureCode;
        g.voltage = uint8_t(std::lround(120 - 10.0 * double(k) / double(n)));
        const bool joint = std::floor(depth / 10) != std::floor(lastDepth / 10);
        g.locator = uint16_t(100 + (joint ? 900 : 0) + int(k * 7 % 23));
        lastDepth = depth;
        s.samples.push_back(g);
        s.stated.push_back({minute, depth, r.pressure, r.temperature, r.pressureTemperature});
    }
    return s;
}

FlowSurvey MakeFlowmeterSurvey() {
    constexpr int kPeriodSeconds = 10;
    constexpr float kStand = 6, kDown = 10, kUp = 20;  // minutes; metres a minute
    const float rpm[] = {360, 270, 180, 90, 18};
    FlowSurvey s;
    DepthPath path(1000);
    for (size_t i = 0; i < std::size(rpm); ++i) {
        const float depth = 1000 + 20 * float(i);
        if (i > 0) path.Move(depth, kDown);
        s.stations.push_back({depth, path.End(), path.End() + kStand, rpm[i]});
        path.Stand(kStand);
    }
    path.Move(1000, kUp);
    // The flow at a depth: a station's above it, down to the next station.
    auto flowAt = [&](float depth) {
        float r = rpm[0];
        for (const FlowStation& st : s.stations)
            if (depth >= st.depth) r = st.rpm;
        return r;
    };
    const size_t n = size_t(path.End() * 60 / kPeriodSeconds) + 1;
    OnePeriod(s.periods, s.counts, kPeriodSeconds, n);
    float lastDepth = path.At(0);
    for (size_t k = 0; k < n; ++k) {
        const float minute = float(k) * kPeriodSeconds / 60, depth = path.At(minute);
        const float next = path.At(minute + 1.0f / 60);
        // Moving down the spinner meets the flow slower, moving up faster.
        const float cable = next > depth ? -6 * kDown : next < depth ? 6 * kUp : 0;
        const int noise = int(k % 3) - 1;
        FlowSample f;
        f.voltage = uint16_t(360 - k / 10);
        const bool joint = std::floor(depth / 10) != std::floor(lastDepth / 10);
        f.locator = uint16_t(joint ? 860 : 60);
        f.spinner = int16_t(std::lround((flowAt(depth) + cable) * kPeriodSeconds / 60) + noise);
        lastDepth = depth;
        s.samples.push_back(f);
    }
    for (size_t j = 0; float(j) * 2 / 60 <= path.End(); ++j)
        s.depthEveryTwoSeconds.push_back(path.At(float(j) * 2 / 60));
    return s;
}

// The shale beds of ТЕВО-42's well (top and bottom, metres), and the depth
// where the oil in the well meets the water below it.
constexpr std::pair<float, float> kShaleBeds[] = {
    {310, 350}, {720, 790}, {1130, 1170}, {1410, 1460}};
constexpr float kOilWaterContact = 600;

// Gamma of the rock at a depth: the sandstone's, more in a shale bed (its
// edges a few metres wide), the background at the surface.
float GammaAt(float depth) {
    if (depth <= 0) return 3;
    float g = 5;
    for (auto [top, bottom] : kShaleBeds)
        g += 9 * std::clamp(std::min(depth - top, bottom - depth) / 4 + 0.5f, 0.0f, 1.0f);
    return g;
}

// The fluid around the tool: air at the surface, oil, then water; its
// resistivity (ohm·m) and dielectric ratio.
std::pair<float, float> FluidAt(float depth) {
    if (depth <= 0) return {95, 1.02f};
    const float water = std::clamp((depth - kOilWaterContact) / 6 + 0.5f, 0.0f, 1.0f);
    return {60 + (2.5f - 60) * water, 1.1f + (2.8f - 1.1f) * water};
}

TevoSurvey MakeTevoSurvey() {
    constexpr float kDepth = 1500, kSpeed = 40, kStopEvery = 500, kStop = 5, kBottom = 60;
    DepthPath path(0);
    path.Stand(5);
    for (float d = kStopEvery; d < kDepth; d += kStopEvery) path.Move(d, kSpeed).Stand(kStop);
    path.Move(kDepth, kSpeed);
    const float bottomFrom = path.End(), bottomTo = bottomFrom + kBottom;
    path.Stand(kBottom);
    for (float d = kDepth - kStopEvery; d > 0; d -= kStopEvery) path.Move(d, kSpeed).Stand(kStop);
    path.Move(0, kSpeed).Stand(5);

    TevoSurvey s;
    const size_t n = size_t(path.End() * 60) + 1;
    std::array<uint8_t, 8> periods{};
    OnePeriod(periods, s.counts, 1, n);
    WellGauges gauges({{bottomFrom, bottomTo}});
    float lastDepth = 0;
    for (size_t k = 0; k < n; ++k) {
        const float minute = float(k) / 60, depth = path.At(minute);
        const WellGauges::Reading g = gauges.At(k, minute, depth, 1.0f / 60);
        TevoSample r;
        r.temperatureCode = g.temperatureCode;
        r.pressureTemperatureCode = g.pressureTemperatureCode;
        r.pressureCode = g.pressureCode;
        const bool joint = std::floor(depth / 10) != std::floor(lastDepth / 10);
        r.locator = int16_t((joint ? 900 : 0) + int(k * 7 % 23) - 11);
        lastDepth = depth;
        // Counting noise on gamma, a little on the fluid's channels.
        const float gamma = GammaAt(depth) + 0.3f * float(int(k * 7919 % 13) - 6) / 6;
        r.gammaCode = TevoGammaCode(gamma);
        const auto [ohms, ratio] = FluidAt(depth);
        r.resistivityCode = TevoResistivityCode(ohms * (1 + 0.01 * (int(k % 5) - 2)));
        r.dielectric1 = uint32_t(24000 + k * 31 % 200);
        r.dielectric2 = uint32_t(std::lround(r.dielectric1 * double(ratio)));
        r.voltage = uint8_t(std::lround(120 - 8.0 * double(k) / double(n)));
        s.samples.push_back(r);
        s.stated.push_back({{minute, depth, g.pressure, g.temperature, g.pressureTemperature},
                            float(r.gammaCode) / 1000,
                            float(r.resistivityCode - 100) / 40,
                            float(TevoPermittivity(double(r.dielectric2) / r.dielectric1))});
    }
    return s;
}

}  // namespace

const TevoSurvey& TevoWellSurvey() {
    static const TevoSurvey s = MakeTevoSurvey();
    return s;
}

uint32_t TevoGammaCode(double microRoentgenPerHour) {
    return uint32_t(std::lround(1000 * microRoentgenPerHour));
}

uint16_t TevoResistivityCode(double ohmMetres) {
    return uint16_t(std::lround(100 + 40 * ohmMetres));
}

double TevoPermittivity(double ratio) {
    return 2 + 39 * (ratio - 1);
}

const GaugeSample& GaugeSurveySampleAt(float minute) {
    const GaugeSurvey& s = GaugeSurveys();
    const auto later =
        std::upper_bound(s.stated.begin(), s.stated.end(), minute,
                         [](float m, const GaugeSurveyPoint& p) { return m < p.minute; });
    const size_t k = size_t(std::max<ptrdiff_t>(later - s.stated.begin() - 1, 0));
    return s.samples[k];
}

const GaugeSurvey& GaugeSurveys(bool tenths) {
    static const GaugeSurvey seconds = MakeGaugeSurveys(false), inTenths = MakeGaugeSurveys(true);
    return tenths ? inTenths : seconds;
}

uint16_t GaugeTemperatureCode(double celsius) {
    return uint16_t(std::lround(1000 + 10 * celsius));
}

uint32_t GaugePressureCode(double mpa, double sensorCelsius) {
    return uint32_t(std::lround(10000 + 1000 * mpa / (1 + sensorCelsius / 100)));
}

const FlowSurvey& FlowmeterSurvey() {
    static const FlowSurvey s = MakeFlowmeterSurvey();
    return s;
}

}  // namespace devsim
