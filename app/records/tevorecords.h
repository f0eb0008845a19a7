#pragma once
// The memory of the ТЕВО-42 multi-sensor tool, walked into plain arrays, and
// its calibrated values.
//
// After the 22-byte header record come 22-byte big-endian records: an unused
// byte, pressure (24 bits), temperature (16), pressure-sensor temperature
// (16), locator (16, signed), the two dielectric channels (24 each), gamma
// (24), resistivity (16) and the battery voltage in tenths of a volt. A
// position whose first four bytes are 0x11 is the header of a further
// recording: no point, no time step. Only records wholly inside the dump are
// converted.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/calibration_series.h"
#include "records/gaugerecords.h"
#include "records/recordclock.h"

struct TevoSamples {
    // Time, pressure, temperature, pressure-sensor temperature and voltage;
    // its locator stays empty (ТЕВО-42's is signed, below).
    GaugeSamples gauge;
    std::vector<int16_t> locator;
    std::vector<uint32_t> dielectric1;  // reference channel
    std::vector<uint32_t> dielectric2;  // measuring channel
    std::vector<uint32_t> gammaCode;
    std::vector<uint16_t> resistivityCode;
    size_t size() const { return gauge.size(); }
};

bool IsTevoSeparator(std::span<const uint8_t> dump, size_t offset);

TevoSamples WalkTevoDump(std::span<const uint8_t> dump, RecordClock& clock,
                         const std::function<void(size_t offset)>& progress = {});

struct TevoTables {
    GaugeTables gauge;
    std::optional<CalibrationPoints> gamma;        // "ГК…"
    std::optional<CalibrationPoints> resistivity;  // "Резистивиметр…"
    std::optional<CalibrationPoints> dielectric;   // "Диэлькометр…"
};

TevoTables TevoTablesOf(std::string_view suffix, size_t pressureCount);

// Calibrated values per record, NaN where a record gives none; a vector is
// empty when its table is missing. The dielectric value converts the ratio
// R = Д2 / Д1 (R = 0 when Д2 is 0); a record with Д1 = 0 and Д2 ≠ 0 has no
// ratio and gives none.
struct TevoValues {
    GaugeValues gauge;
    std::vector<float> gamma;
    std::vector<float> resistivity;
    std::vector<float> dielectric;
};

TevoValues CalibrateTevo(const TevoSamples& samples, const TevoTables& tables);

// The ratio of one record, or nothing when Д1 is 0 and Д2 is not.
std::optional<float> DielectricRatio(uint32_t dielectric1, uint32_t dielectric2);
