/*
 * Unpacks BCD bytes into local calendar fields, which mktime turns into seconds and a scale into
 * minutes.
 */
#include "base/bcdclock.h"

#include <ctime>

namespace {

int Digits(uint8_t b, uint8_t tensMask) {
    // The mask drops unwanted high bits: 0xD2 with 0x03 gives 1 * 10 + 2 = 12.
    return ((b >> 4) & tensMask) * 10 + (b & 0x0F);
}

}  // namespace

long double BcdStartMinutes(std::span<const uint8_t, 7> b) {
    std::tm t{};
    t.tm_sec = Digits(b[0], 0x0F);
    t.tm_min = Digits(b[1], 0x0F);
    t.tm_hour = Digits(b[2], 0x03);
    t.tm_mday = Digits(b[4], 0x0F);
    // tm_mon counts from 0, so 0x12 gives 11, December.
    t.tm_mon = Digits(b[5], 0x01) - 1;
    t.tm_year = 100 + Digits(b[6], 0x0F);
    t.tm_isdst = -1;
    return static_cast<long double>(std::mktime(&t)) * (1.0L / 60.0L);
}
