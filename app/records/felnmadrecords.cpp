/*
 * Works on a private copy of the dump in two steps. The first takes stuffing bytes out of the
 * front, so that the number and the program lie at their fixed offsets; the second decodes the
 * program and lets it drive the reading of the stream, which carries no marks of its own saying
 * what comes next. One reader position runs through all tasks, so each programmed value must be
 * consumed even if it is not kept. A scenario's values wait in locals and shared buffers and reach
 * the result once the whole scenario has been read.
 */
#include "records/felnmadrecords.h"

#include <algorithm>
#include <cstring>

#include "base/scenarioprogram.h"

namespace {

constexpr size_t kNumberAt = 8;
constexpr size_t kProgramAt = 9;
constexpr size_t kStreamAt = kProgramAt + kScenarioProgramBytes;  // 305
constexpr size_t kStuffingPassEnd = 168;
constexpr uint64_t kCycleBaseUs = 150000;
constexpr double kUsPerMinute = 60000000.0;
constexpr uint32_t kUnset = 0xFFFFFFFFu;
constexpr size_t kProgressEvery = 4096;

// Reads up to seven bytes from p without a bounds check; the callers make sure they exist.
bool Run7(const uint8_t* p) {
    const uint8_t b = p[0];
    if (b != 0xFF && b != 0x11) return false;
    for (size_t k = 1; k < 7; ++k)
        if (p[k] != b) return false;
    return true;
}

// The first pass over the copy: a stuffing byte after a run that starts at
// or before kStuffingPassEnd (the header and the start of the program) is
// taken out, the rest moving down. The search for runs stops there too: the
// walk skips the stream's stuffing bytes as it reads, and one taken out
// here as well would leave a data 0x00 behind the run, which the walk would
// then skip as the stuffing byte, every later value slipping by a byte.
void StuffingPass(std::vector<uint8_t>& copy, size_t& length,
                  const std::function<void(int, size_t, size_t)>& progress, size_t dumpLength) {
    // The test for 8 bytes comes first because length - 8 is unsigned and would wrap; q < length -
    // 8 keeps q + 7, the byte after the run, inside the data.
    for (size_t q = 0; length >= 8 && q < length - 8 && q <= kStuffingPassEnd; ++q) {
        const auto from = copy.begin() + ptrdiff_t(q);
        const auto end = copy.begin() + ptrdiff_t(std::min(length - 8, kStuffingPassEnd + 1));
        const auto it = std::find_if(from, end, [](uint8_t b) { return b == 0x11 || b == 0xFF; });
        if (it == end) break;
        q = size_t(it - copy.begin());
        if (Run7(&copy[q]) && copy[q + 7] == 0x00) {
            copy.erase(copy.begin() + ptrdiff_t(q + 7));
            --length;
            // With the loop's own ++q the search goes on right behind the run: for a run at 100
            // the zero at 107 is erased, and 107 is looked at next.
            q += 6;
        }
        if (progress) progress(1, q, dumpLength);
    }
}

// The stream read byte by byte past the stuffing bytes, never past length.
class StreamReader {
  public:
    StreamReader(const std::vector<uint8_t>& bytes, size_t length, size_t at)
        : bytes_(bytes), length_(length), at_(at) {}
    size_t Position() const { return at_; }
    bool AtEnd() const { return at_ >= length_; }
    bool Byte(uint8_t& b) {
        while (at_ < length_) {
            b = bytes_[at_];
            // Looks back at the raw bytes, not at the values handed out, so a run may span several
            // values, or end the program just before the stream's first byte.
            const bool stuffing = b == 0 && at_ >= 7 && Run7(&bytes_[at_ - 7]);
            ++at_;
            if (!stuffing) return true;
        }
        return false;
    }
    // Low byte first. A stuffing byte may fall inside a value, hence the reading through Byte; on
    // false v holds just the bytes read so far.
    bool Little(size_t n, uint32_t& v) {
        v = 0;
        for (size_t k = 0; k < n; ++k) {
            uint8_t b;
            if (!Byte(b)) return false;
            v |= uint32_t(b) << (8 * k);
        }
        return true;
    }

  private:
    const std::vector<uint8_t>& bytes_;
    size_t length_;
    size_t at_;
};

std::string CoilText(const char* coil, uint8_t mode) {
    return std::string(coil) + "(I" + ((mode & 0x0F) ? "макс" : "мин") + " У" +
           ((mode & 0xF0) ? "макс" : "мин") + ")";
}

// One coil's values into its vector (points inside the table only), then the
// coil's term of the cycle time. False when the stream ended.
bool ReadCoil(StreamReader& in, const CoilSettings& c, Coil coil, std::vector<uint32_t>& vector,
              bool& outside, uint64_t& cycleUs) {
    const std::span<const int32_t> times = CoilPointTimes(coil);
    if (c.firstPoint > c.lastPoint || c.firstPoint < 1 || c.lastPoint > times.size())
        outside = true;
    for (uint32_t p = c.firstPoint; p <= c.lastPoint; ++p) {
        uint32_t v;
        if (!in.Little(3, v)) return false;
        if (p >= 1 && p <= times.size()) {
            // Shifting up and back down extends the sign of the 24-bit value: 0xFFFFFE becomes -2.
            // A float holds every such integer exactly.
            const float f = float(int32_t(v << 8) >> 8);
            // The float's bits are stored, not its value, because the buffer also carries the
            // all-ones pattern for points not measured.
            std::memcpy(&vector[p - 1], &f, 4);
        }
    }
    // A last point without a table time adds 0, leaving pump time and offset; the sum is in
    // microseconds, so a pump time of 20 ms gives 20000.
    const int64_t last = CoilPointTime(coil, c.lastPoint).value_or(0);
    cycleUs += uint32_t(int64_t(c.pumpMs) * 1000 + last + c.offsetUs);
    return true;
}

}  // namespace

FelNmAdSamples WalkFelNmAdDump(std::span<const uint8_t> dump,
                               const std::function<void(int, size_t, size_t)>& progress) {
    FelNmAdSamples out;
    std::vector<uint8_t> copy(dump.begin(), dump.end());
    size_t length = copy.size();
    // Must come before the number and program are read: a stuffing byte left in front of them
    // would shift everything behind it by one.
    StuffingPass(copy, length, progress, dump.size());
    if (length < kStreamAt) return out;
    out.number = copy[kNumberAt];
    const ScenarioProgramData program = DecodeScenarioProgram(
        std::span<const uint8_t, kScenarioProgramBytes>(copy.data() + kProgramAt,
                                                        kScenarioProgramBytes));

    // Index of each (task, scenario) in out.scenarios, -1 before its data.
    std::array<std::array<int, 4>, 4> slot;
    for (auto& row : slot) row.fill(-1);
    StreamReader in(copy, length, kStreamAt);
    std::vector<uint32_t> big(kFelNmAdBigChannels), small(kFelNmAdSmallChannels);
    size_t since = 0;
    for (size_t k = 0; k < 4 && !in.AtEnd() && !out.cut; ++k) {
        const ScenarioTask& task = program.tasks[k];
        // Kept as a double and narrowed per sample, so float rounding does not build up over many
        // cycles.
        double t = 0;
        for (uint32_t n = 0; n < task.header.cycleCount && !in.AtEnd() && !out.cut; ++n) {
            for (size_t j = 0; j < 4 && !out.cut; ++j) {
                const ScenarioRecord& sc = task.scenarios[j];
                // A scenario with none of the three flags has no bytes in the stream and adds no
                // time, not even the 150 ms base.
                if (!(sc.flags & 7)) continue;
                // The buffers are reused, so values from an earlier scenario or cycle would
                // otherwise show at points this one does not program.
                std::fill(big.begin(), big.end(), kUnset);
                std::fill(small.begin(), small.end(), kUnset);
                uint64_t d = kCycleBaseUs;
                uint32_t ib = 0, h = 0, is = 0, p = 0, tp = 0, tc = 0;
                bool whole = true;
                if (sc.bigOn())
                    whole = ReadCoil(in, sc.big, Coil::Big, big, out.pointsOutside, d) &&
                            in.Little(2, ib) && in.Little(2, h);
                if (whole && sc.smallOn())
                    whole = ReadCoil(in, sc.small, Coil::Small, small, out.pointsOutside, d) &&
                            in.Little(2, is);
                if (whole && sc.tp()) whole = in.Little(3, p) && in.Little(2, tp) && in.Little(2, tc);
                // Tested before the slot is looked up, so a scenario cut short in its first cycle
                // leaves no empty entry behind.
                if (!whole) {
                    out.cut = true;
                    break;
                }
                // An index rather than a pointer, since push_back may move the entries. Task 2,
                // scenario 3 uses slot[1][2].
                int& at = slot[k][j];
                if (at < 0) {
                    at = int(out.scenarios.size());
                    FelNmAdScenarioSamples s;
                    s.task = int(k + 1);
                    s.scenario = int(j + 1);
                    s.flags = sc.flags;
                    // The low half of the mode byte is the current, the high half the gain: 0x10
                    // gives 0 and 1, and CoilText shows it as minimum current, maximum gain.
                    auto modes = [](bool on, uint8_t mode, int8_t* to) {
                        to[0] = on ? int8_t((mode & 0x0F) != 0) : 2;
                        to[1] = on ? int8_t((mode & 0xF0) != 0) : 2;
                    };
                    modes(sc.bigOn(), sc.big.mode, &s.coilModes[0]);
                    modes(sc.smallOn(), sc.small.mode, &s.coilModes[2]);
                    if (sc.bigOn()) s.bigText = CoilText("БК", sc.big.mode);
                    if (sc.smallOn()) s.smallText = CoilText("МК", sc.small.mode);
                    out.scenarios.push_back(std::move(s));
                }
                FelNmAdScenarioSamples& s = out.scenarios[size_t(at)];
                // The time before this scenario's own cycle is added, so a task's first sample
                // lies at 0. With pressure and temperature alone the next one follows 150000 /
                // 60000000 = 0.0025 minutes later.
                const float index = float(t);
                s.minutes.push_back(index);
                auto vector = [&](std::vector<float>& to, const std::vector<uint32_t>& v) {
                    to.push_back(index);
                    const size_t from = to.size();
                    to.resize(from + v.size());
                    // Copied as raw bytes: converting the integers to float would destroy both the
                    // stored values and the all-ones pattern.
                    std::memcpy(&to[from], v.data(), v.size() * 4);
                };
                if (sc.bigOn()) {
                    vector(s.big, big);
                    s.ib.push_back(uint16_t(ib));
                    s.h.push_back(uint16_t(h));
                }
                if (sc.smallOn()) {
                    vector(s.small, small);
                    s.is.push_back(uint16_t(is));
                }
                if (sc.tp()) {
                    s.pressureCode.push_back(p);
                    s.pressureTemperatureCode.push_back(uint16_t(tp));
                    s.temperatureCode.push_back(uint16_t(tc));
                }
                t += double(d) / kUsPerMinute;
                if (progress && ++since == kProgressEvery) {
                    since = 0;
                    progress(2, in.Position(), length);
                }
            }
        }
    }
    if (progress) progress(2, in.Position(), length);
    return out;
}
