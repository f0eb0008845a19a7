#pragma once
// The survey window's buttons "ЗК" (a ".klb" file chosen, checked, packed
// into the instrument's calibration image, written, read back and
// compared) and "ЧК" (the image read from the instrument and shown in the
// calibration grid; for ВЕРОН its tables become the survey's conversion
// tables). For models outside the three image families both say that the
// instrument keeps no calibration.
//
// The transfers run on a worker under the progress window with
// "Прервать", holding the survey's poll thread off the port meanwhile; the
// tables are rebuilt on the window's thread before the poll thread goes on,
// so its next snapshot takes them.

#include <filesystem>
#include <string>

class SurveyWindowParts;

void CalibrationProgramClick(SurveyWindowParts& window);
void CalibrationReadClick(SurveyWindowParts& window);

inline constexpr const char* kImageWritten = "Калибровка записана в прибор!";
// A write that read back as sent, told under "Сообщение" with the file the
// calibration came from on a line of its own.
std::string ImageWrittenText(const std::filesystem::path& file);
inline constexpr const char* kImageNotWritten = "Ошибка записи калибровки в прибор!";
// An image read and shown in the grid, told in the status bar.
inline constexpr const char* kImageRead = "Калибровка прочитана из прибора";
inline constexpr const char* kImageNotRead = "Калибровка не прочитана: прибор не отвечает";
// An image without a single table: the instrument was never calibrated, or
// its calibration was erased.
inline constexpr const char* kNoImageCalibration = "В приборе нет калибровки";
