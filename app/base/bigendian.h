#pragma once
// The instruments write multi-byte numbers most significant byte first.

#include <cstddef>
#include <cstdint>
#include <cstring>

// The n (at most 4) bytes at p as one unsigned number.
inline uint32_t BigEndian(const uint8_t* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The four bytes at p as an IEEE single.
inline float BigEndianFloat(const uint8_t* p) {
    const uint32_t bits = BigEndian(p, 4);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
