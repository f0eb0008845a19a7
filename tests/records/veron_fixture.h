#pragma once
// Builds ВЕРОН memory dumps with the simulator's builders, and calibration
// images byte by byte, with the offsets written out independently of the
// program.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "devsim/memory_images.h"

namespace verontest {

inline void PutBig(uint8_t* p, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) p[k] = uint8_t(v >> (8 * (bytes - 1 - k)));
}

inline void PutFloat(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutBig(p, bits, 4);
}

// Dumps are built with the simulator's builders, which write the layout
// independently of the program's walk.
inline void AppendHeader(std::vector<uint8_t>& d, uint16_t device) {
    devsim::AppendVeronHeader(d, device);
}

using Record = devsim::VeronRecord;

inline void AppendRecord(std::vector<uint8_t>& d, const Record& r) {
    devsim::AppendVeronRecord(d, r);
}

// A record whose every field tells which one it is.
inline Record Numbered(int n) {
    Record r;
    for (int c = 0; c < 27; ++c) r.coil[size_t(c)] = 1000 * n + c - 13;
    r.current = 0.5f + float(n);
    r.voltage = 12.0f + float(n);
    r.gamma = uint32_t(300 + n);
    r.reference = uint32_t(2 * (n + 1));
    r.measuring = uint32_t(n + 1);
    r.pressureCode = uint32_t(5000 + n);
    r.temperatureCode = uint16_t(700 + n);
    r.pressureTemperatureCode = uint16_t(150 + n);
    return r;
}

// A calibration image: 8 bytes that are not tables, then what the test
// writes, the rest zero.
class Image {
  public:
    Image() : bytes_(8, 0) {}
    Image& Tag(char t) {
        bytes_.push_back(uint8_t(t));
        return *this;
    }
    // A point of a 'T', 'A' or 'G' table.
    Image& Point16(float value, uint16_t code) { return Point(value, code, 2); }
    // A point of an 'F' curve.
    Image& Point24(float value, uint32_t code) { return Point(value, code, 3); }
    // A point of the 'D' table.
    Image& PointRatio(float value, float ratio) {
        uint8_t b[9] = {' '};
        PutFloat(b + 1, value);
        PutFloat(b + 5, ratio);
        bytes_.insert(bytes_.end(), b, b + 9);
        return *this;
    }
    std::vector<uint8_t> Bytes(size_t size = 1024) const {
        std::vector<uint8_t> out = bytes_;
        out.resize(std::max(size, out.size()), 0);
        return out;
    }

  private:
    Image& Point(float value, uint32_t code, int codeBytes) {
        uint8_t b[8] = {' '};
        PutFloat(b + 1, value);
        PutBig(b + 5, code, codeBytes);
        bytes_.insert(bytes_.end(), b, b + 5 + codeBytes);
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

// Tp codes 100, 200, 300 (written as given in codes) and one pressure curve
// each, in the same order: curve of key k maps code c to (k / 100) * c / 1000
// MPa through the points (0, 0) and (1000, k / 100).
inline Image PressureImage(std::initializer_list<uint16_t> codes) {
    Image i;
    i.Tag('T');
    for (uint16_t c : codes) i.Point16(float(c) / 10, c);
    i.Tag('E');
    for (uint16_t c : codes) i.Tag('F').Point24(0, 0).Point24(float(c) / 100, 1000).Tag('E');
    return i;
}

}  // namespace verontest
