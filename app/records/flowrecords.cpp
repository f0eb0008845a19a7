#include "records/flowrecords.h"

#include <cmath>
#include <limits>

#include "base/bigendian.h"
#include "records/walkprogress.h"

namespace {

constexpr uint8_t kSeparatorByte = 0x11;

constexpr size_t kFlowHeader = 24;
constexpr size_t kFlowRecord = 6;
constexpr size_t kFlowSeparatorSkip = 24;
constexpr size_t kNoiseHeader = 40;
constexpr size_t kNoiseRecord = 11;
constexpr size_t kNoiseSeparatorSkip = 32;

uint16_t LittleEndian16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

bool IsFlowSeparator(std::span<const uint8_t> dump, size_t offset) {
    if (offset + 18 >= dump.size()) return false;
    for (size_t k : {0, 6, 12, 18})
        if (dump[offset + k] != kSeparatorByte) return false;
    return true;
}

FlowSamples WalkFlowmeterDump(std::span<const uint8_t> dump, std::span<const uint8_t> periods,
                              RecordClock& clock, uint32_t timeTotal,
                              const std::function<void(size_t offset)>& progress) {
    FlowSamples s;
    s.timeTotal = timeTotal;
    const size_t reserve =
        dump.size() > kFlowHeader ? (dump.size() - kFlowHeader) / kFlowRecord : 0;
    s.minutes.reserve(reserve);
    s.offsets.reserve(reserve);
    s.voltage.reserve(reserve);
    s.locator.reserve(reserve);
    s.spinner.reserve(reserve);
    WalkProgress report(progress);
    for (size_t offset = kFlowHeader; offset < dump.size();) {
        if (IsFlowSeparator(dump, offset)) {
            ++s.separators;
            offset += kFlowSeparatorSkip;
            continue;
        }
        if (offset + kFlowRecord > dump.size()) break;
        const uint8_t* r = dump.data() + offset;
        clock.Count();
        const uint8_t period = clock.Interval() < periods.size() ? periods[clock.Interval()] : 0;
        s.voltage.push_back(float(BigEndian(r, 2) * 0.01));
        s.locator.push_back(uint16_t(BigEndian(r + 2, 2)));
        const int16_t count = int16_t(BigEndian(r + 4, 2));
        s.spinner.push_back(period ? float(double(count) / period * 60)
                                   : std::numeric_limits<float>::quiet_NaN());
        s.minutes.push_back(float(clock.Minutes()));
        s.offsets.push_back(uint32_t(offset));
        report.Record(offset);
        clock.Step();
        const double total = std::trunc(double(s.timeTotal) + clock.Minutes());
        s.timeTotal = total >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(total);
        offset += kFlowRecord;
    }
    return s;
}

bool IsNoiseSeparator(std::span<const uint8_t> dump, size_t offset) {
    if (offset + 7 > dump.size()) return false;
    for (size_t k = 0; k < 7; ++k)
        if (dump[offset + k] != kSeparatorByte) return false;
    return true;
}

NoiseSamples WalkNoiseDump(std::span<const uint8_t> dump, RecordClock& clock,
                           const std::function<void(size_t offset)>& progress) {
    NoiseSamples s;
    const size_t reserve =
        dump.size() > kNoiseHeader ? (dump.size() - kNoiseHeader) / kNoiseRecord : 0;
    s.minutes.reserve(reserve);
    s.offsets.reserve(reserve);
    s.voltage.reserve(reserve);
    s.locator.reserve(reserve);
    for (std::vector<uint16_t>& b : s.bands) b.reserve(reserve);
    WalkProgress report(progress);
    for (size_t offset = kNoiseHeader; offset < dump.size();) {
        if (IsNoiseSeparator(dump, offset)) {
            ++s.separators;
            offset += kNoiseSeparatorSkip;
            continue;
        }
        if (offset + kNoiseRecord > dump.size()) break;
        const uint8_t* r = dump.data() + offset;
        clock.Count();
        s.voltage.push_back(float(r[0] * 0.04));
        s.locator.push_back(LittleEndian16(r + 1));
        for (size_t b = 0; b < 4; ++b) s.bands[b].push_back(LittleEndian16(r + 3 + 2 * b));
        s.minutes.push_back(float(clock.Minutes()));
        s.offsets.push_back(uint32_t(offset));
        report.Record(offset);
        clock.Step();
        offset += kNoiseRecord;
    }
    return s;
}
