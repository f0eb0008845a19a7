/*
 * The builders append to one growing byte vector, so the order of the calls is the order of the
 * parts in the dump. AppendHeader and AppendRecord take their sizes from ShapeOf, so a dump must
 * be built with the same family throughout. Multi-byte values go in high byte first.
 */
#pragma once
// Builds memory dumps of the pressure-temperature tools byte by byte, with
// the header field offsets written out independently of the converter.

#include <cstdint>
#include <cstring>
#include <vector>

#include "mainwindow/dumpconverters.h"

namespace dumptest {

// Offsets count from the start of the header, and -1 marks a field the family lacks. Each layout
// skips the first byte of every record-sized row after the first, which stays 0: with 10-byte
// records, offsets 10, 20, 30 and so on hold nothing. That is why periods and counts list each
// byte.
struct Shape {
    size_t record, header, marker, device;
    // AppendHeader writes both period bytes whatever this says.
    bool lowOnly;
    int periods[8][2];
    int counts[8][4];
    int bcd[6];
    int runTime;
};

inline const Shape& ShapeOf(DumpFamily f) {
    static const Shape lof3s{
        10,
        80,
        8,
        8,
        false,
        {{11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 21}, {22, 23}, {24, 25}, {26, 27}},
        {{28, 29, 31, 32},
         {33, 34, 35, 36},
         {37, 38, 39, 41},
         {42, 43, 44, 45},
         {46, 47, 48, 49},
         {51, 52, 53, 54},
         {55, 56, 57, 58},
         {59, 61, 62, 63}},
        {71, 72, 73, 75, 76, 77},
        -1};
    static const Shape lof3t{
        16,
        80,
        14,
        14,
        false,
        {{17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 33}},
        {{34, 35, 36, 37},
         {38, 39, 40, 41},
         {42, 43, 44, 45},
         {46, 47, 49, 50},
         {51, 52, 53, 54},
         {55, 56, 57, 58},
         {59, 60, 61, 62},
         {63, 65, 66, 67}},
        {69, 70, 71, 73, 74, 75},
        76};
    // Periods, counts and run time lie where Lof3T has them; only the BCD clock is absent.
    static const Shape keb6{
        16,
        80,
        14,
        14,
        true,
        {{17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 33}},
        {{34, 35, 36, 37},
         {38, 39, 40, 41},
         {42, 43, 44, 45},
         {46, 47, 49, 50},
         {51, 52, 53, 54},
         {55, 56, 57, 58},
         {59, 60, 61, 62},
         {63, 65, 66, 67}},
        {-1, -1, -1, -1, -1, -1},
        76};
    static const Shape keb7{
        18,
        90,
        16,
        16,
        true,
        {{19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}, {33, 34}},
        {{35, 37, 38, 39},
         {40, 41, 42, 43},
         {44, 45, 46, 47},
         {48, 49, 50, 51},
         {52, 53, 55, 56},
         {57, 58, 59, 60},
         {61, 62, 63, 64},
         {65, 66, 67, 68}},
        {-1, -1, -1, -1, -1, -1},
        86};
    switch (f) {
        case DumpFamily::Lof3S:
            return lof3s;
        case DumpFamily::Lof3T:
            return lof3t;
        case DumpFamily::Keb6:
            return keb6;
        // Any value without a case of its own gets the Keb7 layout, so a new family needs a case
        // here.
        default:
            return keb7;
    }
}

struct Header {
    uint16_t device = 0;
    // Periods as the two stored bytes; the КЕБ tools read only the second.
    uint16_t periods[8] = {};
    uint32_t counts[8] = {};
    uint8_t bcd[6] = {};  // seconds, minutes, hours, day, month, year
    uint32_t runTime = 0;
};

inline void AppendHeader(std::vector<uint8_t>& d, DumpFamily f, const Header& h) {
    const Shape& s = ShapeOf(f);
    std::vector<uint8_t> b(s.header, 0);
    // Marker and device number together fill the first row: 8 + 2 bytes of 10 for Lof3S, 16 + 2 of
    // 18 for Keb7.
    std::memset(b.data(), 0x11, s.marker);
    b[s.device] = uint8_t(h.device >> 8), b[s.device + 1] = uint8_t(h.device);
    for (int i = 0; i < 8; ++i) {
        b[size_t(s.periods[i][0])] = uint8_t(h.periods[i] >> 8);
        b[size_t(s.periods[i][1])] = uint8_t(h.periods[i]);
        // The shift runs 24, 16, 8, 0: in Lof3S a first count of 0x01020304 puts 01, 02, 03, 04 at
        // 28, 29, 31, 32.
        for (int k = 0; k < 4; ++k)
            b[size_t(s.counts[i][k])] = uint8_t(h.counts[i] >> (24 - 8 * k));
    }
    // Without the check, -1 would turn into a huge index.
    for (int i = 0; i < 6; ++i)
        if (s.bcd[i] >= 0) b[size_t(s.bcd[i])] = h.bcd[i];
    // Unlike the counts, these four bytes are adjacent; 76 to 79 end an 80-byte header.
    if (s.runTime >= 0)
        for (int k = 0; k < 4; ++k) b[size_t(s.runTime + k)] = uint8_t(h.runTime >> (24 - 8 * k));
    d.insert(d.end(), b.begin(), b.end());
}

struct Record {
    // Only the low 24 bits are stored.
    uint32_t pressureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    uint8_t voltage = 0;
    float pressure = 0;
    uint16_t temperatureCode = 0;
    float temperature = 0;
    uint16_t locator = 0;
};

// Writes four bytes at p, which must have room for them; 10.0f goes in as 41 20 00 00.
inline void PutFloat(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(bits >> (24 - 8 * k));
}

inline void AppendRecord(std::vector<uint8_t>& d, DumpFamily f, const Record& r) {
    std::vector<uint8_t> b(ShapeOf(f).record, 0);
    b[0] = uint8_t(r.pressureCode >> 16), b[1] = uint8_t(r.pressureCode >> 8),
    b[2] = uint8_t(r.pressureCode);
    b[3] = uint8_t(r.pressureTemperatureCode >> 8), b[4] = uint8_t(r.pressureTemperatureCode);
    b[5] = r.voltage;
    PutFloat(&b[6], r.pressure);
    // The record size selects the fields: 10 bytes end with the pressure, 16 add the temperature
    // code and temperature, 18 add the locator.
    if (b.size() >= 16) {
        b[10] = uint8_t(r.temperatureCode >> 8), b[11] = uint8_t(r.temperatureCode);
        PutFloat(&b[12], r.temperature);
    }
    if (b.size() >= 18) b[16] = uint8_t(r.locator >> 8), b[17] = uint8_t(r.locator);
    d.insert(d.end(), b.begin(), b.end());
}

// A record whose every field tells which one it is.
inline Record Numbered(int n) {
    Record r;
    r.pressureCode = 0x010000u + uint32_t(n);
    r.pressureTemperatureCode = uint16_t(1000 + n);
    // Wraps to 0 at n = 226.
    r.voltage = uint8_t(30 + n);
    r.pressure = 10.0f + float(n);
    r.temperatureCode = uint16_t(2000 + n);
    // Steps of a half are exact in a float: n = 3 gives 21.5.
    r.temperature = 20.0f + float(n) / 2;
    r.locator = uint16_t(500 + n);
    return r;
}

inline constexpr DumpFamily kFamilies[] = {DumpFamily::Lof3S, DumpFamily::Lof3T, DumpFamily::Keb6,
                                           DumpFamily::Keb7};

}  // namespace dumptest
