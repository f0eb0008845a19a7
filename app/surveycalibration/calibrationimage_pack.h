#pragma once
// The 1024-byte calibration image of the Modbus-generation instruments as
// the survey window writes it: the calibration of a ".klb" file, its check,
// and its bytes.
//
//   0..7   the device number, "%8u"
//   8..    the tables one after the other: a tag byte, points (a blank
//          0x20 and big-endian fields), 'E'
//   then   zero bytes up to 1023
//
// Tags: 'T' the pressure sensor's temperature (value float, code u16); one
// 'F' pressure table per T point, in code order (value float, code u24;
// the values those of the first table); ImageFamily::Veron then 'A'
// temperature, 'G' gamma (value float, code u16), 'D' dielectric (value
// float, index float); ImageFamily::Keb then 't' temperature (value float,
// code u16).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/calibration_series.h"
#include "base/instrumentcolumns.h"
#include "base/klbread.h"
#include "base/surveyfamily.h"

// The image layout of a survey family (the instrument table's column);
// ImageFamily::None for a family that keeps no image.
ImageFamily ImageFamilyOf(SurveyFamily family);

inline constexpr size_t kImageBytes = 1024;
inline constexpr size_t kImageNumberBytes = 8;
// The most pressure tables an image is built of.
inline constexpr size_t kMaxImagePressureTables = 100;

// One paragraph of the file, its points in code order.
struct KlbTable {
    std::string name;
    CalibrationPoints points;
};

// What an image is built of, as loaded from a file.
struct ImageCalibration {
    // Every paragraph of every chapter, in file order (each becomes a table
    // of the survey's tree).
    std::vector<KlbTable> paragraphs;
    std::optional<CalibrationPoints> t;  // "ТемператураДавления"
    // The "Давление" paragraphs with a key in the name, in key order
    // (equal keys in file order).
    PressureTables pressure;
    // "Давление" paragraphs whose name holds no number.
    size_t keylessPressure = 0;
    // Veron: "Температура", "ГК", "Диэлькометр"; Keb: "Температура".
    std::optional<CalibrationPoints> a, g, d, kebT;
    // A pressure key named "ед": the keys are codes of the T table.
    bool rawKeys = false;
    // The lines of any paragraph that are neither blank nor a point, in
    // file order.
    std::vector<KlbSkippedLine> skipped;
};

enum class KlbLoad { Read, Missing, Failed };
// Reads the file as the family takes it. Every chapter is read.
KlbLoad LoadImageCalibration(const std::filesystem::path& file, ImageFamily family,
                             ImageCalibration& out);

// The bytes the tables of an image take, the 8 of the number included.
size_t ImageBytesNeeded(const ImageCalibration& c, ImageFamily family);

enum class ImageCheck { Accepted, Invalid, TooLarge };
// A calibration is accepted when it has pressure tables, every pressure
// paragraph has its key, all tables hold the same number of points (at
// least one), the T table holds one point per pressure table, the keys
// pair each table with the T point of its rank (raw keys equal the T codes;
// keys in °C rise with the T values in code order, as the pairing by rank
// assumes), and the image fits in 1024 bytes with at most 100 tables.
ImageCheck CheckImageCalibration(const ImageCalibration& c, ImageFamily family);
// What the user is told of a refused calibration: "Неправильная
// калибровка!" and, on a line of its own, what the file lacks or where its
// tables disagree.
std::string ImageCheckMessage(ImageCheck check, const ImageCalibration& c, ImageFamily family);
inline constexpr const char* kBadCalibration = "Неправильная калибровка!";

// The image of an accepted calibration (as laid out above, not swapped).
std::vector<uint8_t> PackCalibrationImage(const ImageCalibration& c, ImageFamily family,
                                          uint16_t deviceNumber);

// Swaps the bytes of every pair: the image and the registers' wire order
// into each other.
void SwapImagePairs(std::span<uint8_t> bytes);

// An image as the ЛОФ3-С and КЕБ-group readers take it.
struct ParsedImage {
    bool accepted = false;
    size_t tables = 0;          // tags that open a table
    size_t pressurePoints = 0;  // f
    CalibrationPoints t;        // the T table (КЕБ group: the first T/t), in code order
    bool hasT = false;
    // The 'F' tables in image order, each in code order.
    std::vector<CalibrationPoints> pressure;
    // КЕБ group: the second T/t, the temperature table.
    std::optional<CalibrationPoints> kebT;
};
// The most tables a reader takes.
inline constexpr size_t kMaxImageTables = 20;
// ЛОФ3-С: the scan ends at the first byte that is neither a tag nor a
// blank. КЕБ group: such bytes are skipped; a third T/t table is refused.
// Nothing outside bytes is read; a point cut by the end ends the scan.
ParsedImage ParseLof3SImage(std::span<const uint8_t> image);
ParsedImage ParseKebImage(std::span<const uint8_t> image);
