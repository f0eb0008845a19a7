#pragma once
// Records of the instruments whose memory the program never reads from an
// instrument, only from record files: the noise meter, the older gauges
// (КЕБ, ЛОФ, ДОНК), ФЕЛ-ОРП and the older depth recorder (ЗЫВ). devsim
// writes them into a work folder's record base (sample_records_file.h), so
// that "Чтение из файла" opens each of their windows without a file from a
// real run. Each is built from a stated signal with the record images'
// builders (record_images.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// Where in the record base they are kept: area and borehole.
inline constexpr const char* kSampleArea = "devsim";
inline constexpr const char* kSampleBorehole = "Образцы";

// What a record file holds besides the model name: the blocks the model's
// layout takes (the others are not written) and the dump.
struct SampleRecord {
    std::string model{};  // the model name the file carries
    std::string name{};   // the record's name in the base
    std::array<uint8_t, 256> calibration{};
    std::array<uint8_t, 8> periods{};
    std::array<uint8_t, 25> counts{};
    uint8_t extra = 0;
    std::array<uint8_t, 14> setup{};
    float pulseStep = 0;
    std::vector<uint8_t> dump{};
};

// One record of each of those models, in that order:
//   ШУМОМЕР   300 records 10 s apart, the tool moving past two leaks (the
//             four bands rise) and collars (the locator);
//   КЕБ, ЛОФ, ДОНК  the gauges' two well surveys (GaugeSurveys);
//   ФЕЛ-ОРП   the defectoscopes' run past five defects (FelDefectFrame);
//   ЗЫВ       the depth of the flowmeter's run past five stations
//             (FlowmeterSurvey), the depth table its record takes.
std::vector<SampleRecord> SampleRecords();

}  // namespace devsim
