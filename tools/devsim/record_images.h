#pragma once
// Memory images of the instruments of the single-byte protocol, built from a
// stated signal so that a test puts in the codes it then expects in the
// converted curves: gauge dumps (a header record with the instrument number,
// measurement records of known codes, separators where the tool began a new
// recording, the ЛОФ-И and ЛОФ-И2 heads) and the 256-byte calibration table
// the older instruments keep, built from a list of its records.
//
// The layouts are written out here from the instruments' side, independently
// of the program's decoders. Gauge records hold big-endian codes; the table
// holds little-endian numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace devsim {

// One measurement of a gauge.
struct GaugeSample {
    uint32_t pressureCode = 0;  // 24 bits
    uint16_t temperatureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    uint8_t voltage = 0;
    uint16_t locator = 0;  // the ДОНК models
};

// How a gauge lays out its memory.
enum class GaugeLayout {
    Keb,   // 8-byte records: P24, T16, TP16, U8 (КЕБ, ЛОФ models)
    Donk,  // 10-byte records: the same and the locator L16 (ДОНК models)
    Goz,   // 3-byte records: U8, T16
};

// A separator: a record of 0x11 bytes before sample beforeSample, followed by
// the skipped block of the model (ЛОФ-И 336 bytes, ЛОФ-И2 344, КЕБ3-150 8,
// ДОНК and ДОНК-5 one record, ДОНК-3 20, others none).
struct GaugeSeparator {
    size_t beforeSample = 0;
    size_t skippedBytes = 0;
};

struct GaugeImage {
    GaugeLayout layout = GaugeLayout::Keb;
    uint8_t number = 0;
    size_t numberOffset = 7;    // where the number lies (ГОЗ: 5, inside its first record)
    size_t headerExtra = 0;     // bytes between the header record and the first record
    std::vector<uint8_t> head;  // when not empty, replaces header record and extra (ЛОФ-И)
    std::vector<GaugeSample> samples;
    std::vector<GaugeSeparator> separators;
};

size_t GaugeRecordBytes(GaugeLayout layout);
// One record as the gauge stores it.
std::vector<uint8_t> GaugeRecord(GaugeLayout layout, const GaugeSample& sample);

// The dump: the header (or head), the records with their separators, and one
// record more at the end, as a memory read ends (the conversion does not take
// the last whole record).
std::vector<uint8_t> GaugeDump(const GaugeImage& image);

// The head of a ЛОФ-И (344 bytes) or ЛОФ-И2 (352 bytes) recording: 8-byte
// records whose first byte is not used, holding the periods, the counts, the
// calibration table, the model flag at 344 (not 0 for ЛОФ-И) and, for ЛОФ-И2,
// the BCD start time at 345..351 (seconds, minutes, hours, unused, day,
// month, year). The number lies at byte 7.
std::vector<uint8_t> LofHead(bool lofI2, uint8_t number, const std::array<uint8_t, 8>& periods,
                             const std::array<uint8_t, 24>& counts,
                             const std::array<uint8_t, 256>& calibration,
                             const std::array<uint8_t, 7>& bcdStart = {});

// Records of the in-device calibration table.
// Kind 7: the pressure keys after it are raw codes.
std::vector<uint8_t> TableRawKeys();
// A length record of kinds 6, 5, 4 (unsigned tenths) and 1, 3 (signed
// tenths): points of {code, value in tenths}.
std::vector<uint8_t> TablePoints(uint8_t kind,
                                 std::initializer_list<std::pair<uint16_t, int>> points);
// A counted temperature record (kind low nibble 1 or 3, n = the points).
std::vector<uint8_t> TableCountedPoints(uint8_t kind,
                                        std::initializer_list<std::pair<uint16_t, int16_t>> points);
// A pressure length record: key (tenths of °C, or a raw code after kind 7),
// start, step and 24-bit codes.
std::vector<uint8_t> TablePressure(int key, uint16_t start, uint8_t step,
                                   std::initializer_list<uint32_t> codes);
// A counted pressure record: 12-bit start and 12-bit step.
std::vector<uint8_t> TableCountedPressure(int key, uint16_t start, uint16_t step,
                                          std::initializer_list<uint32_t> codes);
// The 256-byte table of the records in order, zero after them; records that
// do not fit are cut at byte 256.
std::array<uint8_t, 256> DeviceTable(std::initializer_list<std::vector<uint8_t>> records);

}  // namespace devsim
