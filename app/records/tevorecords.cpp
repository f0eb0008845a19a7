/*
 * Turns a raw dump into parallel sample arrays and then into calibrated values. WalkTevoDump
 * decodes the fixed-size records and drives the clock, TevoTablesOf looks the calibration tables
 * up by name suffix, and CalibrateTevo joins the two results. Index k means the same record in
 * every array the walk fills, so a new field must be pushed exactly once per record.
 */
#include "records/tevorecords.h"

#include <limits>
#include <string>

#include "base/bigendian.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/walkprogress.h"

namespace {

constexpr size_t kRecord = 22;
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

std::optional<CalibrationPoints> TableOf(const std::string& name) {
    DATAFLOAT* series = FindNamedAs<DATAFLOAT>(name);
    if (!series) return std::nullopt;
    return CalibrationPointsOf(*series);
}

// Serves both 16-bit and 24-bit codes. A 24-bit code fits a float exactly, so the cast loses
// nothing.
template <typename Code>
std::vector<float> Through(const std::optional<CalibrationPoints>& table,
                           const std::vector<Code>& codes) {
    std::vector<float> out;
    if (!table) return out;
    out.resize(codes.size());
    for (size_t k = 0; k < codes.size(); ++k)
        out[k] = ConvertByCalibration(*table, float(codes[k])).value_or(kNoValue);
    return out;
}

}  // namespace

bool IsTevoSeparator(std::span<const uint8_t> dump, size_t offset) {
    if (offset + 4 > dump.size()) return false;
    for (size_t k = 0; k < 4; ++k)
        if (dump[offset + k] != 0x11) return false;
    return true;
}

TevoSamples WalkTevoDump(std::span<const uint8_t> dump, RecordClock& clock,
                         const std::function<void(size_t offset)>& progress) {
    TevoSamples s;
    const size_t reserve = dump.size() / kRecord;
    GaugeSamples& g = s.gauge;
    for (auto* v : {&g.minutes, &g.voltage}) v->reserve(reserve);
    for (auto* v : {&g.temperatureCode, &g.pressureTemperatureCode, &s.resistivityCode})
        v->reserve(reserve);
    for (auto* v : {&g.pressureCode, &s.dielectric1, &s.dielectric2, &s.gammaCode})
        v->reserve(reserve);
    s.locator.reserve(reserve);
    WalkProgress report(progress);
    // Starts past the first record without looking at it, so a dump of 22 bytes or fewer gives no
    // samples.
    for (size_t offset = kRecord; offset < dump.size(); offset += kRecord) {
        // Tested before the length check below, so a header cut short by the end of the dump still
        // counts if its first 4 bytes are there.
        if (IsTevoSeparator(dump, offset)) {
            ++g.separators;
            continue;
        }
        if (offset + kRecord > dump.size()) break;
        const uint8_t* r = dump.data() + offset;
        // Count comes before the time is read and Step after the record is stored, so the first
        // record gets the time the clock held before any step of this walk.
        clock.Count();
        // The cast restores the sign: bytes FF FE become -2.
        s.locator.push_back(int16_t(BigEndian(r + 8, 2)));
        g.pressureTemperatureCode.push_back(uint16_t(BigEndian(r + 6, 2)));
        g.pressureCode.push_back(BigEndian(r + 1, 3));
        g.voltage.push_back(float(r[21] * 0.1));
        s.gammaCode.push_back(BigEndian(r + 16, 3));
        g.minutes.push_back(float(clock.Minutes()));
        g.offsets.push_back(uint32_t(offset));
        g.temperatureCode.push_back(uint16_t(BigEndian(r + 4, 2)));
        s.resistivityCode.push_back(uint16_t(BigEndian(r + 19, 2)));
        s.dielectric1.push_back(BigEndian(r + 10, 3));
        s.dielectric2.push_back(BigEndian(r + 13, 3));
        report.Record(offset);
        clock.Step();
    }
    return s;
}

TevoTables TevoTablesOf(std::string_view suffix, size_t pressureCount) {
    TevoTables t;
    t.gauge = GaugeTablesOf(suffix, pressureCount);
    t.gamma = TableOf("ГК" + std::string(suffix));
    t.resistivity = TableOf("Резистивиметр" + std::string(suffix));
    t.dielectric = TableOf("Диэлькометр" + std::string(suffix));
    return t;
}

std::optional<float> DielectricRatio(uint32_t dielectric1, uint32_t dielectric2) {
    // The order of the two tests matters: 0 and 0 must give 0, not nothing. Channels of 200 and
    // 300 give 1.5.
    if (dielectric2 == 0) return 0.f;
    if (dielectric1 == 0) return std::nullopt;
    return float(double(dielectric2) / dielectric1);
}

TevoValues CalibrateTevo(const TevoSamples& s, const TevoTables& t) {
    TevoValues v;
    v.gauge = CalibrateGauge(s.gauge, t.gauge);
    v.gamma = Through(t.gamma, s.gammaCode);
    v.resistivity = Through(t.resistivity, s.resistivityCode);
    if (t.dielectric) {
        v.dielectric.resize(s.size());
        for (size_t k = 0; k < s.size(); ++k) {
            const std::optional<float> r = DielectricRatio(s.dielectric1[k], s.dielectric2[k]);
            // A record without a ratio still fills its slot, which keeps k aligned with the other
            // arrays.
            v.dielectric[k] =
                r ? ConvertByCalibration(*t.dielectric, *r).value_or(kNoValue) : kNoValue;
        }
    }
    return v;
}
