#pragma once
// Rows for multi-channel series in tests: every channel unset except those
// given.

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "grafon/datafloatdim.h"

inline float Unset() {
    return std::bit_cast<float>(DATAFLOATDIM::kUnset);
}

inline std::vector<float> Row(unsigned long floats,
                              std::initializer_list<std::pair<unsigned long, float>> set) {
    std::vector<float> row(floats, Unset());
    for (auto [channel, value] : set) row.at(channel) = value;
    return row;
}

// Channel c of a row the series handed out.
inline float Channel(const void* row, unsigned long c) {
    float f;
    std::memcpy(&f, static_cast<const unsigned char*>(row) + 4 * c, 4);
    return f;
}

inline bool IsUnset(const void* row, unsigned long c) {
    return std::bit_cast<uint32_t>(Channel(row, c)) == DATAFLOATDIM::kUnset;
}
