#pragma once
// The memory of the gamma tools, walked into plain arrays.
//
// ПЕЛ-32 and ПЕЛ-32М: records from dump offset 10, an unused byte, the count
// code (u24 big-endian) and the voltage in tenths of a volt. ГК: records from
// offset 4, the code and the voltage. Every record, stored or not, lasts one
// second. The tool records gamma only in the intervals whose bit is set in
// the flags byte; the records of the other intervals are absent from the
// memory while their time passes, so a whole absent interval is stepped over
// at once. A separator (ПЕЛ: bytes 0 and 5 of a position 0x11, then
// 5 + the record size bytes are skipped; ГК: bytes 0, 1 and 2 0x11, one
// record skipped) gives no point and no time step. The walk ends before the
// last whole record of the dump, with a flags byte of 0 and when the
// accounting passes the eighth interval.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct GammaSchedule {
    std::array<uint32_t, 8> counts{};  // records of each interval
    uint8_t flags = 0;                 // bit i: interval i records gamma
    // Where the accounting stands at the dump's first record (an excerpt's
    // skipped records move it).
    uint8_t interval = 0;
    uint32_t counter = 0;
};

// The counts and flags of a 25-byte count block (eight u24 little-endian
// and the flags byte), the accounting at its start.
GammaSchedule GammaScheduleOf(std::span<const uint8_t> countBlock);

struct GammaSamples {
    std::vector<float> minutes;
    std::vector<uint32_t> code;
    std::vector<float> voltage;  // volts
    uint32_t separators = 0;
    std::vector<uint32_t> offsets;  // where each record lies in the dump
    size_t size() const { return minutes.size(); }
};

bool IsGammaSeparator(std::span<const uint8_t> dump, size_t offset, bool gk);

// gk: ГК's layout, else ПЕЛ-32's; recordSize: the stride (5 and 4 as the
// tools store them). Nothing is converted with a record size of 0 or one too
// small for the record's fields.
GammaSamples WalkGammaDump(std::span<const uint8_t> dump, uint32_t recordSize, bool gk,
                           GammaSchedule schedule,
                           const std::function<void(size_t offset)>& progress = {});
