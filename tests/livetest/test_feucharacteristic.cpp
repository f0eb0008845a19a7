// The counting characteristic: the sweep parameters, the table text and the LAS file.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/support.h"
#include "grafon/cp1251.h"
#include "livetest/feucharacteristic.h"

namespace {

TEST(FeuSweepParams, CheckedOnTheIntegersTheSweepUses) {
    struct Case {
        const char *u1, *u2, *du, *n;
        std::optional<FeuSweepParams> want;
    };
    const Case cases[] = {
        {"1000", "1900", "100", "3", FeuSweepParams{1000, 1900, 100, 3}},
        {"1000,7", " 1899.9 ", "1", "1", FeuSweepParams{1000, 1899, 1, 1}},
        {"1000", "1950", "100", "3", std::nullopt},   // above the highest voltage
        {"1900", "1900", "100", "3", std::nullopt},   // no range
        {"1500", "1200", "100", "3", std::nullopt},   // reversed
        {"1000", "1900", "0", "3", std::nullopt},     //
        {"1000", "1900", "101", "3", std::nullopt},   // step too large
        {"1000", "1900", "0.5", "3", std::nullopt},   // a step of 0 volts
        {"1000", "1900", "100", "0", std::nullopt},   // no readings
        {"1000", "1900", "100", "-2", std::nullopt},  //
        {"тысяча", "1900", "100", "3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFeuSweep(QString::fromUtf8(c.u1), c.u2, c.du, c.n), c.want)
            << c.u1 << " " << c.u2 << " " << c.du << " " << c.n;
}

TEST(FeuTable, OneLinePerPoint) {
    EXPECT_EQ(FormatFeuTable({{0, 0}}), "Uфэу=0(В) Счёт=0(имп/сек)\r\n");
    EXPECT_EQ(FormatFeuTable({{1000, 612}, {1100, 1533.4f}}),
              "Uфэу=1000(В) Счёт=612(имп/сек)\r\nUфэу=1100(В) Счёт=1533(имп/сек)\r\n");
}

// The characteristic is a LAS 2.0 log indexed by the voltage: a tolerant
// log reader takes its curves with their units, the sweep's range and step,
// and one row per point (a characteristic not evenly spaced has step 0); a
// strict one takes it too (the index named as LAS 2.0 allows).
TEST(FeuLas, ALogReaderTakesTheCharacteristic) {
    struct Case {
        FeuPoints points;
        const char *strt, *stop, *step, *first, *last, *rows;
    };
    const Case cases[] = {
        {{{1000, 612}, {1100, 700}, {1200, 701}},
         "V 1000.0",
         "V 1200.0",
         "V 100.0",
         "1000 612",
         "1200 701",
         "3"},
        {{{1000, 612}, {1100, 700}, {1150, 701}},
         "V 1000.0",
         "V 1150.0",
         "V 0.0",
         "1000 612",
         "1150 701",
         "3"},
        {{{0, 0}}, "V 0.0", "V 0.0", "V 0.0", "0 0", "0 0", "1"},  // before any sweep
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        ASSERT_TRUE(WriteFeuLas(dir / "a.las", c.points));
        std::map<std::string, std::string> facts = testsupport::ReadLasFacts(dir / "a.las");
        EXPECT_EQ(facts["VERS"], "2.0");
        EXPECT_EQ(facts["STRICT"], "OK");
        EXPECT_EQ(facts["CURVES"], "INDEX.V|Nfeu.CPS");
        EXPECT_EQ(facts["STRT"], c.strt);
        EXPECT_EQ(facts["STOP"], c.stop);
        EXPECT_EQ(facts["STEP"], c.step);
        EXPECT_EQ(facts["ROWS"], c.rows);
        EXPECT_EQ(facts["BADROWS"], "0");
        EXPECT_EQ(facts["FIRST"], c.first);
        EXPECT_EQ(facts["LAST"], c.last);
    }
    // Written in Windows-1251 (the header's texts), as one file.
    std::ifstream in(dir / "a.las", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), grafon::ToCp1251(FeuLasText({{0, 0}})));
    // The voltage keeps its name in the index's description.
    EXPECT_NE(bytes.str().find("  INDEX.V                 :   Ufeu"), std::string::npos);
}

}  // namespace
