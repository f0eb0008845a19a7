// The lines of a ".klb" paragraph as files made elsewhere hold them: decimal
// commas, blank lines, lines that do not read as "value code"; and which
// paragraph a live-test load takes of a sensor the file holds more than once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "base/klbfile.h"
#include "base/klbread.h"
#include "common/calibration_points.h"
#include "common/support.h"
#include "grafon/cp1251.h"

namespace fs = std::filesystem;

namespace {

using Points = testsupport::CalibrationPairs;
using testsupport::MakeCalibrationSeries;
using testsupport::PairsOf;
using testsupport::PairsOfSeries;

}  // namespace

TEST(KlbLines, EachLineReadOrNamed) {
    const struct {
        const char* what;
        const char* body;
        Points points;
        std::vector<std::string> skipped;
    } cases[] = {
        {"a point", "0.000 1000\r\n", {{1000, 0}}, {}},
        {"decimal commas", "0,1 1203\r\n12,5 2000,5\r\n", {{1203, 0.1f}, {2000.5f, 12.5f}}, {}},
        {"blank lines pass in silence", "\r\n   \r\n\t\r\n1 2\r\n\r\n", {{2, 1}}, {}},
        {"words", "0.000 1000\r\nабв где\r\n", {{1000, 0}}, {"абв где"}},
        {"one number", "5\r\n", {}, {"5"}},
        {"not finite", "nan 5\r\n1 inf\r\n", {}, {"nan 5", "1 inf"}},
        {"a line without its CR LF", "1 2\r\n3 4", {{2, 1}, {4, 3}}, {}},
        {"trailing blanks are not part of what is named", "x y  \r\n", {}, {"x y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KlbBodyLines lines = ReadKlbBody(c.body);
        EXPECT_EQ(PairsOf(lines.points), c.points);
        EXPECT_EQ(lines.skipped, c.skipped);
    }
}

// The file the calibration table of the viewers writes keeps the pressures
// as the user typed them, with a decimal comma: every point reads.
TEST(KlbLines, TheCalibrationTableFileReadsWhole) {
    DeleteCalibrationSeries();
    size_t count = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(fs::path(ORVIK_FIXTURES) / "calibration_table.klb", count));
    EXPECT_EQ(PairsOfSeries("Давление1480ед&KOLIBR"), (Points{{1203, 0.1f}, {5217, 40}}));
    EXPECT_EQ(PairsOfSeries("Давление1920ед&KOLIBR"), (Points{{1188, 0.1f}}));
    DeleteCalibrationSeries();
}

// Of a sensor in several chapters, the last paragraph from which a point
// reads is taken and its chapter told; a sensor of which no line reads is
// not taken at all.
TEST(KlbLines, TheLastReadableParagraphOfASensorIsTaken) {
    testsupport::TempDir dir;
    const fs::path file = dir / "two.klb";
    testsupport::WriteFileBytes(file, grafon::ToCp1251("################старый################\r\n"
                                                       "[ГК]\r\n1.000 100\r\n"
                                                       "[Вертушка]\r\n2.000 20\r\n"
                                                       "################новый################\r\n"
                                                       "[ГК]\r\n2.000 100\r\n"
                                                       "[Вертушка]\r\nошибка\r\n"
                                                       "[Температура]\r\n\r\nнет\r\n"));
    const std::optional<KlbFileCalibrations> read = ReadKlbCalibrations(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->taken.size(), 2u);
    EXPECT_EQ(read->taken[0].sensor, "ГК");
    EXPECT_EQ(read->taken[0].chapter, "новый");
    EXPECT_TRUE(read->taken[0].severalChapters);
    EXPECT_EQ(PairsOf(read->taken[0].points), (Points{{100, 2}}));
    EXPECT_EQ(read->taken[1].sensor, "Вертушка");
    EXPECT_EQ(read->taken[1].chapter, "старый");
    EXPECT_EQ(PairsOf(read->taken[1].points), (Points{{20, 2}}));
    EXPECT_EQ(read->unread, std::vector<std::string>{"Температура"});
    ASSERT_EQ(read->skipped.size(), 2u);
    EXPECT_EQ(read->skipped[0].sensor, "Вертушка");
    EXPECT_EQ(read->skipped[0].line, "ошибка");
    EXPECT_EQ(read->skipped[1].line, "нет");
    EXPECT_FALSE(ReadKlbCalibrations(dir / "none.klb"));
    EXPECT_FALSE(fs::exists(dir / "none.klb"));
}
