#include "records/gaugerecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/bigendian.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

namespace {

constexpr uint8_t kSeparatorByte = 0x11;
constexpr size_t kProgressRecords = 4096;

// The byte at offset + k, or nothing past the dump.
std::optional<uint8_t> At(std::span<const uint8_t> dump, size_t offset, size_t k) {
    if (offset + k >= dump.size()) return std::nullopt;
    return dump[offset + k];
}

std::optional<CalibrationPoints> TableOf(const std::string& name) {
    DATAFLOAT* series = FindNamedAs<DATAFLOAT>(name);
    if (!series) return std::nullopt;
    return CalibrationPointsOf(*series);
}

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

}  // namespace

bool IsGaugeSeparator(std::span<const uint8_t> dump, size_t offset, uint32_t recordSize) {
    if (recordSize < 2 || offset >= dump.size()) return false;
    if (offset + recordSize - 1 <= dump.size()) {
        bool all = true;
        for (size_t k = 0; k + 1 < recordSize && all; ++k) all = dump[offset + k] == kSeparatorByte;
        if (all) return true;
    }
    if (dump[offset] != kSeparatorByte) return false;
    const auto r7 = At(dump, offset, 7), r8 = At(dump, offset, 8), r10 = At(dump, offset, 10),
               r15 = At(dump, offset, 15);
    if (r8 == kSeparatorByte && r15 && r7 == r15) return true;
    return r10 == kSeparatorByte;
}

GaugeSamples WalkGaugeDump(std::span<const uint8_t> dump, uint32_t recordSize,
                           const Instrument& model, RecordClock& clock,
                           const std::function<void(size_t offset)>& progress) {
    GaugeSamples s;
    WalkGaugeDump(dump, recordSize, model, clock, progress, s);
    return s;
}

void WalkGaugeDump(std::span<const uint8_t> dump, uint32_t recordSize, const Instrument& model,
                   RecordClock& clock, const std::function<void(size_t offset)>& progress,
                   GaugeSamples& s) {
    s.minutes.clear();
    s.pressureCode.clear();
    s.temperatureCode.clear();
    s.pressureTemperatureCode.clear();
    s.voltage.clear();
    s.locator.clear();
    s.offsets.clear();
    s.separators = 0;
    if (!model.gauge || recordSize == 0 || dump.size() <= recordSize) return;
    const GaugeFacts& g = *model.gauge;
    const bool goz = g.layout == GaugeLayout::Goz;
    const bool donk = g.layout == GaugeLayout::Donk;
    // The fields read lie inside the record the walk stands on; a record
    // size below the layout's fields would read into the next one.
    const size_t fields = goz ? 3 : donk ? 10 : 8;
    const size_t limit = dump.size() - recordSize;
    const size_t reserve = limit / recordSize + 1;
    s.minutes.reserve(reserve);
    s.offsets.reserve(reserve);
    s.voltage.reserve(reserve);
    s.temperatureCode.reserve(reserve);
    if (!goz) {
        s.pressureCode.reserve(reserve);
        s.pressureTemperatureCode.reserve(reserve);
    }
    if (donk) s.locator.reserve(reserve);
    const size_t skip = g.skipOneRecord ? recordSize : g.separatorSkip;

    size_t sinceProgress = 0;
    for (size_t offset = size_t(recordSize) + model.headerExtra; offset < limit;
         offset += recordSize) {
        if (IsGaugeSeparator(dump, offset, recordSize)) {
            ++s.separators;
            offset += skip;
            continue;
        }
        if (offset + fields > dump.size()) break;
        const uint8_t* r = dump.data() + offset;
        clock.Count();
        s.minutes.push_back(float(clock.Minutes()));
        s.offsets.push_back(uint32_t(offset));
        if (goz) {
            s.voltage.push_back(float(r[0] * double(g.voltageScale)));
            s.temperatureCode.push_back(uint16_t(BigEndian(r + 1, 2)));
        } else {
            if (donk) s.locator.push_back(uint16_t(BigEndian(r + 8, 2)));
            s.pressureTemperatureCode.push_back(uint16_t(BigEndian(r + 5, 2)));
            s.pressureCode.push_back(BigEndian(r, 3));
            s.voltage.push_back(float(r[7] * double(g.voltageScale)));
            s.temperatureCode.push_back(uint16_t(BigEndian(r + 3, 2)));
        }
        if (progress && ++sinceProgress == kProgressRecords) {
            sinceProgress = 0;
            progress(offset);
        }
        clock.Step();
    }
}

GaugeTables GaugeTablesOf(std::string_view suffix, size_t pressureCount) {
    GaugeTables t;
    t.temperature = TableOf("Температура" + std::string(suffix));
    t.pressureTemperature = TableOf("ТемператураДавления" + std::string(suffix));
    t.pressure = PressureTablesSnapshot(pressureCount);
    t.rawKeys = KlbRawTemperatureFlag != 0;
    return t;
}

GaugeValues CalibrateCodes(std::span<const uint16_t> temperatureCode,
                           std::span<const uint16_t> pressureTemperatureCode,
                           std::span<const uint32_t> pressureCode, const GaugeTables& t) {
    GaugeValues v;
    CalibrateCodes(temperatureCode, pressureTemperatureCode, pressureCode, t, v);
    return v;
}

void CalibrateCodes(std::span<const uint16_t> temperatureCode,
                    std::span<const uint16_t> pressureTemperatureCode,
                    std::span<const uint32_t> pressureCode, const GaugeTables& t, GaugeValues& v) {
    v.temperature.clear();
    v.pressureTemperature.clear();
    v.pressure.clear();
    if (t.temperature) {
        v.temperature.resize(temperatureCode.size());
        for (size_t k = 0; k < temperatureCode.size(); ++k)
            v.temperature[k] =
                ConvertByCalibration(*t.temperature, float(temperatureCode[k])).value_or(kNoValue);
    }
    const size_t n = std::min(pressureCode.size(), pressureTemperatureCode.size());
    if (t.pressureTemperature) {
        v.pressureTemperature.resize(n);
        for (size_t k = 0; k < n; ++k)
            v.pressureTemperature[k] =
                ConvertByCalibration(*t.pressureTemperature, float(pressureTemperatureCode[k]))
                    .value_or(kNoValue);
    }
    if (!t.pressure.empty()) {
        v.pressure.resize(n);
        for (size_t k = 0; k < n; ++k) {
            float key = float(pressureTemperatureCode[k]);
            if (!t.rawKeys && !v.pressureTemperature.empty() &&
                !std::isnan(v.pressureTemperature[k]))
                key = v.pressureTemperature[k];
            v.pressure[k] =
                ConvertPressure2D(t.pressure, float(pressureCode[k]), key).value_or(kNoValue);
        }
    }
}

GaugeValues CalibrateGauge(const GaugeSamples& s, const GaugeTables& t) {
    GaugeValues v;
    CalibrateGauge(s, t, v);
    return v;
}

void CalibrateGauge(const GaugeSamples& s, const GaugeTables& t, GaugeValues& v) {
    // ГОЗ records carry no pressure channels.
    const bool pressure = s.pressureCode.size() == s.size();
    CalibrateCodes(
        s.temperatureCode,
        pressure ? std::span<const uint16_t>(s.pressureTemperatureCode)
                 : std::span<const uint16_t>(),
        pressure ? std::span<const uint32_t>(s.pressureCode) : std::span<const uint32_t>(), t, v);
}
