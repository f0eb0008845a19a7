#include "records/modbusdump.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "base/bigendian.h"

namespace {

// Where a tool keeps its header fields. Inside a header the bytes at
// multiples of the record size are not part of any field, so some fields are
// split around them: every field is a list of byte offsets, most significant
// first.
struct Layout {
    size_t record;       // data record size
    size_t header;       // start header size
    size_t marker;       // leading 0x11 bytes of a start header
    size_t device;       // u16 device number
    bool periodLowOnly;  // only the second byte of each period field counts
    std::array<std::array<int, 2>, 8> periods;
    std::array<std::array<int, 4>, 8> counts;
    std::array<int, 6> bcd;  // seconds, minutes, hours, day, month, year; -1 when none
    int runTime;             // u32 minutes, -1 when none
};

const Layout& LayoutOf(DumpFamily family) {
    static const Layout lof3s{
        10,
        80,
        8,
        8,
        false,
        {{{11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 21}, {22, 23}, {24, 25}, {26, 27}}},
        {{{28, 29, 31, 32},
          {33, 34, 35, 36},
          {37, 38, 39, 41},
          {42, 43, 44, 45},
          {46, 47, 48, 49},
          {51, 52, 53, 54},
          {55, 56, 57, 58},
          {59, 61, 62, 63}}},
        {71, 72, 73, 75, 76, 77},
        -1};
    static const Layout lof3t{
        16,
        80,
        14,
        14,
        false,
        {{{17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 33}}},
        {{{34, 35, 36, 37},
          {38, 39, 40, 41},
          {42, 43, 44, 45},
          {46, 47, 49, 50},
          {51, 52, 53, 54},
          {55, 56, 57, 58},
          {59, 60, 61, 62},
          {63, 65, 66, 67}}},
        {69, 70, 71, 73, 74, 75},
        76};
    static const Layout keb6 = [] {
        Layout l = lof3t;
        l.periodLowOnly = true;
        l.bcd = {-1, -1, -1, -1, -1, -1};
        return l;
    }();
    static const Layout keb7{
        18,
        90,
        16,
        16,
        true,
        {{{19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}, {33, 34}}},
        {{{35, 37, 38, 39},
          {40, 41, 42, 43},
          {44, 45, 46, 47},
          {48, 49, 50, 51},
          {52, 53, 55, 56},
          {57, 58, 59, 60},
          {61, 62, 63, 64},
          {65, 66, 67, 68}}},
        {-1, -1, -1, -1, -1, -1},
        86};
    switch (family) {
        case DumpFamily::Lof3S:
            return lof3s;
        case DumpFamily::Lof3T:
            return lof3t;
        case DumpFamily::Keb6:
            return keb6;
        case DumpFamily::Keb7:
            break;
    }
    return keb7;
}

unsigned Bcd(uint8_t b) {
    return unsigned(b >> 4) * 10 + (b & 0x0F);
}

bool IsStartHeader(const uint8_t* p, size_t available, size_t marker) {
    if (available < marker) return false;
    for (size_t i = 0; i < marker; ++i)
        if (p[i] != 0x11) return false;
    return true;
}

// Local time of the header's BCD date, seconds since 1970.
long double StartSeconds(const uint8_t* h, const Layout& l) {
    if (l.bcd[0] < 0) return 0;
    std::tm tm{};
    tm.tm_sec = int(Bcd(h[l.bcd[0]]));
    tm.tm_min = int(Bcd(h[l.bcd[1]]));
    tm.tm_hour = int(Bcd(h[l.bcd[2]]));
    tm.tm_mday = int(Bcd(h[l.bcd[3]]));
    tm.tm_mon = int(Bcd(h[l.bcd[4]])) - 1;
    tm.tm_year = int(Bcd(h[l.bcd[5]])) + 100;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == std::time_t(-1) ? 0 : static_cast<long double>(t);
}

struct Schedule {
    std::array<uint32_t, 8> periods{};
    std::array<uint32_t, 8> counts{};
};

Schedule ReadSchedule(const uint8_t* h, const Layout& l) {
    Schedule s;
    for (int i = 0; i < 8; ++i) {
        const auto& f = l.periods[size_t(i)];
        s.periods[size_t(i)] = l.periodLowOnly ? h[f[1]] : (uint32_t(h[f[0]]) << 8) | h[f[1]];
        uint32_t c = 0;
        for (int b : l.counts[size_t(i)]) c = (c << 8) | h[b];
        s.counts[size_t(i)] = c;
    }
    return s;
}

}  // namespace

std::string FormatRunTime(uint32_t minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", minutes / 1440, (minutes / 60) % 24,
                  minutes % 60);
    return text;
}

std::vector<DumpRun> ParseDump(DumpFamily family, std::span<const uint8_t> dump,
                               const DumpOptions& options, const DumpProgress& progress) {
    const Layout& l = LayoutOf(family);
    std::vector<DumpRun> runs;
    if (!dump.data()) return runs;
    const size_t length = dump.size();
    DumpRun* run = nullptr;
    Schedule schedule;  // all periods 0 before the first header: such records do not move x
    size_t interval = 0;
    uint32_t taken = 0;
    float x = 0;
    uint32_t runTime = 0;
    bool firstHeaderSeen = false;
    uint16_t firstDevice = 0;
    size_t p = 0;
    DumpProgressMeter meter(progress, length);
    while (p < length) {
        meter.At(p);
        const size_t available = length - p;
        const uint8_t* at = dump.data() + p;
        if (IsStartHeader(at, available, l.marker)) {
            // A header cut off by the end of the dump carries no usable
            // schedule; nothing after it can be a whole record either.
            if (available < l.header) break;
            const uint16_t device = uint16_t(BigEndian(at + l.device, 2));
            if (!firstHeaderSeen) firstDevice = device, firstHeaderSeen = true;
            runTime = l.runTime >= 0 ? BigEndian(at + l.runTime, 4) : 0;
            if (p == 0 || options.divide) {
                runs.emplace_back();
                run = &runs.back();
                x = 0;
                run->deviceNumber = family == DumpFamily::Lof3S ? firstDevice : device;
                run->startSeconds = StartSeconds(at, l);
                run->hasRunTime = l.runTime >= 0;
                run->headerRunTime = runTime;
                run->runTimeEnd = runTime;
            }
            schedule = ReadSchedule(at, l);
            interval = 0;
            taken = 0;  // a new run starts its first interval afresh
            p += l.header;
            continue;
        }
        if (available < l.record) break;  // a partial tail is never read
        if (taken >= schedule.counts[interval] && interval < 7) ++interval, taken = 0;
        if (run) {
            DumpSample s;
            s.x = x;
            s.pressureCode = BigEndian(at, 3);
            s.pressureTemperatureCode = uint16_t(BigEndian(at + 3, 2));
            s.voltage = float(at[5]) * 0.1f;
            s.pressure = BigEndianFloat(at + 6);
            if (s.pressure < 0 && !options.keepNegativePressure) s.pressure = 0;
            if (l.record >= 16) {
                s.temperatureCode = uint16_t(BigEndian(at + 10, 2));
                s.temperature = BigEndianFloat(at + 12);
            }
            if (l.record >= 18) s.locator = uint16_t(BigEndian(at + 16, 2));
            run->samples.push_back(s);
        }
        x += float(schedule.periods[interval]) / 60.0f;
        if (run && run->hasRunTime) run->runTimeEnd = static_cast<long double>(runTime) + x;
        ++taken;
        p += l.record;
    }
    for (DumpRun& r : runs)
        if (r.hasRunTime)
            r.runTimeText = FormatRunTime(
                r.runTimeEnd > 0 && r.runTimeEnd < 4294967295.0L ? uint32_t(r.runTimeEnd) : 0);
    if (progress) progress(length, length);
    return runs;
}
