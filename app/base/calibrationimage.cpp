#include "base/calibrationimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/bigendian.h"
#include "base/pressurecurves.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"

namespace {

// Code order; of points with the same code the one written last stays, as
// when each point is stored into a sorted curve.
void Settle(CalibrationPoints& points) {
    std::stable_sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.Code < b.Code; });
    CalibrationPoints kept;
    kept.reserve(points.size());
    for (const CalibrationPoint& p : points) {
        if (!kept.empty() && kept.back().Code == p.Code)
            kept.back() = p;
        else
            kept.push_back(p);
    }
    points = std::move(kept);
}

enum class Table { None, PressureTemperature, Temperature, Gamma, Dielectric, Pressure };

size_t PointBytes(Table t) {
    switch (t) {
        case Table::Dielectric:
            return 8;
        case Table::Pressure:
            return 7;
        default:
            return 6;
    }
}

}  // namespace

VeronCalibration ParseCalibrationImage(const uint8_t* image, size_t length) {
    VeronCalibration c;
    if (!image) return c;
    Table current = Table::None;
    CalibrationPoints* points = nullptr;  // the current table's points
    std::vector<float> writtenCodes;      // 'T' codes in the order written
    size_t pressureTags = 0;
    for (size_t i = kCalibrationImageSkip; i < length; ++i) {
        if (image[i] != 0 && std::strchr("TtAaGgDdFf", image[i])) ++c.tables;
        switch (image[i]) {
            case 'T':
            case 't':
                current = Table::PressureTemperature;
                c.hasPressureTemperature = true;
                c.pressureTemperature.clear();
                writtenCodes.clear();
                points = &c.pressureTemperature;
                continue;
            case 'A':
            case 'a':
                current = Table::Temperature;
                c.hasTemperature = true;
                c.temperature.clear();
                points = &c.temperature;
                continue;
            case 'G':
            case 'g':
                current = Table::Gamma;
                c.hasGamma = true;
                c.gamma.clear();
                points = &c.gamma;
                continue;
            case 'D':
            case 'd':
                current = Table::Dielectric;
                c.hasDielectric = true;
                c.dielectric.clear();
                points = &c.dielectric;
                continue;
            case 'F':
            case 'f': {
                current = Table::Pressure;
                points = nullptr;
                const size_t n = pressureTags++;
                if (n >= writtenCodes.size()) {  // no temperature to belong to
                    ++c.keylessPressure;
                    continue;
                }
                const float key = writtenCodes[n];
                auto same = std::find_if(c.pressure.begin(), c.pressure.end(),
                                         [&](const PressureTable& t) { return t.Key == key; });
                if (same == c.pressure.end()) {
                    c.pressure.push_back({key, {}});
                    points = &c.pressure.back().Points;
                } else {
                    same->Points.clear();
                    points = &same->Points;
                }
                continue;
            }
            case 'E':
            case 'e':
                current = Table::None;
                points = nullptr;
                continue;
            case ' ':
                break;
            default:
                continue;
        }
        if (current == Table::None) continue;
        const size_t size = PointBytes(current);
        if (length - (i + 1) < size) break;  // the point would run past the end
        const uint8_t* p = image + i + 1;
        i += size;
        if (!points) continue;  // a pressure curve without a key
        const float value = BigEndianFloat(p);
        float code = 0;
        switch (current) {
            case Table::Dielectric:
                code = BigEndianFloat(p + 4);
                break;
            case Table::Pressure:
                code = float(BigEndian(p + 4, 3));
                break;
            default:
                code = float(BigEndian(p + 4, 2));
                break;
        }
        if (!std::isfinite(value) || !std::isfinite(code)) continue;
        points->push_back({code, value});
        if (current == Table::PressureTemperature) writtenCodes.push_back(code);
    }
    for (CalibrationPoints* t : {&c.pressureTemperature, &c.temperature, &c.gamma, &c.dielectric})
        Settle(*t);
    for (PressureTable& t : c.pressure) Settle(t.Points);
    std::stable_sort(c.pressure.begin(), c.pressure.end(),
                     [](const PressureTable& a, const PressureTable& b) { return a.Key < b.Key; });
    return c;
}

std::string CalibrationTableName(const std::string& prefix, const char* table) {
    return prefix + table;
}

namespace {

// A table under prefix: a float curve or multi-channel series, or the
// ordering series of the pressure curves (class DATA), which holds their
// addresses. Classes are compared whole: the library's class-list search
// takes any class whose name occurs inside the list.
OBJ* TableUnder(OBJ* root, const std::string& prefix) {
    for (OBJ* o = root->FirstChild(); o; o = o->NextSibling()) {
        if (o->NameStr().find(prefix) == std::string::npos) continue;
        for (const char* c : {DATAFLOAT::kClassName, DATAFLOATDIM::kClassName, DATA::kClassName})
            if (std::strcmp(o->TypeObj(), c) == 0) return o;
    }
    return nullptr;
}

void FillCurve(DATAFLOAT* curve, const CalibrationPoints& points) {
    for (const CalibrationPoint& p : points) {
        float value = p.Value;
        curve->SetData(&value, p.Code);
    }
    curve->Sorting(nullptr);
}

}  // namespace

void BuildCalibrationTables(const std::string& prefix, const VeronCalibration& calibration) {
    OBJ* root = GetHeadObj();
    if (!root || prefix.empty()) return;
    // Deleting a series deletes what it owns, so search again after each.
    while (OBJ* stale = TableUnder(root, prefix)) delete_OBJ(stale);
    const struct {
        bool present;
        const char* table;
        const CalibrationPoints* points;
    } tables[] = {
        {calibration.hasPressureTemperature, kPressureTemperatureTable,
         &calibration.pressureTemperature},
        {calibration.hasTemperature, kTemperatureTable, &calibration.temperature},
        {calibration.hasGamma, kGammaTable, &calibration.gamma},
        {calibration.hasDielectric, kDielectricTable, &calibration.dielectric},
    };
    for (const auto& t : tables) {
        if (!t.present) continue;
        FillCurve(new_DATAFLOAT(CalibrationTableName(prefix, t.table), 0, nullptr), *t.points);
    }
    for (const PressureTable& t : calibration.pressure)
        FillCurve(AddPressureCurve(prefix, t.Key), t.Points);
}
