#pragma once
// The memory of the pressure and temperature gauges, walked into plain
// arrays: one entry per measurement record with its time and codes, and the
// calibrated values through the record's calibration tables. No window and
// no object of the library's tree is touched, so the walk runs anywhere and
// is tested on its own; the conversion then fills the viewer's curves.
//
// The walk starts after the header record and the model's header extra (so
// no byte of ГОЗ's six-byte header, its number among them, is read as a
// measurement) and stops before the last whole record of the dump (it is not converted). A
// separator record (a run of 0x11 where the gauge began a new recording)
// and the model's block after it give no point and no time step.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/calibration_series.h"
#include "base/instruments.h"
#include "records/recordclock.h"

struct GaugeSamples {
    std::vector<float> minutes;  // the record's time, the curves' index
    std::vector<uint32_t> pressureCode;
    std::vector<uint16_t> temperatureCode;
    std::vector<uint16_t> pressureTemperatureCode;
    std::vector<float> voltage;     // volts
    std::vector<uint16_t> locator;  // ДОНК models only
    uint32_t separators = 0;        // separator records met
    std::vector<uint32_t> offsets;  // where each record lies in the dump
    size_t size() const { return minutes.size(); }
};

// Whether the record position at offset of the dump is a separator: its first
// recordSize − 1 bytes all 0x11; or bytes 0 and 8 are 0x11 and byte 7 equals
// byte 15; or bytes 0 and 10 are 0x11. A test that would read past the dump
// is false.
bool IsGaugeSeparator(std::span<const uint8_t> dump, size_t offset, uint32_t recordSize);

// Walks dump (RecordDumpLength bytes) of a gauge with the given facts and
// record size, stepping clock per record. progress, when given, is called
// with the record's offset every few thousand records. Nothing is converted
// when the record size is 0 or the dump holds less than the header and two
// records.
GaugeSamples WalkGaugeDump(std::span<const uint8_t> dump, uint32_t recordSize,
                           const Instrument& model, RecordClock& clock,
                           const std::function<void(size_t offset)>& progress = {});
// The same walk into samples, whose arrays are emptied first and keep their
// memory: a conversion that walks one record after another into the same
// samples has no fresh pages to fault in after the first.
void WalkGaugeDump(std::span<const uint8_t> dump, uint32_t recordSize, const Instrument& model,
                   RecordClock& clock, const std::function<void(size_t offset)>& progress,
                   GaugeSamples& samples);

// The calibration tables of a conversion as copies: a missing series is
// nothing, so its curve gets no value at all.
struct GaugeTables {
    std::optional<CalibrationPoints> temperature;          // "Температура…"
    std::optional<CalibrationPoints> pressureTemperature;  // "ТемператураДавления…"
    PressureTables pressure;                               // sorted by key
    bool rawKeys = false;  // pressure keys are raw pressure-sensor temperature codes
};

// The tables named "<sensor><suffix>" and the first pressureCount entries of
// PressureTableList, read from the library's tree.
GaugeTables GaugeTablesOf(std::string_view suffix, size_t pressureCount);

// Calibrated values per record; NaN where a record gives none. A vector is
// empty when its table is missing (no pressure tables: no "P").
struct GaugeValues {
    std::vector<float> temperature;
    std::vector<float> pressureTemperature;
    std::vector<float> pressure;
};

// T through the temperature table; TP through the pressure-sensor table; P
// from the pressure tables at the key, which is TP while the keys are
// degrees, else the raw code. A negative pressure becomes 0 unless the
// command line holds "/all".
GaugeValues CalibrateGauge(const GaugeSamples& samples, const GaugeTables& tables);
// The same into values whose arrays keep their memory from a conversion
// before (a vector whose table is missing is emptied).
void CalibrateGauge(const GaugeSamples& samples, const GaugeTables& tables, GaugeValues& values);

// The same rules over code channels: temperature follows temperatureCode,
// pressureTemperature and pressure follow the pressure codes.
GaugeValues CalibrateCodes(std::span<const uint16_t> temperatureCode,
                           std::span<const uint16_t> pressureTemperatureCode,
                           std::span<const uint32_t> pressureCode, const GaugeTables& tables);
void CalibrateCodes(std::span<const uint16_t> temperatureCode,
                    std::span<const uint16_t> pressureTemperatureCode,
                    std::span<const uint32_t> pressureCode, const GaugeTables& tables,
                    GaugeValues& values);
