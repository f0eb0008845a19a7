#pragma once
// The "Version3.0" record file: signature, device type and length-prefixed
// named sections. This file builds and writes the memory-record variant that
// a read-out leaves behind.
//
// Layout: "Version3.0" and a zero byte; the device type in Windows-1251 and
// a zero byte; then sections, each a little-endian 32-bit length L, the
// section name, a zero byte and L − (name length) − 1 payload bytes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kRecordSignature3 = "Version3.0";
inline constexpr const char* kFlashMemorySection = "FLASHMEMORY";
inline constexpr const char* kCalibrationSection = "Calibration";

// Appends one section; the name is written as given (ASCII for every section
// of a memory record).
void AppendRecordSection(std::vector<uint8_t>& file, std::string_view name,
                         std::span<const uint8_t> payload);

// The whole memory record of a Modbus-generation instrument: "FLASHMEMORY"
// with the dump and, when calibration is not empty (ВЕРОН), "Calibration"
// with the image as given (its words already swapped by the read-out).
// deviceModel is UTF-8 and is stored in Windows-1251.
std::vector<uint8_t> BuildMemoryRecord(const std::string& deviceModel,
                                       std::span<const uint8_t> dump,
                                       std::span<const uint8_t> calibration = {});

// The dielectric meter's record: "FLASHMEMORY" holding its number byte and
// then the bytes received.
std::vector<uint8_t> BuildDielectricRecord(const std::string& deviceModel, uint8_t number,
                                           std::span<const uint8_t> received);

// The file a record path is stored in: WithRecordExtension of the path.
std::filesystem::path RecordFilePath(const std::filesystem::path& recordPath);

struct RecordWriteResult {
    bool ok = false;
    std::filesystem::path file;  // what was (or was to be) written
    std::string error;           // why not, for the user; empty when ok
};

// Writes the bytes to RecordFilePath(recordPath) as a whole file
// (grafon::SaveWholeFile): a failed write never leaves a cut record in place
// of an old one, and a written record is on disk before this returns — the
// record of a read-out may be the only copy once the instrument is cleared.
RecordWriteResult WriteRecordFile(const std::filesystem::path& recordPath,
                                  std::span<const uint8_t> bytes);
