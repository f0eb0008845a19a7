#pragma once
// Reading a "Version3.0" record file back: either the memory record of an
// instrument (its dump and, for ВЕРОН, the calibration image) or a survey
// data file (channel names, index kind and rows). Every length in the file
// is checked against what the file holds, so a cut or damaged file is
// refused with the reason instead of being read past its end.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/instruments.h"

// The device types whose records are read here: those the instrument table
// has the read-out read.
bool IsRecordFileDeviceType(const std::string& type);

struct RecordFileContent {
    enum class Kind { Memory, Survey };
    Kind kind = Kind::Memory;
    std::string deviceType;  // UTF-8

    // Memory record.
    std::vector<uint8_t> dump;
    uint8_t numberByte = 0;            // the dielectric meter's number
    std::vector<uint8_t> calibration;  // ВЕРОН: 1024 bytes

    // Survey data file.
    std::vector<std::string> names;  // UTF-8, the first the time entry
    std::string indexKind;           // "время", "дата" or "глубина"
    // The rows where they lie in the bytes given to ParseRecordFile3: valid
    // as long as those are.
    std::span<const uint8_t> rows;
    size_t rowSize = 0;  // bytes of one row
};

struct RecordFileParse {
    enum class Status {
        NotVersion3,  // another format: left to whoever reads those
        Refused,      // a "Version3.0" file that cannot be read: see error
        Read,
    };
    Status status = Status::NotVersion3;
    std::string error;  // for the user, when refused
    RecordFileContent content;
};

// Longest device type text, in bytes.
inline constexpr size_t kMaxDeviceTypeBytes = 49;
// Most channels a survey file may name: each becomes a curve of the window.
inline constexpr size_t kMaxSurveyChannels = 100;
// Bytes of the ВЕРОН calibration image.
inline constexpr size_t kRecordCalibrationBytes = 1024;
// Bytes of the multi-channel coil row of a ВЕРОН survey.
inline constexpr size_t kCoilRowBytes = kVeronCoilChannels * 4;

// Bytes one row of a survey file holds for the names of a file of that
// device type: 4 per name, the coil series of ВЕРОН 108.
size_t SurveyRowBytes(const std::vector<std::string>& names, const std::string& deviceType);
bool IsSurveyTimeName(const std::string& name);
bool IsSurveyCoilName(const std::string& name, const std::string& deviceType);

RecordFileParse ParseRecordFile3(std::span<const uint8_t> bytes);
