#pragma once
// The start time the dated instruments keep in their memory: seven packed
// BCD bytes, seconds, minutes, hours (tens from bits 4 and 5 only), a byte
// that is not used, day, month (tens from bit 4 only) and the year in the
// century (2000 + yy). The clock reads local time; whether daylight saving
// was in force is left to the system's rules.

#include <cstdint>
#include <span>

// The calendar time of the seven bytes as minutes of C time (seconds since
// 1970-01-01 00:00 UTC divided by 60, in extended precision).
long double BcdStartMinutes(std::span<const uint8_t, 7> bytes);
