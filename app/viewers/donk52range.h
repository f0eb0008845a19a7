#pragma once
// Where a stretch of a ДОНК-5.2 record lies in its raw dump. The record's
// schedule holds eight program intervals of 7 bytes: a 24-bit big-endian
// tick count c and four channel divisors d1..d4; a tick is a second, and in
// each tick the channels whose divisor divides the tick number are written
// (5, 2, 2 and 1 bytes), so an interval takes
// (c/d1)*5 + (c/d2)*2 + (c/d3)*2 + c/d4 bytes. Eight bytes 0x11 start a
// recording and 313 header bytes follow; seven bytes 0x11 or 0xFF and a
// zero byte mark a place inside a recording.

#include <array>
#include <cstdint>
#include <span>

struct Donk52Range {
    uint32_t head = 0;   // bytes of the record's head
    uint32_t first = 0;  // first byte of the stretch; the dump length when not found
    uint32_t last = 0;   // last byte (included); the dump length when not found
    // Bytes into the interval, interval number, interval length in bytes,
    // tick number, and the start in minutes.
    std::array<uint32_t, 4> counts{};
    float minutes = 0;
};

// The bytes of the stretch from begin to end (minutes from the record
// start).
Donk52Range FindDonk52Range(std::span<const uint8_t, 56> schedule, std::span<const uint8_t> dump,
                            float begin, float end);
