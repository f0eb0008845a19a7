/*
 * Decodes a defectoscope dump into time, gauge, probe and H arrays. The frame type selects a shape
 * and the intervals in which each channel is recorded. One shared walk passes over the header,
 * lead frames and separators and calls back for each frame it accepts; the callback reads the
 * codes and stores a half-sample's probe rows when their channel is open at the running time. The
 * clock moves only after a half-sample is stored, so the order inside the callback matters.
 */
#include "records/defectoscoperecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "records/splineresample.h"
#include "records/walkprogress.h"

namespace {

constexpr size_t kHeaderBytes = 24;
constexpr size_t kLeadFrames = kDefectoscopeLeadFrames;
constexpr size_t kSeparatorRun = 7;
constexpr size_t kSeparatorStep = 24;
constexpr uint8_t kSeparatorByte = 0x11;
// One half-sample (one frame of the ОРП models): 0.5 s in minutes.
constexpr double kStep = 1.0 / 120;
// Largest value of a 24-bit field. As a countdown of one-second frames it ends at 16777215 / 60 =
// 279620.25 minutes, the same moment as end1, and with a pause of 0 its end adds nothing.
constexpr uint32_t kNoCountdownEnd = 0xFFFFFF;

uint32_t Little(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t k = 0; k < bytes; ++k) v |= uint32_t(p[k]) << (8 * k);
    return v;
}

// The shift up puts bit 23 in the sign place and the shift back spreads it: FF FF FF becomes −1,
// 00 00 80 becomes −8388608. A float holds each signed 24-bit value exactly.
float Signed24(const uint8_t* p) {
    const uint32_t v = Little(p, 3);
    return float(int32_t(v << 8) >> 8);
}

// The running time: whole half-samples and the pauses, so that a time the
// setup names (the end of interval 1, the start of interval 2) is met
// exactly however many half-samples came before it.
class RunningTime {
  public:
    double Minutes() const { return double(halves_) * kStep + pauses_; }
    void Step(uint64_t halves = 1) { halves_ += halves; }
    void Pause(double minutes) { pauses_ += minutes; }

  private:
    uint64_t halves_ = 0;
    double pauses_ = 0;
};

// Which channels are recorded when: the tool's two intervals.
struct Intervals {
    uint32_t countdown = 0;  // frames left in interval 1; 0: no countdown
    double pause = 0;        // minutes before interval 2
    double end1 = 0;
    double start2 = 0;
    uint32_t work2 = 0;
    uint8_t channels1 = 0;
    uint8_t channels2 = 0;

    // Both borders are inclusive. Channel byte 5 has bits 0 and 2 set, so gauges and the small
    // probe are open and the big probe is closed.
    bool Open(double t, unsigned bit) const {
        return (t <= end1 && (channels1 >> bit & 1)) ||
               (t >= start2 && (channels2 >> bit & 1) && work2 != 0);
    }
    // A frame's time has passed: the countdown moves, and its end brings the
    // pause before interval 2.
    void CountFrame(RunningTime& t) {
        // At 0 there is no countdown or it has already ended, so the pause is added at most once.
        if (countdown == 0) return;
        if (--countdown == 0) t.Pause(pause);
    }
};

Intervals IntervalsOf(std::span<const uint8_t> dump, DefectoscopeFrames frames) {
    Intervals i;
    switch (frames) {
        case DefectoscopeFrames::FelA: {
            if (dump.size() < kHeaderBytes) break;
            // The setup counts seconds and a frame lasts one second, so work1 also counts frames.
            // With work1 120 and delay2 60, end1 is 2.0 and start2 is 3.0; after 120 frames the
            // clock stands at 2.0 and the pause of 1.0 moves it straight to 3.0.
            const uint32_t work1 = Little(&dump[11], 3);
            const uint32_t delay2 = Little(&dump[15], 3);
            i.countdown = work1;
            i.channels1 = dump[14];
            i.pause = delay2 / 60.0;
            i.end1 = work1 / 60.0;
            i.start2 = (double(work1) + delay2) / 60.0;
            i.work2 = Little(&dump[18], 3);
            i.channels2 = dump[21];
            break;
        }
        case DefectoscopeFrames::FelNmAs:
            i.countdown = kNoCountdownEnd;
            i.channels1 = 7;
            i.end1 = kNoCountdownEnd / 60.0;
            break;
        default:
            i.channels1 = 7;
            i.end1 = std::numeric_limits<double>::max();
            i.start2 = std::numeric_limits<double>::max();
            break;
    }
    return i;
}

// Where seven 0x11 begin inside the frame at p (offsets 0 to size − 8), or
// size when they do not.
size_t SeparatorAt(const uint8_t* p, size_t size) {
    size_t run = 0;
    // The last byte is left out, so the latest start found is size − 8, the limit the walk tests.
    // A run over bytes 10 to 16 completes at i = 16 and gives 17 − 7 = 10.
    for (size_t i = 0; i + 1 < size; ++i) {
        run = p[i] == kSeparatorByte ? run + 1 : 0;
        if (run == kSeparatorRun) return i + 1 - kSeparatorRun;
    }
    return size;
}

using Resampler = void (*)(float*, float*);

// Calls frame(position) for every frame the walk converts, in order: from
// after the header and the lead frames, over separators, up to the last
// whole frame (left out).
template <class Frame>
void ForEachWalkedFrame(std::span<const uint8_t> dump, size_t size, const Frame& frame) {
    const size_t length = dump.size();
    // The first test keeps the unsigned subtraction from wrapping. With 152-byte frames the walk
    // starts at 24 + 4 · 152 = 632; a dump of 936 bytes has the limit 784, so the frame at 632 is
    // walked and the one at 784 is left out.
    for (size_t position = kHeaderBytes + kLeadFrames * size;
         length >= size && position < length - size;) {
        if (const size_t k = SeparatorAt(dump.data() + position, size); k <= size - 8) {
            position += k + kSeparatorStep;
            continue;
        }
        frame(position);
        position += size;
    }
}

}  // namespace

// Uses the same walk as the conversion, so entry n belongs to samples 2n and 2n + 1 for two-half
// frames, and to sample n for the others.
std::vector<uint32_t> DefectoscopeFrameOffsets(std::span<const uint8_t> dump,
                                               DefectoscopeFrames frames) {
    std::vector<uint32_t> out;
    const size_t size = DefectoscopeShapeOf(frames).frameBytes;
    if (size == 0) return out;
    ForEachWalkedFrame(dump, size, [&out](size_t position) { out.push_back(uint32_t(position)); });
    return out;
}

DefectoscopeShape DefectoscopeShapeOf(DefectoscopeFrames frames) {
    switch (frames) {
        // The frame sizes follow from the probe counts: 8 bytes, 16 · 3 big and 8 · 3 small bytes
        // reach 80, and the second half's 72 reach 152. For the ОРП frames 8 + 81 + 81 gives 170.
        case DefectoscopeFrames::FelA: return {152, 16, 8, 100, 50, 2};
        case DefectoscopeFrames::FelNmAs: return {152, 15, 8, 100, 50, 2};
        case DefectoscopeFrames::Orp: return {170, 27, 27, 27, 27, 1};
        default: return {};
    }
}

DefectoscopeSamples WalkDefectoscopeDump(std::span<const uint8_t> dump, DefectoscopeFrames frames,
                                         uint32_t skipRecords,
                                         const std::function<void(size_t offset)>& progress) {
    DefectoscopeSamples s;
    const DefectoscopeShape shape = DefectoscopeShapeOf(frames);
    s.bigChannels = shape.bigChannels;
    s.smallChannels = shape.smallChannels;
    if (shape.frameBytes == 0) return s;
    const size_t size = shape.frameBytes;
    const bool twoHalves = shape.halves == 2;
    const bool nmAs = frames == DefectoscopeFrames::FelNmAs;
    Resampler bigResample = nullptr, smallResample = nullptr;
    if (frames == DefectoscopeFrames::FelA) {
        bigResample = SplineResample16To100;
        smallResample = SplineResample8To50;
    } else if (nmAs) {
        bigResample = SplineResample15To100;
        smallResample = SplineResample8To50Z;
    }

    Intervals in = IntervalsOf(dump, frames);
    RunningTime clock;
    if (twoHalves)
        for (uint32_t k = 0; k < skipRecords; ++k) {
            // Skipped records move clock and countdown as walked frames do, so a skip past the end
            // of interval 1 already includes the pause.
            clock.Step(2);
            in.CountFrame(clock);
        }
    const double t0 = clock.Minutes();
    double t = t0;

    const size_t first = kHeaderBytes + kLeadFrames * size;
    const size_t framesIn = dump.size() > first ? (dump.size() - first) / size : 0;
    const size_t halves = framesIn * shape.halves;
    s.minutes.reserve(halves);
    s.time.reserve(halves);
    if (nmAs) s.h.reserve(halves);
    s.big.reserve(halves * (shape.bigChannels + 1));
    s.small.reserve(halves * (shape.smallChannels + 1));

    std::array<float, 100> in100{};
    std::array<float, 100> out100{};
    auto store = [](std::vector<float>& to, float index, const float* values, size_t n) {
        to.push_back(index);
        to.insert(to.end(), values, values + n);
    };
    // One half-sample's probes at its offsets.
    auto probes = [&](const uint8_t* bigAt, const uint8_t* smallAt, float index) {
        if (in.Open(t, 1)) {
            for (size_t c = 0; c < shape.bigProbes; ++c) in100[c] = Signed24(bigAt + 3 * c);
            if (bigResample) {
                bigResample(in100.data(), out100.data());
                store(s.big, index, out100.data(), shape.bigChannels);
            } else {
                store(s.big, index, in100.data(), shape.bigChannels);
            }
        }
        if (in.Open(t, 2)) {
            for (size_t c = 0; c < shape.smallProbes; ++c) in100[c] = Signed24(smallAt + 3 * c);
            if (smallResample) {
                smallResample(in100.data(), out100.data());
                store(s.small, index, out100.data(), shape.smallChannels);
            } else {
                store(s.small, index, in100.data(), shape.smallChannels);
            }
        }
    };

    WalkProgress report(progress);
    ForEachWalkedFrame(dump, size, [&](size_t position) {
        const uint8_t* f = dump.data() + position;
        float index = float(t - t0);
        // Decided once per frame and reused for the second half, whose probes in contrast are
        // tested at their own time.
        const bool gauge = in.Open(t, 0);
        const uint32_t p = Little(f + 1, 3);
        const uint16_t tCode = uint16_t(Little(f + 4, 2));
        const uint16_t tp = uint16_t(Little(f + 6, 2));
        auto gaugeAt = [&](float at) {
            s.gaugeMinutes.push_back(at);
            s.pressureCode.push_back(p);
            s.temperatureCode.push_back(tCode);
            s.pressureTemperatureCode.push_back(tp);
        };
        if (gauge) gaugeAt(index);
        if (twoHalves) {
            in100.fill(0);
            probes(f + 8, f + 56, index);
            // H sits in the three bytes between the 15 big values, ending at 52, and the small
            // ones at 56; it is kept whatever channels are open.
            if (nmAs) s.h.push_back(float(Little(f + 53, 3)));
            s.minutes.push_back(index);
            s.time.push_back(float(t));
            clock.Step();
            t = clock.Minutes();
            index = float(t - t0);
            if (gauge) gaugeAt(index);
            probes(f + 80, f + 128, index);
            if (nmAs) s.h.push_back(float(Little(f + 125, 3)));
        } else {
            probes(f + 8, f + 89, index);
        }
        report.Record(position);
        s.minutes.push_back(index);
        s.time.push_back(float(t));
        clock.Step();
        // Runs once per frame, not per half; t is read only after both the step and a possible
        // pause.
        in.CountFrame(clock);
        t = clock.Minutes();
    });
    return s;
}
