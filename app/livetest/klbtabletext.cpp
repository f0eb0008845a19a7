#include "livetest/klbtabletext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "base/klbfile.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

namespace {

std::vector<DATA*> CalibrationSeriesOldestFirst() {
    std::vector<DATA*> out;
    if (OBJ* root = GetHeadObj())
        for (OBJ* object = root->FirstChild(); object; object = object->NextSibling())
            if (object->NameStr().find(kKolibrSuffix) != std::string::npos &&
                std::string_view(object->TypeObj()).find("DATAFLOAT") != std::string_view::npos)
                if (auto* data = dynamic_cast<DATA*>(object)) out.push_back(data);
    // The root keeps its newest child first.
    std::reverse(out.begin(), out.end());
    return out;
}

std::string SensorOf(const DATA& series) {
    const std::string& name = series.NameStr();
    return name.substr(0, name.find('&'));
}

// The heads over a column's two numbers.
constexpr const char* kValueHead = "величина";
constexpr const char* kCodeHead = "код";
constexpr size_t kNumberGap = 2;  // blanks between a value and its code

// text with blanks before it up to width characters.
std::string RightAligned(const std::string& text, size_t width) {
    const size_t length = grafon::Utf8Length(text);
    return length < width ? std::string(width - length, ' ') + text : text;
}

}  // namespace

std::vector<std::string> CalibrationSensors() {
    std::vector<std::string> out;
    for (const DATA* s : CalibrationSeriesOldestFirst())
        if (std::find(out.begin(), out.end(), SensorOf(*s)) == out.end())
            out.push_back(SensorOf(*s));
    return out;
}

std::string FormatKlbTable() {
    const std::vector<DATA*> series = CalibrationSeriesOldestFirst();
    unsigned long rows = 0;
    std::vector<std::string> heads;
    for (DATA* s : series) {
        heads.push_back(CalibrationSensorTitle(SensorOf(*s)));
        rows = std::max(rows, s->NumbElements());
        s->Sorting(nullptr);
    }
    // Element 0 of a series is its null element: rows are 1 .. count - 1.
    // Each point is its value and its code, each as wide as the widest of
    // its column, so that the numbers stand right-aligned under their heads.
    struct Column {
        std::vector<std::optional<std::pair<std::string, std::string>>> points;
        size_t valueWidth = grafon::Utf8Length(kValueHead);
        size_t codeWidth = grafon::Utf8Length(kCodeHead);
        size_t width = 0;
    };
    std::vector<Column> columns(series.size());
    for (size_t c = 0; c < series.size(); ++c) {
        Column& column = columns[c];
        DATA* s = series[c];
        for (unsigned long r = 1; r < rows; ++r) {
            const void* cell = r < s->NumbElements() ? s->GetData(r, 1) : nullptr;
            if (!cell) {
                column.points.emplace_back();
                continue;
            }
            char value[64];
            std::snprintf(value, sizeof value, "%.3f", double(DATAFLOAT::ReadValue(cell)));
            // The code as the calibration file holds it: a ratio's fraction
            // (the dielectric meter's 0.8) is the calibration, not noise.
            const std::string code = KlbCodeText(float(s->GetIndex(r, 1)));
            column.valueWidth = std::max(column.valueWidth, std::strlen(value));
            column.codeWidth = std::max(column.codeWidth, code.size());
            column.points.emplace_back(std::pair<std::string, std::string>(value, code));
        }
        // A head keeps a blank before the '|', so that two heads never run
        // together.
        column.width = std::max(grafon::Utf8Length(heads[c]) + 1,
                                column.valueWidth + kNumberGap + column.codeWidth);
    }
    const auto pair = [](const Column& column, const std::string& value, const std::string& code) {
        return RightAligned(value, column.valueWidth) + std::string(kNumberGap, ' ') +
               RightAligned(code, column.codeWidth);
    };
    // Padded in characters, as the single-byte text was.
    const auto put = [](std::string& text, const std::string& cell, size_t width) {
        text += cell;
        const size_t length = grafon::Utf8Length(cell);
        if (length < width) text.append(width - length, ' ');
        text += '|';
    };
    std::string text;
    for (size_t c = 0; c < series.size(); ++c) put(text, heads[c], columns[c].width);
    text += "\r\n";
    if (series.empty()) return text;
    for (size_t c = 0; c < series.size(); ++c)
        put(text, pair(columns[c], kValueHead, kCodeHead), columns[c].width);
    text += "\r\n";
    for (unsigned long r = 1; r < rows; ++r) {
        for (size_t c = 0; c < series.size(); ++c) {
            const auto& point = columns[c].points[r - 1];
            put(text, point ? pair(columns[c], point->first, point->second) : std::string(),
                columns[c].width);
        }
        text += "\r\n";
    }
    return text;
}

QFont TableTextFont() {
    QFont font("DejaVu Sans Mono", 9);
    // Without DejaVu another monospace face rather than a proportional one.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}
