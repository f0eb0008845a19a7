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

}  // namespace

std::string FormatKlbTable() {
    const std::vector<DATA*> series = CalibrationSeriesOldestFirst();
    std::string text;
    unsigned long rows = 0;
    for (DATA* s : series) {
        const std::string& name = s->NameStr();
        const std::string head = name.substr(0, name.find('&'));
        text += head;
        // Padded in characters, as the single-byte text was.
        const size_t length = grafon::Utf8Length(head);
        if (length < kCellWidth) text.append(kCellWidth - length, ' ');
        text += '|';
        rows = std::max(rows, s->NumbElements());
        s->Sorting(nullptr);
    }
    text += "\r\n";
    // Element 0 of a series is its null element: rows are 1 .. count - 1.
    const std::string empty = std::string(kCellWidth, ' ') + '|';
    for (unsigned long r = 1; r < rows; ++r) {
        for (DATA* s : series) {
            const void* cell = r < s->NumbElements() ? s->GetData(r, 1) : nullptr;
            if (!cell) {
                text += empty;
                continue;
            }
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "%09.2f %09.0f|",
                          double(DATAFLOAT::ReadValue(cell)), double(s->GetIndex(r, 1)));
            text += buffer;
        }
        text += "\r\n";
    }
    return text;
}
