/*
 * Collects the calibration pages into one zero-filled image and words a warning about those that
 * failed. A failed page does not end the read: its number goes into failedPages, from which
 * CalibrationReadMessage later builds its text.
 */
#include "link/calibrationread.h"

#include <algorithm>
#include <utility>

#include "link/comport.h"
#include "link/modbus.h"
#include "link/surveyflags.h"

namespace {

constexpr uint8_t kSlave = 1;
constexpr uint16_t kCalibrationPageRegisters = 64;
constexpr int kCalibrationPages = 8;

}  // namespace

CalibrationRead ReadCalibrationImage() {
    CalibrationRead c;
    c.image.assign(kCalibrationImageSize, 0);
    // A live survey polling the same instrument idles while the image is read.
    SurveyPauseScope pause;
    // Taken after the survey pause is set and released before it is lifted, because locals are
    // destroyed in reverse order.
    auto lock = LockPort();
    std::vector<uint8_t> data;
    for (int i = 0; i < kCalibrationPages; ++i) {
        // Page 8 (i = 7) starts at 0x1200 + 448 = 0x13C0.
        const auto first = uint16_t(kCalibrationRegister + kCalibrationPageRegisters * i);
        // A failed page stays zero rather than take the bytes of a broken answer.
        if (ModbusReadRegisters(kSlave, first, kCalibrationPageRegisters, data, ModbusTriesFew) !=
            0) {
            c.failedPages.push_back(i + 1);
            continue;
        }
        std::copy_n(data.begin(), std::min<size_t>(data.size(), 128), c.image.begin() + 128 * i);
    }
    // Swaps each pair: 12 34 becomes 34 12.
    for (size_t k = 0; k + 1 < c.image.size(); k += 2) std::swap(c.image[k], c.image[k + 1]);
    return c;
}

std::string CalibrationReadMessage(const CalibrationRead& read) {
    if (read.failedPages.empty()) return {};
    std::string pages;
    for (int page : read.failedPages) pages += (pages.empty() ? "" : ", ") + std::to_string(page);
    const bool one = read.failedPages.size() == 1;
    return "Калибровка прочитана не полностью: " + std::string(one ? "страница " : "страницы ") +
           pages + " из " + std::to_string(kCalibrationPages) +
           (one ? " не прочитана, в ней нули" : " не прочитаны, в них нули");
}
