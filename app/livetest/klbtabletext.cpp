#include "livetest/klbtabletext.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/calibration_series.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

namespace {

constexpr size_t kCellWidth = 19;  // characters before the cell's '|'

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
        heads.push_back(SensorOf(*s));
        rows = std::max(rows, s->NumbElements());
        s->Sorting(nullptr);
    }
    // Element 0 of a series is its null element: rows are 1 .. count - 1.
    std::vector<std::vector<std::string>> cells(series.size());
    // A column is as wide as its widest cell, at least 19 characters, and a
    // head keeps a blank before the '|' so that two heads never run together.
    std::vector<size_t> widths(series.size(), kCellWidth);
    for (size_t c = 0; c < series.size(); ++c) {
        widths[c] = std::max(widths[c], grafon::Utf8Length(heads[c]) + 1);
        DATA* s = series[c];
        for (unsigned long r = 1; r < rows; ++r) {
            const void* cell = r < s->NumbElements() ? s->GetData(r, 1) : nullptr;
            if (!cell) {
                cells[c].emplace_back();
                continue;
            }
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "%09.2f %09.0f",
                          double(DATAFLOAT::ReadValue(cell)), double(s->GetIndex(r, 1)));
            cells[c].emplace_back(buffer);
            widths[c] = std::max(widths[c], cells[c].back().size());
        }
    }
    // Padded in characters, as the single-byte text was.
    const auto put = [](std::string& text, const std::string& cell, size_t width) {
        text += cell;
        const size_t length = grafon::Utf8Length(cell);
        if (length < width) text.append(width - length, ' ');
        text += '|';
    };
    std::string text;
    for (size_t c = 0; c < series.size(); ++c) put(text, heads[c], widths[c]);
    text += "\r\n";
    for (unsigned long r = 1; r < rows; ++r) {
        for (size_t c = 0; c < series.size(); ++c) put(text, cells[c][r - 1], widths[c]);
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
