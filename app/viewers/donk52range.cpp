#include "viewers/donk52range.h"

#include <algorithm>

namespace {

constexpr size_t kNone = SIZE_MAX;
constexpr size_t kHeaderBytes = 313;

struct Interval {
    uint32_t ticks;
    uint8_t d[4];
    uint64_t Length() const {
        static constexpr uint64_t kBytes[4] = {5, 2, 2, 1};
        uint64_t n = 0;
        for (int c = 0; c < 4; ++c)
            if (d[c]) n += (ticks / d[c]) * kBytes[c];
        return n;
    }
};

bool Run(std::span<const uint8_t> dump, size_t at, size_t n, uint8_t byte) {
    if (at + n > dump.size()) return false;
    return std::all_of(dump.begin() + long(at), dump.begin() + long(at + n),
                       [byte](uint8_t b) { return b == byte; });
}

bool StartSeparator(std::span<const uint8_t> dump, size_t at) {
    return Run(dump, at, 8, 0x11);
}

bool InRecordMarker(std::span<const uint8_t> dump, size_t at) {
    return (Run(dump, at, 7, 0x11) || Run(dump, at, 7, 0xFF)) && at + 7 < dump.size() &&
           dump[at + 7] == 0x00;
}

}  // namespace

Donk52Range FindDonk52Range(std::span<const uint8_t, 56> schedule, std::span<const uint8_t> dump,
                            float begin, float end) {
    Interval intervals[8];
    for (int k = 0; k < 8; ++k) {
        const uint8_t* p = schedule.data() + 7 * k;
        intervals[k] = {uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2],
                        {p[3], p[4], p[5], p[6]}};
    }
    const size_t length = dump.size();
    Donk52Range r;
    size_t first = kNone, last = kNone;
    size_t base = 0, o = 0, m = kNone;
    uint64_t k = 0, tick = 0;
    for (uint64_t n = 0; base + o < length && k < 8; ++n, ++tick) {
        // Whole ticks from the record start: t = n / 60 minutes.
        const float t = float(double(n) / 60.0);
        if (StartSeparator(dump, base + o)) {
            base += o + 8;
            o = 0;
            k = 0;
            tick = 0;
            for (size_t skipped = 0; skipped < kHeaderBytes && base < length;) {
                if (InRecordMarker(dump, base)) {
                    base += 8;
                } else {
                    ++base;
                    ++skipped;
                }
            }
            base = std::min(base, length);
            // The head is that of the recording the stretch starts in: a
            // later recording's start inside the stretch is part of it.
            if (first == kNone) r.head = uint32_t(base);
        }
        if (o >= intervals[k].Length()) {
            base += o;
            o = 0;
            tick = 0;
            ++k;
        }
        // The stretch begins with the bytes of its first tick.
        if (t >= begin && m == kNone && first == kNone) {
            first = base + o;
            r.counts = {uint32_t(o), uint32_t(k), uint32_t(k < 8 ? intervals[k].Length() : 0),
                        uint32_t(tick)};
            r.minutes = t;
        }
        if (InRecordMarker(dump, base + o)) m = o + 7;
        static constexpr size_t kBytes[4] = {5, 2, 2, 1};
        for (int c = 0; c < 4; ++c) {
            if (!(base + o < length && k < 8)) break;
            const uint8_t d = intervals[k].d[c];
            if (d && tick % d == 0) o += kBytes[c];
        }
        if (m != kNone && o >= m) {
            o += 1;
            m = kNone;
        }
        // ... and ends with the last byte of its last tick.
        if (t >= end && m == kNone && last == kNone) {
            last = base + o - (base + o > 0 ? 1 : 0);
            break;
        }
    }
    r.first = uint32_t(first == kNone ? length : first);
    r.last = uint32_t(last == kNone ? length : last);
    return r;
}
