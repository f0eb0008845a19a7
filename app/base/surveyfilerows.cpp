#include "base/surveyfilerows.h"

#include <cstring>

#include "base/recordfileread.h"

bool IsSurveyIndexName(const std::string& name) {
    return name.find("Время") != std::string::npos && name.find("Дата") != std::string::npos;
}

SurveyFileLayout SurveyFileLayoutOf(const std::vector<std::string>& names,
                                    const std::string& deviceType) {
    SurveyFileLayout l;
    l.recordBytes.push_back(4 + 4);  // the index series: minutes at minutes
    size_t coil = 0;                 // not made yet
    for (const std::string& name : names) {
        SurveyFileLayout::Channel c{SurveyFileLayout::Entry::Value, 0, 4};
        if (IsSurveyTimeName(name))
            c.entry = SurveyFileLayout::Entry::Time;
        else if (IsSurveyCoilName(name, deviceType))
            c = {SurveyFileLayout::Entry::Coil, 0, kCoilRowBytes};
        if (IsSurveyIndexName(name)) {
            c.series = kSurveyIndexSeries;
        } else if (c.entry == SurveyFileLayout::Entry::Coil) {
            if (coil == 0) {
                coil = l.recordBytes.size();
                l.recordBytes.push_back(4 + kCoilRowBytes);
            }
            c.series = coil;
        } else {
            c.series = l.recordBytes.size();
            l.recordBytes.push_back(4 + 4);
        }
        l.rowBytes += c.bytes;
        l.channels.push_back(c);
    }
    return l;
}

void SurveyRowDecoder::Decode(std::span<const uint8_t> rows,
                              std::vector<std::vector<uint8_t>>& out) {
    const size_t series = layout_.recordBytes.size();
    out.resize(series);
    if (layout_.rowBytes == 0) return;
    const size_t n = rows.size() / layout_.rowBytes;
    // Room for every record the rows can give; a skipped coil row gives none.
    std::vector<size_t> perRow(series, 0);
    for (const SurveyFileLayout::Channel& c : layout_.channels) ++perRow[c.series];
    std::vector<size_t> used(series);
    std::vector<uint8_t*> at(series);
    for (size_t s = 0; s < series; ++s) {
        used[s] = out[s].size();
        out[s].resize(used[s] + n * perRow[s] * layout_.recordBytes[s]);
        at[s] = out[s].data() + used[s];
    }
    const uint8_t* p = rows.data();
    for (size_t r = 0; r < n; ++r) {
        for (const SurveyFileLayout::Channel& c : layout_.channels) {
            uint8_t*& to = at[c.series];
            switch (c.entry) {
                case SurveyFileLayout::Entry::Time: {
                    int32_t t = 0;
                    std::memcpy(&t, p, 4);
                    if (!started_) {
                        start_ = t;
                        started_ = true;
                    }
                    x_ = static_cast<float>((double(t) - double(start_)) / 60.0);
                    std::memcpy(to, &x_, 4);
                    std::memcpy(to + 4, &x_, 4);
                    to += 8;
                    break;
                }
                case SurveyFileLayout::Entry::Coil: {
                    int32_t first = 0;
                    std::memcpy(&first, p, 4);
                    // A row of all ones is a coil read that did not come.
                    if (first != -1) {
                        std::memcpy(to, &x_, 4);
                        std::memcpy(to + 4, p, kCoilRowBytes);
                        to += 4 + kCoilRowBytes;
                    }
                    break;
                }
                case SurveyFileLayout::Entry::Value:
                    std::memcpy(to, &x_, 4);
                    std::memcpy(to + 4, p, 4);
                    to += 8;
                    break;
            }
            p += c.bytes;
        }
    }
    for (size_t s = 0; s < series; ++s) out[s].resize(size_t(at[s] - out[s].data()));
}
