#pragma once
// Walks a ВЕРОН memory dump into runs of samples. The dump is a walk of 128-byte
// items: the first item and every item whose first 126 bytes are all 0x11 is
// a start header (bytes 126-127 of the first one hold the device number);
// every other item is a data record, taken twice a second. Raw codes are
// converted through the tables of the tool's calibration image, as the live
// survey converts them. The survey windows that show the runs are made above
// (survey/dumpconverters.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/calibrationimage.h"
#include "base/instruments.h"
#include "records/dumpprogress.h"
#include "records/modbusdump.h"

inline constexpr size_t kVeronItemBytes = 128;
inline constexpr size_t kVeronMarkerBytes = 126;

// One data record, decoded and converted; x is minutes since the start of
// its window (k / 120 for the window's k-th record).
struct VeronSample {
    float x = 0;
    std::array<float, kVeronCoilChannels> coil{};  // signed 24-bit values
    float current = 0;                             // A
    float voltage = 0;                             // V
    uint32_t gamma = 0;
    uint32_t reference = 0;  // Nоп
    uint32_t measuring = 0;  // Nизм
    uint32_t pressureCode = 0;
    uint16_t temperatureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    float ratio = 0;  // Nоп / Nизм, 0 when Nизм is 0
    // Through the calibration; none when the table is absent or too short.
    std::optional<float> pressureTemperature;  // °C
    std::optional<float> temperature;          // °C
    std::optional<float> pressure;             // MPa, floored to 0 unless kept
    std::optional<float> gammaDose;            // мкР/ч
    std::optional<float> dielectric;
};

struct VeronRun {
    std::vector<VeronSample> samples;
};

struct VeronDump {
    uint16_t deviceNumber = 0;  // from the first item, for every window
    std::vector<VeronRun> runs;
};

// Walks the dump. A record is converted only when it lies wholly inside the
// dump; a partial tail is never read. Without dividing every record goes into
// the first run, its time axis running on.
VeronDump ParseVeronDump(std::span<const uint8_t> dump, const VeronCalibration& calibration,
                         const DumpOptions& options, const DumpProgress& progress = {});
