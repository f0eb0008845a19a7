#pragma once
// The ФЕЛ-А run as two recording intervals, each a delay, a working time and
// three channel switches, and the instrument's 14-byte set-up block that
// holds them (the same block the record reading keeps with each record):
// per interval the delay and the working time in seconds (24 bits each, low
// byte first) and a switch byte (bit 0 T,P, bit 1 K1, bit 2 K2).

#include <array>
#include <cstdint>
#include <string>

inline constexpr size_t kFelaSetupBytes = 14;
using FelaSetupBlock = std::array<uint8_t, kFelaSetupBytes>;

inline constexpr uint8_t kFelaTP = 0x01;
inline constexpr uint8_t kFelaK1 = 0x02;
inline constexpr uint8_t kFelaK2 = 0x04;

struct FelaInterval {
    uint32_t delaySeconds = 0;
    uint32_t workSeconds = 0;
    bool tp = false, k1 = false, k2 = false;
    bool operator==(const FelaInterval&) const = default;
};
using FelaIntervals = std::array<FelaInterval, 2>;

// 1, plus 7 for T,P, 64 for K1 and 32 for K2.
int32_t FelaBytesPerSecond(bool tp, bool k1, bool k2);
// The memory left of memorySize after the two intervals' working times
// (negative: they do not fit).
int64_t FelaFreeBytes(uint32_t memorySize, const FelaIntervals& intervals);

// What the set-up window's panels show of the intervals and a memory: the
// free memory in bytes ("Свободно %u байт", or "Не хватает %u байт"), and
// each interval's working seconds ("Векторов": one vector a second).
struct FelaMemoryTexts {
    std::string free;
    std::array<std::string, 2> vectors;
};
FelaMemoryTexts FelaMemoryTextsOf(uint32_t memorySize, const FelaIntervals& intervals);

// The question before writing a set-up that lacks missing bytes of memory.
std::string FelaOverflowQuestion(int64_t missing);

// Fields wider than 24 bits keep their low bits, as the instrument's fields
// are; the dialog never gives more than 72 h 59 min.
FelaSetupBlock FelaSetupBlockOf(const FelaIntervals& intervals);
FelaIntervals FelaIntervalsOf(const FelaSetupBlock& block);
