/*
 * Builds the bytes that simulated logging tools hold in memory, starting from a synthetic well
 * job. PtRuns and VeronRuns compute the records once, from formulas in time, depth and record
 * index with no random source, so a test can compare decoded values with the signal put in.
 * MemoryImage serialises those runs through the Append functions, which place the fields by
 * ShapeOf or by fixed ВЕРОН offsets. The calibration tables come from the same constants as the
 * ВЕРОН codes, so changing one of these constants moves both together.
 */
#include "devsim/memory_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devsim/models_memory.h"

namespace devsim {

namespace {

// Where a pressure-temperature tool keeps its header fields, most
// significant byte first. Inside a header the bytes at multiples of the
// record size belong to no field.
struct HeaderShape {
    // Positions count bytes from the start of the header. The two-byte device number begins right
    // after the marker in each shape.
    size_t record, header, marker, device;
    // Each byte has a position of its own because a skipped byte can fall inside a value: with
    // 10-byte records one period sits at 19 and 21, around byte 20.
    int periods[8][2];
    int counts[8][4];
    int bcd[6];   // second, minute, hour, day, month, year; -1: none
    int runTime;  // u32 minutes; -1: none
};

const HeaderShape& ShapeOf(ModbusTool tool) {
    static const HeaderShape lof3s{
        10,
        80,
        8,
        8,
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
    static const HeaderShape lof3t{
        16,
        80,
        14,
        14,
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
    // КЕБ6: ЛОФ3-Т's header without the start time (the tool reads only the
    // low byte of each period; the high one is written 0 all the same).
    static const HeaderShape keb6 = [] {
        // Taken as a copy, so a change to the schedule or run time positions of lof3t reaches КЕБ6
        // too.
        HeaderShape s = lof3t;
        for (int& b : s.bcd) b = -1;
        return s;
    }();
    static const HeaderShape keb7{
        18,
        90,
        16,
        16,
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
    switch (tool) {
        case ModbusTool::Lof3S:
            return lof3s;
        case ModbusTool::Lof3T:
            return lof3t;
        case ModbusTool::Keb6:
            return keb6;
        // Any other value lands here, Veron included, so ВЕРОН data must not be laid out through
        // these shapes; MemoryImage branches off before asking for one.
        default:
            return keb7;
    }
}

// Bits above the requested width are dropped without notice: 0x01234567 in 3 bytes is stored as 23
// 45 67.
void PutBig(uint8_t* p, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) p[k] = uint8_t(v >> (8 * (bytes - 1 - k)));
}

// The bit pattern is copied with memcpy, which keeps within the aliasing rules; 1.0f is stored as
// 3F 80 00 00.
void PutFloat(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutBig(p, bits, 4);
}

// Works for 0 to 99, one digit in each half of the byte: 59 becomes 0x59. The caller cuts the year
// to two digits first.
uint8_t Bcd(int v) {
    return uint8_t((v / 10) << 4 | (v % 10));
}

uint32_t Round(double v) {
    return uint32_t(std::lround(v));
}

// 0..n-1, scattered over the records like counting noise.
uint32_t Scatter(size_t k, uint32_t n) {
    // The product is taken in 64 bits so that its upper part survives until the shift. n must not
    // be 0.
    return uint32_t((uint64_t(k) * 2654435761u >> 16) % n);
}

// A trip into the well: minutes at the surface, down, at the bottom, up.
struct Trip {
    float downAt, downMinutes, bottomMinutes, upMinutes, depth;
};

// The first trip in PtRuns has its corners at minutes 10, 50, 230 and 270. Minute 30 gives 2000 *
// 20 / 40 = 1000 m, and so does minute 250 on the way up.
float DepthAt(const Trip& t, float minute) {
    const float bottom = t.downAt + t.downMinutes, up = bottom + t.bottomMinutes,
                out = up + t.upMinutes;
    if (minute <= t.downAt || minute >= out) return 0;
    // A descent of zero minutes cannot divide by zero here: bottom then equals downAt, and minutes
    // up to downAt have already returned.
    if (minute < bottom) return t.depth * (minute - t.downAt) / t.downMinutes;
    if (minute <= up) return t.depth;
    return t.depth * (out - minute) / t.upMinutes;
}

// Pressure of the well's fluid column, and the build-up while the tool
// stands at the bottom, fading as it leaves.
double PressureAt(const Trip& t, float minute, size_t k) {
    const double bottom = t.downAt + t.downMinutes, up = bottom + t.bottomMinutes;
    double buildUp = 0;
    if (minute >= bottom) {
        // Standing time stops growing when the tool leaves, so the decay starts from the value
        // reached and the curve has no step. After 180 minutes that value is just under 1.8 MPa.
        const double standing = std::min<double>(minute, up) - bottom;
        buildUp = 1.8 * (1 - std::exp(-standing / 25));
        if (minute > up) buildUp *= std::exp(-(minute - up) / 3);
    }
    return 0.1 + 0.00981 * DepthAt(t, minute) + buildUp + 0.004 * std::sin(double(k) * 2.3);
}

// The sensors warm up behind the depth.
double TemperatureAt(const Trip& t, float minute, float lag) {
    // With a lag of 5, minute 30 of the first trip uses the depth of minute 25, 750 m, hence 12 +
    // 18.75 = 30.75 °C.
    return 12 + 0.025 * DepthAt(t, std::max(minute - lag, 0.0f));
}

// Trip and schedule are independent inputs and have to be chosen to match. In the first run 60
// records of 10 s cover the ten minutes at the surface, and 480 of 5 s the 40 minutes down.
PtRun MakePtRun(const Trip& trip, std::array<uint16_t, 8> periods, std::array<uint32_t, 8> counts,
                BcdTime start, uint32_t runTime) {
    PtRun run{periods, counts, start, runTime, {}, {}};
    float x = 0;  // accumulated as the tool's clock ticks: a period at a time
    float lastDepth = 0;
    for (size_t i = 0; i < 8; ++i) {
        for (uint32_t c = 0; c < counts[i]; ++c) {
            // Index over the whole run, so the ripple and the noise do not start again with each
            // interval.
            const size_t k = run.records.size();
            const double p = PressureAt(trip, x, k);
            const double t = TemperatureAt(trip, x, 5);
            const double tp = TemperatureAt(trip, x, 7) + 0.6;
            const float depth = DepthAt(trip, x);
            PtRecord r;
            r.pressure = float(p);
            // The hottest and deepest point of the first run, about 21.5 MPa, gives a code near
            // 1.02 million, well within 24 bits.
            r.pressureCode = Round(350000 + 31000 * p);
            r.temperature = float(t);
            r.temperatureCode = uint16_t(Round(16000 + 240 * t));
            r.pressureTemperatureCode = uint16_t(Round(18000 + 220 * tp));
            r.voltage = uint8_t(Round(10 * (7.4 - 0.0015 * x - 0.004 * (t - 12))));
            // The collar locator: a kick at every casing joint passed.
            const bool joint = std::floor(depth / 10) != std::floor(lastDepth / 10);
            // Going down 50 m a minute with a record every 5 s, the tool moves about 4.2 m between
            // records, so a joint shows as a single kick. The noise lies between -11 and 11.
            r.locator = uint16_t(2000 + (joint ? 900 : 0) + int(Scatter(k, 23)) - 11);
            lastDepth = depth;
            run.minutes.push_back(x);
            run.records.push_back(r);
            // Advanced after the record is stored, so the first record of an interval still
            // follows its predecessor by the earlier interval's period.
            x += float(periods[i]) / 60.0f;
        }
    }
    return run;
}

// ВЕРОН's calibration, as lines the tables below hold: Tp and T codes to
// °C, and the pressure code at a Tp code and a pressure, between the curves
// of the two Tp points that key them.
constexpr double kTpCode0 = 18000, kTpCodePerDegree = 220;
constexpr double kTCode0 = 16000, kTCodePerDegree = 240;
constexpr double kPressureCode0 = 350000, kPressureCodePerMpa = 31000;
constexpr double kHotCurveShift = 4000;  // the curve of the 100 °C key lies this much higher
constexpr double kHotTpCode = kTpCode0 + 100 * kTpCodePerDegree;

// Tp code 29000 (50 °C) lies halfway between the keys and shifts the code by 2000, so 20 MPa gives
// 350000 + 2000 + 620000 = 972000.
uint32_t VeronPressureCode(double pressure, double tpCode) {
    const double shift = kHotCurveShift * (tpCode - kTpCode0) / (kHotTpCode - kTpCode0);
    return Round(kPressureCode0 + shift + kPressureCodePerMpa * pressure);
}

// A logging pass from a depth at a speed (down when positive), two records
// a second; k counts the records of the whole memory.
std::vector<VeronRecord> MakeVeronPass(double fromDepth, double metresPerMinute, size_t records,
                                       size_t firstK) {
    std::vector<VeronRecord> pass;
    for (size_t n = 0; n < records; ++n) {
        const size_t k = firstK + n;
        // Two records a second make 120 a minute: 720 records at 10 m a minute run from 1000 m to
        // just short of 1060 m.
        const double d = fromDepth + metresPerMinute * double(n) / 120;
        VeronRecord r;
        // Casing: a joint every 10.2 m, a thinner wall where it corroded.
        const double phase = std::fmod(d, 10.2);
        const double joint = std::exp(-std::pow((phase - 0.2) / 0.15, 2));
        // Both passes in VeronRuns cross 1030 to 1036 m, so the thin wall appears in each at the
        // same depth.
        const double wall = (1 + 0.05 * std::sin(d / 3.1)) * (d > 1030 && d < 1036 ? 0.7 : 1.0);
        // A thinner wall lowers the first coil value and also shortens the decay. The peak, 2.5e6
        // * 1.05 * 1.6 + 150, is about 4.2 million and fits the 24 bits stored.
        for (int c = 0; c < 27; ++c)
            r.coil[size_t(c)] =
                int32_t(Round(2.5e6 * wall * (1 + 0.6 * joint) * std::exp(-c / (3.5 + 2 * wall)))) +
                150;
        // The supply sags slowly as the battery drains.
        r.current = float(0.52 + 0.004 * std::sin(double(k) / 300));
        r.voltage = float(11.95 - 0.04 * double(k) / 1200);
        const double shale = 0.5 + 0.5 * std::sin(d / 4.3) * std::cos(d / 11.7);
        // The rounded part is at least 40, so taking 6 away cannot wrap the unsigned sum. The
        // noise runs from -6 to 6.
        r.gamma = Round(40 + 80 * shale) + Scatter(k, 13) - 6;
        // A water-bearing layer answers the dielectric meter differently.
        const double water = d > 1042 && d < 1050 ? 1.0 : 0.2;
        r.reference = 24000 + Scatter(k, 200);
        // A reference of 24000 gives 9600 inside the water layer (divisor 2.5) and 15584 outside
        // it (divisor 1.54).
        r.measuring = Round(r.reference / (1.3 + 1.2 * water));
        r.temperature = float(12 + 0.025 * d);
        r.pressureTemperature = r.temperature + 0.4f;
        r.pressure = float(0.1 + 0.00981 * d);
        r.temperatureCode = uint16_t(Round(kTCode0 + kTCodePerDegree * r.temperature));
        r.pressureTemperatureCode =
            uint16_t(Round(kTpCode0 + kTpCodePerDegree * r.pressureTemperature));
        // Computed from the rounded Tp code that is stored, so interpolating between the 'F'
        // curves at that code leads back to the pressure. At 1000 m the Tp code is 26228 and the
        // pressure code 658706.
        r.pressureCode = VeronPressureCode(r.pressure, r.pressureTemperatureCode);
        pass.push_back(r);
    }
    return pass;
}

constexpr size_t kVeronItem = 128;

}  // namespace

size_t PtRecordBytes(ModbusTool tool) {
    return ShapeOf(tool).record;
}

size_t PtHeaderBytes(ModbusTool tool) {
    return ShapeOf(tool).header;
}

size_t PtMarkerBytes(ModbusTool tool) {
    return ShapeOf(tool).marker;
}

void AppendPtHeader(std::vector<uint8_t>& d, ModbusTool tool, const PtHeader& h) {
    const HeaderShape& s = ShapeOf(tool);
    // Zero-filled first, so bytes that belong to no field, and fields the tool does not keep, read
    // 0.
    std::vector<uint8_t> b(s.header, 0);
    std::memset(b.data(), 0x11, s.marker);
    PutBig(&b[s.device], h.device, 2);
    for (size_t i = 0; i < 8; ++i) {
        b[size_t(s.periods[i][0])] = uint8_t(h.periods[i] >> 8);
        b[size_t(s.periods[i][1])] = uint8_t(h.periods[i]);
        // Most significant byte first: a count of 480 is written as 00 00 01 E0.
        for (int k = 0; k < 4; ++k)
            b[size_t(s.counts[i][k])] = uint8_t(h.counts[i] >> (24 - 8 * k));
    }
    for (size_t i = 0; i < 6; ++i)
        if (s.bcd[i] >= 0) b[size_t(s.bcd[i])] = h.bcd[i];
    if (s.runTime >= 0) PutBig(&b[size_t(s.runTime)], h.runTime, 4);
    d.insert(d.end(), b.begin(), b.end());
}

// The record size decides which fields are present: 10 bytes end with the pressure, 16 add the
// temperature code and value, 18 add the locator.
void AppendPtRecord(std::vector<uint8_t>& d, ModbusTool tool, const PtRecord& r) {
    std::vector<uint8_t> b(PtRecordBytes(tool), 0);
    PutBig(&b[0], r.pressureCode, 3);
    PutBig(&b[3], r.pressureTemperatureCode, 2);
    b[5] = r.voltage;
    PutFloat(&b[6], r.pressure);
    if (b.size() >= 16) {
        PutBig(&b[10], r.temperatureCode, 2);
        PutFloat(&b[12], r.temperature);
    }
    if (b.size() >= 18) PutBig(&b[16], r.locator, 2);
    d.insert(d.end(), b.begin(), b.end());
}

void AppendVeronHeader(std::vector<uint8_t>& d, uint16_t device) {
    std::vector<uint8_t> b(kVeronItem, 0x11);
    PutBig(&b[126], device, 2);
    d.insert(d.end(), b.begin(), b.end());
}

void AppendVeronRecord(std::vector<uint8_t>& d, const VeronRecord& r) {
    std::vector<uint8_t> b(kVeronItem, 0);
    // Byte 0 stays 0, and the last coil ends at byte 81, right before the current. Only the low 24
    // bits of each value are kept.
    for (size_t c = 0; c < 27; ++c) PutBig(&b[1 + 3 * c], uint32_t(r.coil[c]), 3);
    PutFloat(&b[82], r.current);
    PutFloat(&b[86], r.voltage);
    PutBig(&b[98], r.gamma, 4);
    PutBig(&b[102], r.reference, 4);
    PutBig(&b[106], r.measuring, 4);
    PutBig(&b[110], r.pressureCode, 4);
    PutBig(&b[114], r.temperatureCode, 2);
    PutBig(&b[116], r.pressureTemperatureCode, 2);
    d.insert(d.end(), b.begin(), b.end());
}

const std::vector<PtRun>& PtRuns() {
    // The second run's operating time is 300 minutes later because the first schedule lasts 18000
    // s.
    static const std::vector<PtRun> runs = {
        MakePtRun({10, 40, 180, 40, 2000}, {10, 5, 15, 60, 5, 10, 30, 60},
                  {60, 480, 240, 120, 480, 60, 20, 10}, {2024, 5, 14, 9, 0, 0}, 12345),
        MakePtRun({5, 30, 90, 30, 1200}, {10, 5, 10, 30, 5, 10, 10, 10},
                  {30, 360, 180, 120, 360, 30, 30, 30}, {2024, 5, 15, 14, 30, 0}, 12345 + 300),
    };
    return runs;
}

const std::vector<std::vector<VeronRecord>>& VeronRuns() {
    // The second pass starts at record 720, so the battery sag and the noise carry on from the
    // first.
    static const std::vector<std::vector<VeronRecord>> runs = {
        MakeVeronPass(1000, 10, 720, 0),
        MakeVeronPass(1060, -10, 480, 720),
    };
    return runs;
}

std::vector<uint8_t> MemoryImage(ModbusTool tool) {
    std::vector<uint8_t> d;
    if (tool == ModbusTool::Veron) {
        for (const std::vector<VeronRecord>& pass : VeronRuns()) {
            AppendVeronHeader(d, kSimulatedDeviceNumber);
            for (const VeronRecord& r : pass) AppendVeronRecord(d, r);
        }
        return d;
    }
    for (const PtRun& run : PtRuns()) {
        PtHeader h;
        h.device = kSimulatedDeviceNumber;
        h.periods = run.periods;
        h.counts = run.counts;
        const BcdTime& t = run.start;
        // BcdTime runs from the year down to the second, the stored bytes from the second up,
        // hence the reversed order.
        h.bcd = {Bcd(t.second), Bcd(t.minute), Bcd(t.hour),
                 Bcd(t.day),    Bcd(t.month),  Bcd(t.year % 100)};
        h.runTime = run.runTimeMinutes;
        AppendPtHeader(d, tool, h);
        for (const PtRecord& r : run.records) AppendPtRecord(d, tool, r);
    }
    return d;
}

std::vector<uint8_t> VeronCalibrationTables() {
    std::vector<uint8_t> image(8, 0);
    // A point is a space, a four-byte float and a code. Its place is held as an index because
    // resize can move the buffer.
    auto point = [&](float value, uint32_t code, int codeBytes) {
        image.push_back(' ');
        const size_t at = image.size();
        image.resize(at + 4 + size_t(codeBytes));
        PutFloat(&image[at], value);
        PutBig(&image[at + 4], code, codeBytes);
    };
    image.push_back('T');
    for (double c : {0.0, 50.0, 100.0}) point(float(c), Round(kTpCode0 + kTpCodePerDegree * c), 2);
    image.push_back('A');
    for (double c : {0.0, 50.0, 100.0}) point(float(c), Round(kTCode0 + kTCodePerDegree * c), 2);
    image.push_back('G');
    point(0, 0, 2);
    point(250, 1000, 2);
    image.push_back('D');
    // These points carry two floats, so the helper above does not fit. The ratios 1 and 3 enclose
    // the 1.54 and 2.5 that reference over measuring takes in the passes.
    for (auto [value, ratio] : {std::pair{2.0f, 1.0f}, std::pair{80.0f, 3.0f}}) {
        image.push_back(' ');
        const size_t at = image.size();
        image.resize(at + 8);
        PutFloat(&image[at], value);
        PutFloat(&image[at + 4], ratio);
    }
    // One pressure curve per 'T' point, in the order they were written.
    for (double c : {0.0, 50.0, 100.0}) {
        image.push_back('F');
        for (double mpa : {0.0, 20.0, 40.0})
            point(float(mpa), VeronPressureCode(mpa, kTpCode0 + kTpCodePerDegree * c), 3);
    }
    image.push_back('E');
    // The tables take 162 bytes so far; anything beyond 1024 would be cut off here without notice.
    image.resize(1024, 0);
    return image;
}

std::vector<uint8_t> VeronCalibrationImage() {
    std::vector<uint8_t> image = VeronCalibrationTables();
    // The length is even, so each byte has a partner: the first 'T' moves from offset 8 to 9.
    for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    return image;
}

}  // namespace devsim
