#include "base/calibration_series.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/comparefloatkeys.h"
#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

std::vector<PressureTableEntry> PressureTableList;
unsigned char KlbRawTemperatureFlag = 0;

namespace {

// The value on the line through a and b at code; b's value when the codes
// coincide, so the line is never divided by zero.
float OnLine(const CalibrationPoint& a, const CalibrationPoint& b, float code) {
    if (a.Code == b.Code) return b.Value;
    return float(double(a.Value) +
                 (double(code) - a.Code) * (double(b.Value) - a.Value) / (double(b.Code) - a.Code));
}

}  // namespace

CalibrationPoints CalibrationPointsOf(const std::string& seriesName) {
    DATAFLOAT* series = FindNamedAs<DATAFLOAT>(seriesName);
    return series ? CalibrationPointsOf(*series) : CalibrationPoints();
}

CalibrationPoints CalibrationPointsOf(DATA& series) {
    CalibrationPoints points;
    const unsigned long count = series.NumbElements();
    if (count > 1) points.reserve(count - 1);
    for (unsigned long i = 1; i < count; ++i) {
        const float code = series.GetIndex(i, 1);
        const void* cell = series.GetData(i, 1);
        if (!cell || std::isnan(code)) continue;
        const float value = DATAFLOAT::ReadValue(cell);
        points.push_back({code, value});
    }
    // A series filled without sorting still converts by code order.
    std::stable_sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.Code < b.Code; });
    return points;
}

std::optional<float> ConvertByCalibration(const CalibrationPoints& points, float code) {
    if (points.size() < 2 || std::isnan(code)) return std::nullopt;
    const CalibrationPoint& first = points.front();
    const CalibrationPoint& last = points.back();
    if (code > last.Code) {
        // The last point and the last one of a lower code.
        auto below = std::find_if(points.rbegin(), points.rend(),
                                  [&](const CalibrationPoint& p) { return p.Code < last.Code; });
        return below == points.rend() ? last.Value : OnLine(*below, last, code);
    }
    if (code < first.Code) {
        auto above = std::find_if(points.begin(), points.end(),
                                  [&](const CalibrationPoint& p) { return p.Code > first.Code; });
        return above == points.end() ? first.Value : OnLine(first, *above, code);
    }
    auto at = std::lower_bound(points.begin(), points.end(), code,
                               [](const CalibrationPoint& p, float c) { return p.Code < c; });
    if (at->Code == code) return at->Value;
    return OnLine(*(at - 1), *at, code);
}

std::optional<float> ConvertByCalibration(const std::string& seriesName, float code) {
    return ConvertByCalibration(CalibrationPointsOf(seriesName), code);
}

void SortPressureTables(size_t count) {
    count = std::min(count, PressureTableList.size());
    std::stable_sort(PressureTableList.begin(), PressureTableList.begin() + long(count),
                     [](const PressureTableEntry& a, const PressureTableEntry& b) {
                         return CompareFloatKeys(&a.Key, &b.Key) < 0;
                     });
}

std::optional<float> PressureTableKey(std::string_view name) {
    const size_t at = name.find_first_of("0123456789+-");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string text(name.substr(at));
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    const float key = float(number);
    if (!std::isfinite(key)) return std::nullopt;
    return key;
}

std::string CalibrationSensorTitle(std::string_view sensor) {
    sensor = sensor.substr(0, sensor.find('&'));
    constexpr std::string_view kPressure = "Давление";
    if (sensor == "ТемператураДавления") return "Температура датчика давления";
    if (!sensor.starts_with(kPressure)) return std::string(sensor);
    std::string_view key = sensor.substr(kPressure.size());
    const auto trim = [](std::string_view& t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    };
    trim(key);
    std::string title(kPressure);
    if (key.empty()) return title;
    constexpr std::string_view kRawUnit = "ед";
    if (key.ends_with(kRawUnit)) {
        std::string_view code = key.substr(0, key.size() - kRawUnit.size());
        trim(code);
        title.append(" при коде температуры ").append(code);
        return title;
    }
    // A key typed by hand that is not a number is shown without a unit.
    const std::string text(key);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    const bool number = end != text.c_str() && *end == '\0' && std::isfinite(value);
    title.append(" при ").append(text);
    if (number) title.append(" °C");
    return title;
}

PressureTables PressureTablesSnapshot(size_t count) {
    count = std::min(count, PressureTableList.size());
    PressureTables tables;
    tables.reserve(count);
    for (size_t i = 0; i < count; ++i)
        tables.push_back(
            {PressureTableList[i].Key, CalibrationPointsOf(PressureTableList[i].Name)});
    return tables;
}

std::optional<float> ConvertPressure2D(const PressureTables& tables, float pressureCode,
                                       float key) {
    const size_t count = tables.size();
    if (count == 0) return std::nullopt;
    std::optional<float> pressure;
    // Along the line through tables i and i + 1 at the key.
    auto throughPair = [&](size_t i) -> std::optional<float> {
        const std::optional<float> pa = ConvertByCalibration(tables[i].Points, pressureCode);
        const std::optional<float> pb = ConvertByCalibration(tables[i + 1].Points, pressureCode);
        if (!pa || !pb) return std::nullopt;
        const float ta = tables[i].Key;
        const float tb = tables[i + 1].Key;
        if (ta == tb) return pa;
        return float(double(*pa) + (double(*pb) - *pa) / (double(tb) - ta) * (double(key) - ta));
    };
    if (count == 1) {
        pressure = ConvertByCalibration(tables[0].Points, pressureCode);
    } else {
        for (size_t i = 0; i + 1 < count; ++i) {
            if (tables[i].Key <= key && key <= tables[i + 1].Key) {
                pressure = throughPair(i);
                break;
            }
            if (key < tables[0].Key) {
                pressure = throughPair(0);
                break;
            }
            if (key > tables[count - 1].Key) {
                pressure = throughPair(count - 2);
                break;
            }
        }
    }
    // No pair takes a key that is not a number, nor one that tables out of
    // order fail to bracket: no pressure rather than the raw code.
    if (!pressure) return std::nullopt;
    if (*pressure < 0 && !HasOption("/all")) return 0.0f;
    return pressure;
}

std::optional<float> ConvertPressure2D(float pressureCode, float key, size_t count) {
    return ConvertPressure2D(PressureTablesSnapshot(count), pressureCode, key);
}

size_t DeleteFloatSeriesNamed(std::string_view part) {
    size_t deleted = 0;
    for (;;) {
        OBJ* root = GetHeadObj();
        if (!root) break;
        OBJ* victim = nullptr;
        for (OBJ* object = root->FirstChild(); object; object = object->NextSibling()) {
            if (object->NameStr().find(part) != std::string::npos &&
                std::string_view(object->TypeObj()).find("DATAFLOAT") != std::string_view::npos) {
                victim = object;
                break;
            }
        }
        if (!victim) break;
        // Deleting a series deletes what it owns, so the walk starts again.
        delete_OBJ(victim);
        ++deleted;
    }
    return deleted;
}

size_t DeleteCalibrationSeries() { return DeleteFloatSeriesNamed(kKolibrSuffix); }
