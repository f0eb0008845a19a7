// The counting characteristic: the sweep parameters, the table text and the LAS file.

#include <gtest/gtest.h>

#include <fstream>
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

TEST(FeuLas, HeaderWithThePointCountAndOneRowPerPoint) {
    const std::string text = FeuLasText({{1000, 612}, {1100, 700}, {1200, 701}});
    EXPECT_NE(text.find("  STOP.SEC                  3.00 "), std::string::npos) << text;
    EXPECT_NE(text.find("  TIME.SEC\r\n   Ufeu\r\n   Nfeu\r\n~A\r\n"), std::string::npos) << text;
    const std::string rows = "~A\r\n1 1000 612\r\n2 1100 700\r\n3 1200 701\r\n";
    EXPECT_EQ(text.substr(text.size() - rows.size()), rows);

    // Written in Windows-1251 (the header's texts), as one file.
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteFeuLas(dir / "a.las", {{0, 0}}));
    std::ifstream in(dir / "a.las", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), grafon::ToCp1251(FeuLasText({{0, 0}})));
    EXPECT_NE(bytes.str().find("~A\r\n1 0 0\r\n"), std::string::npos);
}

}  // namespace
