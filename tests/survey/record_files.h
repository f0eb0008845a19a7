#pragma once
// "Version3.0" files as the program writes them, built here byte by byte for
// the reading tests: memory records and survey data files.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/recordfile3.h"
#include "grafon/cp1251.h"

namespace recordtest {

inline std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline void PutI32(std::vector<uint8_t>& b, int32_t v) {
    uint8_t le[4];
    std::memcpy(le, &v, 4);
    b.insert(b.end(), le, le + 4);
}
inline void PutF32(std::vector<uint8_t>& b, float v) {
    uint8_t le[4];
    std::memcpy(le, &v, 4);
    b.insert(b.end(), le, le + 4);
}

// names: UTF-8, each followed by a blank; marker: "Индекс время" and the like.
inline std::vector<uint8_t> SurveyFile(const std::string& type, const std::string& names,
                                       const std::string& marker,
                                       const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> f =
        Bytes(std::string("Version3.0") + '\0' + grafon::ToCp1251(type) + '\0');
    std::vector<uint8_t> list = Bytes(grafon::ToCp1251(names) + '\0');
    AppendRecordSection(f, grafon::ToCp1251("Имена каналов"), list);
    const std::vector<uint8_t> m = Bytes(grafon::ToCp1251(marker) + '\0');
    f.insert(f.end(), m.begin(), m.end());
    AppendRecordSection(f, grafon::ToCp1251("Данные"), rows);
    return f;
}

// Three rows of time, U,В and P,МПа from the time t0 (seconds), 60 s apart.
inline std::vector<uint8_t> ThreeRows(int32_t t0) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 3; ++i) {
        PutI32(rows, t0 + 60 * i);
        PutF32(rows, 3.0f + float(i));
        PutF32(rows, 10.0f - float(i));
    }
    return rows;
}

}  // namespace recordtest
