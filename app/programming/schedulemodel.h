#pragma once
// The measurement schedule of an autonomous instrument, process-wide so that
// it outlives the dialog that edits it: eight consecutive intervals.
//
// ДОНК-5.2 keeps it as its own 56-byte image (ScheduleImage): per interval
// the duration in seconds (24 bits, high byte first) and the periods of its
// four channels Р, Т, ЛМ, U (one byte each, 0 = channel off). Every other
// instrument is given a period and a number of measurements per interval
// (SchedulePeriods, ScheduleCounts); the durations are shown from them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kScheduleIntervals = 8;
inline constexpr size_t kScheduleRecordBytes = 7;
inline constexpr size_t kScheduleImageBytes = kScheduleIntervals * kScheduleRecordBytes;  // 56

// What fits into the instrument: a period byte, a 24-bit duration or count.
inline constexpr uint64_t kMaxSchedulePeriod = 255;
inline constexpr uint64_t kMaxScheduleSeconds = 0xFFFFFF;
inline constexpr uint64_t kMaxScheduleCount = 0xFFFFFF;

// Bytes one sample of each ДОНК-5.2 channel takes: Р, Т, ЛМ, U.
inline constexpr std::array<uint64_t, 4> kImageChannelBytes = {5, 2, 2, 1};

using ScheduleWords = std::array<uint32_t, kScheduleIntervals>;

// The schedule, process-wide so that it outlives the dialog that edits it.
extern std::array<uint8_t, kScheduleImageBytes> ScheduleImage;
// Periods in units of 1/PeriodUnitsPerSecond s, and measurements per interval.
extern ScheduleWords SchedulePeriods;
extern ScheduleWords ScheduleCounts;

// How the schedule travels to and from an instrument, by its model name.
enum class ScheduleVariant {
    Modbus,  // ЛОФ3-Т, ЛОФ3-С, КЕБ6, КЕБ7: registers 0x0500..0x0517
    Image,   // ДОНК-5.2: 's' / 'S' and the 56-byte image
    Counts,  // every other model: 11/10 periods, 9/8 counts
};
ScheduleVariant ScheduleVariantOf(std::string_view model);
// The models whose count block carries a 25th byte, the per-interval switch
// of their extra channel (gamma, or the locator of ДОНК-3 and ДОНК-5).
bool HasScheduleSwitchByte(std::string_view model);
// The models that are given no periods (ТЕВО-42 and the gamma tools).
bool SkipsSchedulePeriodWrite(std::string_view model);

// A grid cell as a number: blanks, then the leading decimal digits; a text
// without digits, or one whose number passes 2^32 − 1, is 0.
uint64_t ScheduleCellNumber(std::string_view text);

// One interval of the ДОНК-5.2 image.
struct ImageInterval {
    uint32_t seconds = 0;
    std::array<uint8_t, 4> periods{};
};
ImageInterval ImageIntervalAt(const std::array<uint8_t, kScheduleImageBytes>& image, int i);
// Writes the low three bytes of seconds and the low bytes of the periods.
void PutImageInterval(std::array<uint8_t, kScheduleImageBytes>& image, int i, uint64_t seconds,
                      const std::array<uint64_t, 4>& periods);
// Bytes an interval takes in the memory: Σ channel bytes · (seconds div period),
// a channel with period 0 taking nothing.
uint64_t ImageIntervalBytes(uint64_t seconds, const std::array<uint64_t, 4>& periods);

// Measurements of an interval: seconds · units / period (0 for period 0).
uint64_t ScheduleCountOf(uint64_t seconds, uint64_t unitsPerSecond, uint64_t period);
// Seconds an interval lasts: count · period / units (rounding down).
uint64_t ScheduleSecondsOf(uint64_t count, uint64_t period, uint64_t unitsPerSecond);

// The 1-based intervals whose values would be cut on their way into the
// instrument: a period above 255, or a count (or ДОНК-5.2 duration) above
// 2^24 − 1.
std::vector<int> OversizedCountIntervals(const ScheduleWords& periods, const ScheduleWords& counts);

// Modbus registers 0x0500..0x0507 (periods) and 0x0508..0x0517 (counts, a
// pair per interval, high word first), as their bytes on the wire.
inline constexpr uint16_t kSchedulePeriodRegister = 0x0500;
inline constexpr uint16_t kScheduleCountRegister = 0x0508;
inline constexpr uint16_t kSchedulePeriodRegisters = 8;
inline constexpr uint16_t kScheduleCountRegisters = 16;
std::vector<uint8_t> SchedulePeriodBlock(const ScheduleWords& periods);
std::vector<uint8_t> ScheduleCountBlock(const ScheduleWords& counts);
// From the 48 bytes of a read of all 24 registers: the low byte of each
// period register and the three low bytes of each count pair.
void DecodeScheduleRegisters(const std::vector<uint8_t>& bytes, ScheduleWords& periods,
                             ScheduleWords& counts);

// The count block of the single-byte instruments: 24 bytes, each count's
// three low bytes low byte first, then the switch byte (bit k = interval k+1).
std::array<uint8_t, 25> ScheduleCountBytes(const ScheduleWords& counts, uint8_t switches);
ScheduleWords CountsOfScheduleBytes(const uint8_t* bytes24);
