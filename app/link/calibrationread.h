#pragma once
// Reading ВЕРОН's calibration image over Modbus: 8 pages of 64 registers
// from 0x1200, the two bytes of every word swapped. The read-out keeps it with
// the record; a live survey of the same tool idles while it is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kCalibrationRegister = 0x1200;  // 8 pages of 64 registers
inline constexpr size_t kCalibrationImageSize = 1024;

struct CalibrationRead {
    std::vector<uint8_t> image;  // 1024 bytes, words swapped; failed pages stay zero
    // Numbers (1 to 8, in order) of the pages that did not come.
    std::vector<int> failedPages;
};
// The image, page by page, from slave 1 on the open port.
CalibrationRead ReadCalibrationImage();
// What the user is told before a conversion uses an image with failed pages
// ("Калибровка прочитана не полностью" and their numbers); empty when every
// page came.
std::string CalibrationReadMessage(const CalibrationRead& read);
