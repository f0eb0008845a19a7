#pragma once
// The calibration table the older instruments keep: 256 bytes of typed
// records from byte 0 to a 0 byte, read into calibration series. The record
// conversion reads it into "&KOLIBR_DEV_READ" series and the live-test
// windows into "&KOLIBR" ones; both pass the name suffix and the kinds they
// take.
//
// Records (numbers little-endian, values in tenths):
//   7                      the pressure keys after it are raw codes
//   6, 5, 4 [len][points]  Резистивиметр, Диэлькометр, ГК: {u16 code, u16 value}
//   k = 0x01, 0x03 [len][points]   Температура, ТемператураДавления:
//                                  {u16 code, s16 value}
//   k = n<<4 | 1, n<<4 | 3 [n points]  the same, counted (a series when n ≥ 2)
//   2 [len][key][u16 start][u8 step][u24 codes]   one pressure table
//   n<<4 | 2 [key][12-bit start, 12-bit step][n u24 codes]  the same, counted
// A length counts the whole record with its two head bytes. A pressure point
// j has the value start + j × step; a code equal to the one before it adds no
// point. Any other kind byte ends the table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/calibration_series.h"

// The kinds a reader takes; records of other kinds are stepped over.
enum DeviceTableKinds : uint32_t {
    kTableRawKeys = 1u << 0,
    kTableTemperature = 1u << 1,
    kTablePressure = 1u << 2,
    kTablePressureTemperature = 1u << 3,
    kTableGamma = 1u << 4,
    kTableDielectric = 1u << 5,
    kTableResistivity = 1u << 6,
    kTableAllKinds = 0x7F,
};

inline constexpr std::string_view kDevReadSuffix = "&KOLIBR_DEV_READ";

struct DeviceTableSeries {
    std::string name;                  // sensor (and key), then the suffix
    CalibrationPoints points;          // sorted by code
    std::optional<float> pressureKey;  // the key of a pressure table
};

struct DeviceTableContent {
    std::vector<DeviceTableSeries> series;  // in table order
    bool rawKeys = false;  // a kind-7 record came before (some of) the pressure tables
    size_t end = 0;        // where the parse stopped
};

// Reads the table. The parse ends at a 0 byte, at an unknown kind, at a
// length that would not move forward (0 or negative as a signed byte), and at
// a record that reaches past byte 256; the series read before stay.
// rawKeys starts as given (a reader whose flag is already set keeps it).
DeviceTableContent ParseDeviceTable(std::span<const uint8_t, 256> table, std::string_view suffix,
                                    uint32_t kinds = kTableAllKinds, bool rawKeys = false);

// Makes each series of the content as a float series under the library's
// root, appends the pressure tables to PressureTableList from entry
// pressureCount on and sets KlbRawTemperatureFlag when the keys are raw codes.
// Returns the new count of pressure tables (the list is not sorted here).
size_t MakeDeviceTableSeries(const DeviceTableContent& content, size_t pressureCount);
