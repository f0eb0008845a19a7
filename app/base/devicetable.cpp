#include "base/devicetable.h"

#include <algorithm>
#include <cstdio>

#include "grafon/datafloat.h"

namespace {

constexpr size_t kTableBytes = 256;

uint16_t U16(std::span<const uint8_t, 256> t, size_t at) {
    return uint16_t(t[at] | t[at + 1] << 8);
}

uint32_t U24(std::span<const uint8_t, 256> t, size_t at) {
    return uint32_t(t[at]) | uint32_t(t[at + 1]) << 8 | uint32_t(t[at + 2]) << 16;
}

float Tenths(int stored) {
    return float(double(stored) * 0.1);
}

// The sensor of a length or counted points record, by the kind's low bits.
struct PointsKind {
    uint8_t kind;  // exact byte for 6, 5, 4; low nibble for 1, 3
    uint32_t flag;
    const char* sensor;
    bool signedValues;
};
constexpr PointsKind kExactKinds[] = {
    {6, kTableResistivity, "Резистивиметр", false},
    {5, kTableDielectric, "Диэлькометр", false},
    {4, kTableGamma, "ГК", false},
};
constexpr PointsKind kTemperatureKinds[] = {
    {1, kTableTemperature, "Температура", true},
    {3, kTablePressureTemperature, "ТемператураДавления", true},
};

void SortByCode(CalibrationPoints& points) {
    std::stable_sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.Code < b.Code; });
}

std::string PressureName(float key, bool raw, std::string_view suffix) {
    char text[64];
    std::snprintf(text, sizeof text, raw ? "%8.0f" : "%3.2f", double(key));
    return "Давление" + std::string(text) + std::string(suffix);
}

}  // namespace

DeviceTableContent ParseDeviceTable(std::span<const uint8_t, 256> t, std::string_view suffix,
                                    uint32_t kinds, bool rawKeys) {
    DeviceTableContent out;
    out.rawKeys = rawKeys;
    size_t p = 0;
    // Points {code, value} at first + 4j, j < count.
    auto points = [&](size_t first, size_t count, bool signedValues) {
        CalibrationPoints v;
        for (size_t j = 0; j < count; ++j) {
            const size_t at = first + 4 * j;
            const uint16_t raw = U16(t, at + 2);
            v.push_back({float(U16(t, at)), Tenths(signedValues ? int(int16_t(raw)) : int(raw))});
        }
        SortByCode(v);
        return v;
    };
    // Pressure codes at first + 3j, j < count, valued start + j × step.
    auto pressure = [&](size_t keyAt, double start, double step, size_t first, size_t count) {
        const uint16_t rawKey = U16(t, keyAt);
        const float key = out.rawKeys ? float(rawKey) : Tenths(int16_t(rawKey));
        DeviceTableSeries s{PressureName(key, out.rawKeys, suffix), {}, key};
        for (size_t j = 0; j < count; ++j) {
            const uint32_t code = U24(t, first + 3 * j);
            if (j > 0 && code == U24(t, first + 3 * (j - 1))) continue;
            s.points.push_back({float(code), float(start + double(j) * step)});
        }
        SortByCode(s.points);
        return s;
    };

    while (p < kTableBytes && t[p] != 0) {
        const uint8_t k = t[p];
        const size_t left = kTableBytes - p;
        if (k == 7) {
            if (kinds & kTableRawKeys) out.rawKeys = true;
            p += 1;
            continue;
        }
        const PointsKind* exact = nullptr;
        for (const PointsKind& e : kExactKinds)
            if (e.kind == k) exact = &e;
        const PointsKind* temperature = nullptr;
        for (const PointsKind& e : kTemperatureKinds)
            if (e.kind == (k & 0x0F)) temperature = &e;
        const size_t n = k >> 4;

        if (exact || (temperature && n == 0)) {
            const PointsKind& e = exact ? *exact : *temperature;
            if (left < 2) break;
            const int len = int8_t(t[p + 1]);
            if (len <= 0) break;  // would not move on
            const size_t count = len > 2 ? size_t(len - 2 + 3) / 4 : 0;
            const size_t reach = std::max(size_t(len), 2 + 4 * count);
            if (reach > left) break;
            if (len >= 8 && (kinds & e.flag))
                out.series.push_back(
                    {e.sensor + std::string(suffix), points(p + 2, count, e.signedValues), {}});
            p += size_t(len);
            continue;
        }
        if (temperature) {
            const size_t reach = 1 + 4 * n;
            if (reach > left) break;
            if (n >= 2 && (kinds & temperature->flag))
                out.series.push_back(
                    {temperature->sensor + std::string(suffix), points(p + 1, n, true), {}});
            p += reach;
            continue;
        }
        if ((k & 0x0F) == 2 && n == 0) {
            if (left < 2) break;
            const int len = int8_t(t[p + 1]);
            if (len <= 0) break;
            const size_t count = len > 7 ? size_t(len - 7 + 2) / 3 : 0;
            const size_t reach = std::max(size_t(len), count > 0 ? 7 + 3 * count : 0);
            if (reach > left) break;
            // A record too short for one code makes no table.
            if (count > 0 && (kinds & kTablePressure))
                out.series.push_back(pressure(p + 2, U16(t, p + 4), t[p + 6], p + 7, count));
            p += size_t(len);
            continue;
        }
        if ((k & 0x0F) == 2) {
            const size_t reach = 6 + 3 * n;
            if (reach > left) break;
            if (n >= 2 && (kinds & kTablePressure)) {
                const uint16_t w = U16(t, p + 3);
                const unsigned start = w >> 4;
                const unsigned step = unsigned(w & 0x0F) << 8 | t[p + 5];
                out.series.push_back(pressure(p + 1, start, step, p + 6, n));
            }
            p += reach;
            continue;
        }
        break;  // a kind the table does not hold ends it
    }
    out.end = p;
    return out;
}

size_t MakeDeviceTableSeries(const DeviceTableContent& content, size_t pressureCount) {
    for (const DeviceTableSeries& s : content.series) {
        DATAFLOAT* series =
            new_DATAFLOAT(s.name, std::max<unsigned long>(s.points.size() + 1, 16), nullptr);
        for (const CalibrationPoint& point : s.points) series->SetData(&point.Value, point.Code);
        series->Sorting(nullptr);
        if (s.pressureKey) {
            if (pressureCount < PressureTableList.size())
                PressureTableList[pressureCount] = {*s.pressureKey, s.name};
            else
                PressureTableList.push_back({*s.pressureKey, s.name});
            ++pressureCount;
        }
    }
    if (content.rawKeys) KlbRawTemperatureFlag = 1;
    return pressureCount;
}
