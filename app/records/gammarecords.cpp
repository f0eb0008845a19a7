#include "records/gammarecords.h"

#include "base/bigendian.h"
#include "records/walkprogress.h"

namespace {

constexpr uint32_t kIntervals = 8;

}  // namespace

GammaSchedule GammaScheduleOf(std::span<const uint8_t> block) {
    GammaSchedule g;
    for (size_t i = 0; i < kIntervals && 3 * i + 2 < block.size(); ++i)
        g.counts[i] = uint32_t(block[3 * i]) | uint32_t(block[3 * i + 1]) << 8 |
                      uint32_t(block[3 * i + 2]) << 16;
    if (block.size() > 24) g.flags = block[24];
    return g;
}

bool IsGammaSeparator(std::span<const uint8_t> dump, size_t offset, bool gk) {
    static constexpr size_t kGk[] = {0, 1, 2};
    static constexpr size_t kPel[] = {0, 5};
    const std::span<const size_t> at = gk ? std::span<const size_t>(kGk) : kPel;
    for (size_t k : at)
        if (offset + k >= dump.size() || dump[offset + k] != 0x11) return false;
    return true;
}

GammaSamples WalkGammaDump(std::span<const uint8_t> dump, uint32_t recordSize, bool gk,
                           GammaSchedule g, const std::function<void(size_t offset)>& progress) {
    GammaSamples s;
    const size_t fields = gk ? 4 : 5;
    if (recordSize < fields || dump.size() <= recordSize || g.flags == 0) return s;
    const size_t limit = dump.size() - recordSize;
    const size_t reserve = limit / recordSize + 1;
    s.minutes.reserve(reserve);
    s.offsets.reserve(reserve);
    s.code.reserve(reserve);
    s.voltage.reserve(reserve);
    const size_t skip = gk ? recordSize : 5 + recordSize;
    WalkProgress report(progress);

    uint32_t i = g.interval;
    uint32_t c = g.counter;
    uint64_t seconds = 0;
    size_t p = gk ? 4 : 10;
    while (p < limit && i < kIntervals) {
        if (IsGammaSeparator(dump, p, gk)) {
            ++s.separators;
            p += skip;
            continue;
        }
        ++c;
        if (c > g.counts[i]) {
            ++i;
            c = 0;
        }
        if (i < kIntervals && (g.flags >> i & 1)) {
            const uint8_t* r = dump.data() + p + (gk ? 0 : 1);
            s.code.push_back(BigEndian(r, 3));
            s.voltage.push_back(float(r[3] * 0.1));
            s.minutes.push_back(float(double(seconds) / 60));
            s.offsets.push_back(uint32_t(p));
            report.Record(p);
            p += recordSize;
            ++seconds;
            continue;
        }
        // Absent: this record and the rest of its interval pass, a second
        // each, and the next record opens the next interval.
        uint64_t passes = 1;
        if (i < kIntervals && c < g.counts[i]) {
            passes += g.counts[i] - c;
            c = g.counts[i];
        }
        seconds += passes;
    }
    return s;
}
