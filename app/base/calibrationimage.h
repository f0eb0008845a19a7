#pragma once
// The ВЕРОН calibration image: 1024 bytes that the tool keeps at register
// 0x1200 (8 pages of 64 registers, the two bytes of every word swapped on
// reading). Bytes 0-7 are not part of the tables. From byte 8 on, a tag byte
// opens a table and every blank (0x20) in it is followed by one point:
//
//   'T'/'t'  pressure-sensor temperature: value float32, code u16  (6 bytes)
//   'A'/'a'  temperature:                 value float32, code u16  (6 bytes)
//   'G'/'g'  gamma:                       value float32, count u16 (6 bytes)
//   'D'/'d'  dielectric:                  value float32, ratio float32 (8 bytes)
//   'F'/'f'  one pressure curve:          value float32 MPa, code u24 (7 bytes)
//   'E'/'e'  ends the current table; points up to the next tag are ignored
//
// Numbers are big-endian; any other byte is skipped. The pressure curves
// follow the points of the 'T' table in the order they were written: the
// n-th 'F' curve belongs to the temperature code of the n-th 'T' point.
//
// The parse is a plain function so that a survey thread, the read-out and
// the record reader share it; building the window's tables in the object
// tree is separate and runs on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/calibration_series.h"

// Bytes before the first possible tag.
inline constexpr size_t kCalibrationImageSkip = 8;

struct VeronCalibration {
    // Which tags the image holds; a table without its tag is absent, and the
    // series converted through it stay empty.
    bool hasPressureTemperature = false;
    bool hasTemperature = false;
    bool hasGamma = false;
    bool hasDielectric = false;
    CalibrationPoints pressureTemperature;  // 'T': Tp code to °C, in code order
    CalibrationPoints temperature;          // 'A': T code to °C
    CalibrationPoints gamma;                // 'G': count to мкР/ч
    CalibrationPoints dielectric;           // 'D': counter ratio to the dielectric value
    // 'F': one table per temperature key, in key order (one key, one table:
    // a later curve of the same key replaces the earlier).
    PressureTables pressure;
    // Tags that opened a table ('E' aside), and the 'F' tables met before
    // the 'T' table had a point for them.
    size_t tables = 0;
    size_t keylessPressure = 0;
};

// Reads the tables of an image of any length; nothing outside
// [image, image + length) is read. A point that does not fit before the end
// is dropped. A repeated tag starts its table afresh. An 'F' curve for which
// the 'T' table has no point (yet) has no key: its points are ignored.
// Within a table a later point of the same code replaces the earlier one.
VeronCalibration ParseCalibrationImage(const uint8_t* image, size_t length);

// Table names under a window's calibration prefix.
std::string CalibrationTableName(const std::string& prefix, const char* table);
inline constexpr const char* kPressureTemperatureTable = "&TPKOLIBR";
inline constexpr const char* kTemperatureTable = "&TKOLIBR";
inline constexpr const char* kGammaTable = "&GKKOLIBR";
inline constexpr const char* kDielectricTable = "&DIELKOLIBR";

// Deletes the tables left under prefix (their float curves and the ordering
// series of their pressure curves) and builds the tables of calibration
// there: float curves "<prefix>&TPKOLIBR", "&TKOLIBR",
// "&GKKOLIBR", "&DIELKOLIBR" for the tables present, and the pressure curves
// "<prefix>&PKOLIBRNEXT&<key>" ordered by "<prefix>&PRESSESKOLIBR".
// User-interface thread only (the object tree has no locks).
void BuildCalibrationTables(const std::string& prefix, const VeronCalibration& calibration);
