#include "programming/schedulemodel.h"

#include <algorithm>
#include <cctype>

#include "base/instruments.h"

std::array<uint8_t, kScheduleImageBytes> ScheduleImage{};
ScheduleWords SchedulePeriods{};
ScheduleWords ScheduleCounts{};

namespace {

ScheduleKind KindOf(std::string_view model) {
    const Instrument* row = FindInstrument(model);
    return row ? row->schedule : ScheduleKind::None;
}

}  // namespace

ScheduleVariant ScheduleVariantOf(std::string_view model) {
    const ScheduleKind kind = KindOf(model);
    if (kind == ScheduleKind::Modbus || kind == ScheduleKind::PollingPeriod)
        return ScheduleVariant::Modbus;
    if (kind == ScheduleKind::Donk52) return ScheduleVariant::Image;
    return ScheduleVariant::Counts;
}

bool HasScheduleSwitchByte(std::string_view model) {
    const ScheduleKind kind = KindOf(model);
    return kind == ScheduleKind::Donk || kind == ScheduleKind::Gamma;
}

bool SkipsSchedulePeriodWrite(std::string_view model) {
    const ScheduleKind kind = KindOf(model);
    return kind == ScheduleKind::Tevo42 || kind == ScheduleKind::Gamma;
}

uint64_t ScheduleCellNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + uint64_t(text[at] - '0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    return value;
}

ImageInterval ImageIntervalAt(const std::array<uint8_t, kScheduleImageBytes>& image, int i) {
    const uint8_t* r = image.data() + size_t(i) * kScheduleRecordBytes;
    ImageInterval v;
    v.seconds = uint32_t(r[0]) << 16 | uint32_t(r[1]) << 8 | r[2];
    for (int c = 0; c < 4; ++c) v.periods[c] = r[3 + c];
    return v;
}

void PutImageInterval(std::array<uint8_t, kScheduleImageBytes>& image, int i, uint64_t seconds,
                      const std::array<uint64_t, 4>& periods) {
    uint8_t* r = image.data() + size_t(i) * kScheduleRecordBytes;
    r[0] = uint8_t(seconds >> 16);
    r[1] = uint8_t(seconds >> 8);
    r[2] = uint8_t(seconds);
    for (int c = 0; c < 4; ++c) r[3 + c] = uint8_t(periods[c]);
}

uint64_t ImageIntervalBytes(uint64_t seconds, const std::array<uint64_t, 4>& periods) {
    uint64_t bytes = 0;
    for (int c = 0; c < 4; ++c)
        if (periods[c] != 0) bytes += kImageChannelBytes[c] * (seconds / periods[c]);
    return bytes;
}

uint64_t ScheduleCountOf(uint64_t seconds, uint64_t unitsPerSecond, uint64_t period) {
    return period == 0 ? 0 : seconds * unitsPerSecond / period;
}

uint64_t ScheduleSecondsOf(uint64_t count, uint64_t period, uint64_t unitsPerSecond) {
    return unitsPerSecond == 0 ? 0 : count * period / unitsPerSecond;
}

std::vector<int> OversizedCountIntervals(const ScheduleWords& periods,
                                         const ScheduleWords& counts) {
    std::vector<int> bad;
    for (int i = 0; i < kScheduleIntervals; ++i)
        if (periods[i] > kMaxSchedulePeriod || counts[i] > kMaxScheduleCount) bad.push_back(i + 1);
    return bad;
}

std::vector<uint8_t> SchedulePeriodBlock(const ScheduleWords& periods) {
    std::vector<uint8_t> block;
    for (uint32_t p : periods) {
        block.push_back(0);
        block.push_back(uint8_t(p));
    }
    return block;
}

std::vector<uint8_t> ScheduleCountBlock(const ScheduleWords& counts) {
    std::vector<uint8_t> block;
    for (uint32_t c : counts) {
        block.push_back(0);
        block.push_back(uint8_t(c >> 16));
        block.push_back(uint8_t(c >> 8));
        block.push_back(uint8_t(c));
    }
    return block;
}

void DecodeScheduleRegisters(const std::vector<uint8_t>& b, ScheduleWords& periods,
                             ScheduleWords& counts) {
    for (int i = 0; i < kScheduleIntervals; ++i) {
        periods[i] = b[2 * i + 1];
        const uint8_t* c = b.data() + 16 + 4 * i;
        counts[i] = uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
    }
}

std::array<uint8_t, 25> ScheduleCountBytes(const ScheduleWords& counts, uint8_t switches) {
    std::array<uint8_t, 25> bytes{};
    for (int i = 0; i < kScheduleIntervals; ++i) {
        bytes[3 * i] = uint8_t(counts[i]);
        bytes[3 * i + 1] = uint8_t(counts[i] >> 8);
        bytes[3 * i + 2] = uint8_t(counts[i] >> 16);
    }
    bytes[24] = switches;
    return bytes;
}

ScheduleWords CountsOfScheduleBytes(const uint8_t* b) {
    ScheduleWords counts{};
    for (int i = 0; i < kScheduleIntervals; ++i)
        counts[i] = uint32_t(b[3 * i]) | uint32_t(b[3 * i + 1]) << 8 | uint32_t(b[3 * i + 2]) << 16;
    return counts;
}
