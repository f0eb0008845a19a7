/*
 * Turns a raw dump of paired counters into timed ratios and readings. The path from
 * DielectricKlbFile goes to ReadDielectricCalibration, whose points are then handed to
 * ParseDielectricDump. The parser keeps no state between calls and also works without points.
 */
#include "records/dielectricdump.h"

#include <algorithm>

#include "base/globals.h"
#include "base/instruments.h"

namespace {

constexpr size_t kDielectricSkip = 4;
constexpr size_t kDielectricRecord = 4;
constexpr std::string_view kDielectricModel = FindByReadout(ReadoutKind::DielectricStream)->name;
constexpr const char* kDielectricParagraph = "Диэлькометр";

}  // namespace

size_t DielectricDumpEnd(size_t length) {
    const size_t whole = length - length % kDielectricRecord;
    // For 18 bytes whole is 16 and the end is 12, so records start at 4 and 8. A lone group is
    // kept, but it is the skipped one and gives no record.
    return whole > kDielectricRecord ? whole - kDielectricRecord : whole;
}

std::vector<DielectricSample> ParseDielectricDump(
    std::span<const uint8_t> dump, const std::optional<CalibrationPoints>& calibration,
    const DumpProgress& progress) {
    std::vector<DielectricSample> out;
    const size_t length = dump.size();
    DumpProgressMeter meter(progress, length);
    const size_t end = dump.data() ? DielectricDumpEnd(length) : 0;
    // The test keeps the unsigned subtraction from wrapping to a huge reserve when end is 0.
    if (end > kDielectricSkip) out.reserve((end - kDielectricSkip) / kDielectricRecord);
    uint32_t k = 0;
    for (size_t p = kDielectricSkip; p + kDielectricRecord <= end; p += kDielectricRecord) {
        meter.At(p);
        DielectricSample s;
        s.x = float(k) / 60.0f;
        s.reference = uint16_t(dump[p] << 8 | dump[p + 1]);
        s.measuring = uint16_t(dump[p + 2] << 8 | dump[p + 3]);
        // A zero measuring counter still makes a sample, so the time steps stay even, and its 0 is
        // converted like any other ratio.
        s.ratio = s.measuring ? float(s.reference) / float(s.measuring) : 0.0f;
        s.reading = calibration ? ConvertByCalibration(*calibration, s.ratio)
                                : std::optional<float>(s.ratio);
        out.push_back(s);
        ++k;
    }
    if (progress) progress(length, length);
    return out;
}

DielectricCalibration ReadDielectricCalibration(const std::filesystem::path& klb) {
    DielectricCalibration c;
    c.status = ReadKlbParagraphs(
        klb, [&](const std::string&, const std::string& paragraph, std::string_view body) {
            // The name is tested as the calibration curve is named, with its
            // suffix, so a match across the two is kept.
            if ((paragraph + "&KOLIBR_DEV_READ").find(kDielectricParagraph) == std::string::npos)
                return;
            CalibrationPoints points = KlbBodyPoints(body);
            // Code order; a later point of the same code replaces the earlier.
            std::stable_sort(points.begin(), points.end(),
                             [](const CalibrationPoint& a, const CalibrationPoint& b) {
                                 return a.Code < b.Code;
                             });
            // The stable sort left equal codes in file order, so overwriting the back keeps the
            // last one: codes 5, 3, 5 become 3 and the second 5.
            CalibrationPoints kept;
            for (const CalibrationPoint& p : points) {
                if (!kept.empty() && kept.back().Code == p.Code)
                    kept.back() = p;
                else
                    kept.push_back(p);
            }
            // Each matching paragraph replaces the points of the one before. A match without
            // points still sets an empty list, which gives no readings, whereas an unset one makes
            // the reading the ratio.
            c.points = std::move(kept);
        });
    return c;
}

std::filesystem::path DielectricKlbFile(uint16_t deviceNumber) {
    const std::string model =
        DeviceModelName.empty() ? std::string(kDielectricModel) : DeviceModelName;
    return InstrumentKlbFile(KlbBaseFolder, model, deviceNumber);
}
