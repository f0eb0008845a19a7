#pragma once
// Dielectric meter dumps and calibration files built byte by byte.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "common/support.h"
#include "grafon/cp1251.h"

namespace dielectrictest {

// Bytes 0-3 unused, then (reference, measuring) pairs, big-endian.
inline std::vector<uint8_t> Dump(const std::vector<std::pair<uint16_t, uint16_t>>& records) {
    std::vector<uint8_t> d = {0xAA, 0xBB, 0xCC, 0xDD};
    for (auto [r, m] : records)
        d.insert(d.end(), {uint8_t(r >> 8), uint8_t(r), uint8_t(m >> 8), uint8_t(m)});
    return d;
}

inline std::string Chapter(const std::string& name) {
    return std::string(16, '#') + name + std::string(16, '#') + "\r\n";
}

// A ".klb" as the calibration windows write it, in Windows-1251.
inline void WriteKlb(const std::filesystem::path& file, const std::string& utf8) {
    std::filesystem::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, grafon::ToCp1251(utf8));
}

inline const CalibrationPoints kThreePoints = {{1, 10}, {2, 20}, {3, 40}};

}  // namespace dielectrictest
