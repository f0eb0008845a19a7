// The ВЕРОН calibration image and dump walk: tables, pressure keys, runs,
// record bounds and conversion through the tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/calibrationimage.h"
#include "base/pressurecurves.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/dielectricdump.h"
#include "records/verondump.h"
#include "veron_fixture.h"

using namespace verontest;

namespace {

using Pairs = std::vector<std::pair<float, float>>;

Pairs PairsOf(const CalibrationPoints& points) {
    Pairs out;
    for (const CalibrationPoint& p : points) out.emplace_back(p.Code, p.Value);
    return out;
}

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

VeronCalibration Parse(const std::vector<uint8_t>& image) {
    return ParseCalibrationImage(image.data(), image.size());
}

}  // namespace

TEST(CalibrationImage, TablesOfEveryTagEndsAndStrayBytes) {
    Image i;
    i.Tag('a').Point16(25.0f, 300).Point16(5.0f, 100).Tag('e');
    // Ended: this point is not the table's, and stray bytes are skipped.
    i.Point16(99.0f, 999).Tag('x').Tag('\0');
    i.Tag('G').Point16(7.5f, 50).Point16(15.0f, 100);
    i.Tag('d').PointRatio(10.0f, 1.0f).PointRatio(20.0f, 2.0f).Tag('E');
    // A point whose bytes hold tag letters is read whole, not as tags.
    const float letters = FromBits(0x54455445);  // "TETE"
    i.Tag('t').Point16(letters, 0x4546).Tag('E');
    const VeronCalibration c = Parse(i.Bytes());
    EXPECT_TRUE(c.hasTemperature && c.hasGamma && c.hasDielectric && c.hasPressureTemperature);
    EXPECT_EQ(PairsOf(c.temperature), (Pairs{{100, 5.0f}, {300, 25.0f}}));
    EXPECT_EQ(PairsOf(c.gamma), (Pairs{{50, 7.5f}, {100, 15.0f}}));
    EXPECT_EQ(PairsOf(c.dielectric), (Pairs{{1.0f, 10.0f}, {2.0f, 20.0f}}));
    EXPECT_EQ(PairsOf(c.pressureTemperature), (Pairs{{0x4546, letters}}));
    EXPECT_TRUE(c.pressure.empty());

    // The first 8 bytes are not tables.
    std::vector<uint8_t> early = Image().Tag('A').Point16(1, 1).Bytes();
    early.erase(early.begin(), early.begin() + 4);
    EXPECT_FALSE(Parse(early).hasTemperature);
}

TEST(CalibrationImage, PressureCurvesTakeTheTemperaturesInWrittenOrder) {
    // 'T' points written out of order: the n-th curve still belongs to the
    // n-th point written, whatever order the table is sorted in.
    const VeronCalibration c = Parse(PressureImage({300, 100, 200}).Bytes());
    EXPECT_EQ(PairsOf(c.pressureTemperature), (Pairs{{100, 10}, {200, 20}, {300, 30}}));
    ASSERT_EQ(c.pressure.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        const float key = float(100 * (n + 1));
        EXPECT_EQ(c.pressure[n].Key, key);
        EXPECT_EQ(PairsOf(c.pressure[n].Points), (Pairs{{0, 0}, {1000, key / 100}}));
    }
}

TEST(CalibrationImage, CurvesWithoutATemperatureAndCutPointsAreDropped) {
    // The n-th curve belongs to the n-th temperature, counting the curves
    // that found none.
    Image i;
    i.Tag('F').Point24(1, 1).Point24(2, 2).Tag('E');  // before any 'T': dropped
    i.Tag('T').Point16(20, 100).Point16(30, 200).Tag('E');
    i.Tag('F').Point24(0, 0).Point24(1, 1000).Tag('E');  // the second: key 200
    i.Tag('F').Point24(5, 5).Point24(6, 6).Tag('E');     // the third: no third point
    const VeronCalibration c = Parse(i.Bytes());
    ASSERT_EQ(c.pressure.size(), 1u);
    EXPECT_EQ(c.pressure[0].Key, 200);
    EXPECT_EQ(PairsOf(c.pressure[0].Points), (Pairs{{0, 0}, {1000, 1}}));

    // A point cut by the end of the data is not read; an exact copy of the
    // cut length catches any read past it.
    Image cut;
    cut.Tag('A').Point16(1, 10).Point16(2, 20);
    const std::vector<uint8_t> whole = cut.Bytes(0);
    for (size_t drop = 1; drop <= 7; ++drop) {
        std::vector<uint8_t> part(whole.begin(), whole.end() - long(drop));
        EXPECT_EQ(PairsOf(Parse(part).temperature), (Pairs{{10, 1}})) << drop;
    }
}

// Building the tables again under the same prefix replaces every one of
// them, the ordering series of the pressure curves (class DATA) included,
// whose addresses would otherwise dangle; objects of other classes stay.
TEST(CalibrationImage, TablesBuiltAgainReplaceTheOldOnesAndTheirOrdering) {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    const std::string prefix = "rebuilt_kolibr_(1)";
    auto under = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        for (OBJ* o = GetHeadObj()->FirstChild(); o; o = o->NextSibling())
            if (o->NameStr().find(prefix) != std::string::npos)
                out.emplace_back(o->TypeObj(), o->NameStr());
        std::sort(out.begin(), out.end());
        return out;
    };
    OBJ* note = new_OBJ(prefix + "&note", nullptr);
    const VeronCalibration c = Parse(PressureImage({100, 200}).Bytes());
    BuildCalibrationTables(prefix, c);
    const auto first = under();
    BuildCalibrationTables(prefix, c);
    EXPECT_EQ(under(), first);
    EXPECT_EQ(
        std::count(first.begin(), first.end(),
                   std::make_pair(std::string(DATA::kClassName), PressureCurveSetName(prefix))),
        1);
    DATA* set = FindPressureCurveSet(prefix);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->NumbElements(), 3u);
    for (unsigned long i = 1; i < set->NumbElements(); ++i)
        EXPECT_EQ(FindNamed(PressureCurveName(prefix, set->GetIndex(i, 1))),
                  static_cast<OBJ*>(PressureCurveAt(*set, i)));
    EXPECT_EQ(FindNamed(prefix + "&note"), note);
    BuildCalibrationTables(prefix, VeronCalibration{});
    EXPECT_EQ(under(),
              (std::vector<std::pair<std::string, std::string>>{{"OBJ", prefix + "&note"}}));
    delete_OBJ(note);
}

TEST(VeronDumpWalk, RunsRecordBoundsAndTimeAxis) {
    std::vector<uint8_t> d;
    AppendHeader(d, 321);
    for (int n = 0; n < 3; ++n) AppendRecord(d, Numbered(n));
    AppendHeader(d, 999);  // a later header's number is not used
    for (int n = 3; n < 5; ++n) AppendRecord(d, Numbered(n));  // the last ends at the end
    struct Case {
        size_t length;
        bool divide;
        std::vector<size_t> runs;
    };
    const Case cases[] = {
        {d.size(), true, {3, 2}},  {d.size() - 1, true, {3, 1}},  // cut inside the last record
        {4 * 128 + 60, true, {3}},                                // cut inside the second header
        {4 * 128, true, {3}},                                     // the second header only begins
        {128, true, {0}},                                         // the header alone
        {127, true, {}},                                          // not even the header
        {d.size(), false, {5}},                                   // one run, the axis running on
    };
    const VeronCalibration none;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.divide ? " divided" : " whole"));
        std::vector<uint8_t> part(d.begin(), d.begin() + long(c.length));
        DumpOptions o;
        o.divide = c.divide;
        const VeronDump v = ParseVeronDump(part, none, o);
        ASSERT_EQ(v.runs.size(), c.runs.size());
        if (!c.runs.empty()) {
            EXPECT_EQ(v.deviceNumber, 321);
        }
        int n = 0;
        for (size_t r = 0; r < c.runs.size(); ++r) {
            ASSERT_EQ(v.runs[r].samples.size(), c.runs[r]);
            for (size_t k = 0; k < c.runs[r]; ++k, ++n) {
                const VeronSample& s = v.runs[r].samples[k];
                EXPECT_FLOAT_EQ(s.x, float(c.divide ? k : size_t(n)) / 120);
                EXPECT_EQ(s.pressureTemperatureCode, 150 + n);
                EXPECT_EQ(s.coil[26], float(1000 * n + 13));
            }
        }
    }
}

TEST(VeronDumpWalk, FieldsAndConversionsThroughTheTables) {
    Image i = PressureImage({100, 200, 300});
    i.Tag('A').Point16(0, 0).Point16(100, 1000).Tag('E');
    i.Tag('D').PointRatio(10, 1).PointRatio(20, 2).PointRatio(40, 3).Tag('E');
    const VeronCalibration c = Parse(i.Bytes());

    Record r = Numbered(0);
    r.coil[0] = -2;        // FF FF FE
    r.coil[1] = 0x7FFFFF;  // the largest positive value
    r.coil[2] = -0x800000;
    r.current = 1.25f, r.voltage = -3.5f;
    r.gamma = 77, r.reference = 5, r.measuring = 2;
    r.pressureCode = 500, r.temperatureCode = 250;
    std::vector<uint8_t> d;
    AppendHeader(d, 1);
    struct Case {
        uint16_t tp;
        float pressure;  // MPa at code 500: (key / 100) * 0.5, the key interpolated
    };
    const Case cases[] = {
        {150, 0.75f},  // midway between the curves of 100 and 200
        {200, 1.0f},   // exactly the second curve
        {350, 1.75f},  // beyond the last: along the last two
        {50, 0.25f},   // below the first: along the first two
        {300, 1.5f},   // exactly the last curve
    };
    for (const Case& k : cases) {
        r.pressureTemperatureCode = k.tp;
        AppendRecord(d, r);
    }
    r.measuring = 0;
    AppendRecord(d, r);
    const VeronDump v = ParseVeronDump(d, c, {});
    ASSERT_EQ(v.runs.size(), 1u);
    const auto& s = v.runs[0].samples;
    ASSERT_EQ(s.size(), std::size(cases) + 1);
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].tp);
        ASSERT_TRUE(s[n].pressure.has_value());
        EXPECT_NEAR(*s[n].pressure, cases[n].pressure, 1e-5f);
        ASSERT_TRUE(s[n].pressureTemperature.has_value());
        EXPECT_NEAR(*s[n].pressureTemperature, float(cases[n].tp) / 10, 1e-4f);
    }
    EXPECT_EQ(s[0].coil[0], -2.0f);
    EXPECT_EQ(s[0].coil[1], 8388607.0f);
    EXPECT_EQ(s[0].coil[2], -8388608.0f);
    EXPECT_EQ(s[0].current, 1.25f);
    EXPECT_EQ(s[0].voltage, -3.5f);
    EXPECT_EQ(s[0].gamma, 77u);
    EXPECT_EQ(s[0].pressureCode, 500u);
    EXPECT_FLOAT_EQ(*s[0].temperature, 25.0f);
    EXPECT_FALSE(s[0].gammaDose.has_value());  // no 'G' table
    EXPECT_FLOAT_EQ(s[0].ratio, 2.5f);
    EXPECT_FLOAT_EQ(*s[0].dielectric, 30.0f);
    // No measuring count: ratio 0, read through the table (extrapolated).
    EXPECT_EQ(s.back().ratio, 0.0f);
    EXPECT_FLOAT_EQ(*s.back().dielectric, 0.0f);
}

TEST(VeronDumpWalk, NegativePressureIsFlooredUnlessKept) {
    Image i;
    i.Tag('T').Point16(0, 100).Tag('E');
    i.Tag('F').Point24(-1, 0).Point24(1, 1000).Tag('E');  // a single curve converts alone
    const VeronCalibration c = Parse(i.Bytes());
    std::vector<uint8_t> d;
    AppendHeader(d, 1);
    Record r;
    r.pressureCode = 250, r.pressureTemperatureCode = 120;
    AppendRecord(d, r);
    for (bool keep : {false, true}) {
        DumpOptions o;
        o.keepNegativePressure = keep;
        const VeronDump v = ParseVeronDump(d, c, o);
        ASSERT_TRUE(v.runs.at(0).samples.at(0).pressure.has_value());
        EXPECT_FLOAT_EQ(*v.runs[0].samples[0].pressure, keep ? -0.5f : 0.0f);
    }
}

TEST(DumpWalkProgress, EveryWalkReportsRisingPercentagesEndingAtTheWhole) {
    std::vector<uint8_t> veron;
    AppendHeader(veron, 1);
    for (int n = 0; n < 500; ++n) AppendRecord(veron, Numbered(n));
    const std::vector<uint8_t> flat(64000, 0x22);
    using Walk = std::function<void(const DumpProgress&)>;
    const std::pair<const char*, Walk> walks[] = {
        {"ВЕРОН",
         [&](const DumpProgress& p) { ParseVeronDump(veron, {}, {}, p); }},
        {"КЕБ7",
         [&](const DumpProgress& p) {
             ParseDump(DumpFamily::Keb7, flat, {}, p);
         }},
        {"dielectric",
         [&](const DumpProgress& p) {
             ParseDielectricDump(flat, std::nullopt, p);
         }},
    };
    for (const auto& [name, walk] : walks) {
        SCOPED_TRACE(name);
        std::vector<std::pair<size_t, size_t>> calls;
        walk([&](size_t done, size_t total) { calls.emplace_back(done, total); });
        ASSERT_GE(calls.size(), 50u);
        EXPECT_LE(calls.size(), 102u);  // once a percent, and the end
        auto percent = [&](size_t k) { return calls[k].first * 100 / calls[k].second; };
        for (size_t k = 1; k < calls.size(); ++k) EXPECT_GT(percent(k), percent(k - 1));
        EXPECT_EQ(calls.back().first, calls.back().second);
    }
}
