/*
 * Cuts a dump into fixed-size items and turns each data item into a sample of the current run.
 * ParseVeronDump walks the items in order: headers open runs, and data fields are read big-endian
 * at fixed offsets, then converted through the calibration. The raw codes stay in the sample
 * beside the converted values. Pressure also needs the pressure-sensor temperature code, which
 * selects the curves VeronPressure works between.
 */
#include "records/verondump.h"

#include <algorithm>

#include "base/bigendian.h"

namespace {

// Extends the sign of bit 23: 0xFFFFFF becomes 16777215 - 16777216 = -1, while 0x7FFFFF stays
// 8388607.
int32_t Signed24(const uint8_t* p) {
    const int32_t v = int32_t(BigEndian(p, 3));
    return (v & 0x800000) ? v - 0x1000000 : v;
}

// Reads 126 bytes with no length check, so the caller must have made sure that they are there.
bool IsVeronHeader(const uint8_t* p) {
    for (size_t i = 0; i < kVeronMarkerBytes; ++i)
        if (p[i] != 0x11) return false;
    return true;
}

std::optional<float> Through(bool present, const CalibrationPoints& points, float code) {
    if (!present) return std::nullopt;
    return ConvertByCalibration(points, code);
}

// The pressure at pressure code c for the Tp code t, between the curves of
// the two keys around t (the first or the last two outside their range). At
// a key, or for two curves of the same key, the first curve alone; a single
// curve converts alone.
std::optional<float> VeronPressure(const PressureTables& tables, float c, float t) {
    if (tables.empty()) return std::nullopt;
    // The last key not above t; the first one below every key.
    auto above = std::upper_bound(tables.begin(), tables.end(), t,
                                  [](float v, const PressureTable& e) { return v < e.Key; });
    // Needs the tables in ascending key order. With keys 10, 20 and 30, t = 25 gives i = 1, the
    // pair 20 and 30; t = 5 gives i = 0.
    size_t i = above == tables.begin() ? 0 : size_t(above - tables.begin()) - 1;
    // Past the last key the index steps back to keep a pair: t = 35 uses 20 and 30 as well.
    if (i + 1 >= tables.size()) i = tables.size() >= 2 ? tables.size() - 2 : 0;
    const PressureTable& a = tables[i];
    const std::optional<float> pa = ConvertByCalibration(a.Points, c);
    if (!pa) return std::nullopt;
    if (a.Key == t || i + 1 >= tables.size()) return pa;
    const PressureTable& b = tables[i + 1];
    // Taken when t equals the last key, since the index was stepped back from it.
    if (b.Key == t) return ConvertByCalibration(b.Points, c);
    const std::optional<float> pb = ConvertByCalibration(b.Points, c);
    if (!pb) return std::nullopt;
    // Equal keys would make the divisor below 0.
    if (b.Key == a.Key) return pa;
    // With 4 at key 10 and 6 at key 20, t = 15 gives 4 + 2 / 10 * 5 = 5. Outside the pair the same
    // line extrapolates.
    return float(double(*pa) + (double(*pb) - *pa) / (double(b.Key) - a.Key) * (double(t) - a.Key));
}

}  // namespace

VeronDump ParseVeronDump(std::span<const uint8_t> dump, const VeronCalibration& calibration,
                         const DumpOptions& options, const DumpProgress& progress) {
    VeronDump out;
    const size_t length = dump.size();
    DumpProgressMeter meter(progress, length);
    if (dump.data() && length >= kVeronItemBytes) {
        out.deviceNumber = uint16_t(BigEndian(dump.data() + kVeronMarkerBytes, 2));
        VeronRun* run = nullptr;
        uint32_t k = 0;
        // p never passes length, so the unsigned subtraction cannot wrap.
        for (size_t p = 0; length - p >= kVeronItemBytes; p += kVeronItemBytes) {
            meter.At(p);
            const uint8_t* at = dump.data() + p;
            // The first item counts as a header whatever it holds, so run is set before any sample
            // is stored.
            if (p == 0 || IsVeronHeader(at)) {
                if (p == 0 || options.divide) {
                    // Adding a run may move the others in memory, so the pointer is taken anew
                    // each time. Two headers in a row leave an empty run.
                    run = &out.runs.emplace_back();
                    k = 0;
                }
                continue;
            }
            VeronSample s;
            s.x = float(k) / 120.0f;
            for (int c = 0; c < kVeronCoilChannels; ++c)
                s.coil[size_t(c)] = float(Signed24(at + 1 + 3 * c));
            s.current = BigEndianFloat(at + 82);
            s.voltage = BigEndianFloat(at + 86);
            s.gamma = BigEndian(at + 98, 4);
            s.reference = BigEndian(at + 102, 4);
            s.measuring = BigEndian(at + 106, 4);
            s.pressureCode = BigEndian(at + 110, 4);
            s.temperatureCode = uint16_t(BigEndian(at + 114, 2));
            s.pressureTemperatureCode = uint16_t(BigEndian(at + 116, 2));
            s.ratio = s.measuring ? float(s.reference) / float(s.measuring) : 0.0f;
            const VeronCalibration& c = calibration;
            s.pressureTemperature = Through(c.hasPressureTemperature, c.pressureTemperature,
                                            float(s.pressureTemperatureCode));
            s.temperature = Through(c.hasTemperature, c.temperature, float(s.temperatureCode));
            // The curves are chosen by the raw temperature code, not by the converted degrees.
            s.pressure =
                VeronPressure(c.pressure, float(s.pressureCode), float(s.pressureTemperatureCode));
            if (s.pressure && *s.pressure < 0 && !options.keepNegativePressure) s.pressure = 0.0f;
            s.gammaDose = Through(c.hasGamma, c.gamma, float(s.gamma));
            s.dielectric = Through(c.hasDielectric, c.dielectric, s.ratio);
            run->samples.push_back(s);
            ++k;
        }
    }
    if (progress) progress(length, length);
    return out;
}
