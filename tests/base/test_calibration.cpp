/*
 * Checks how calibration series are kept in memory, used for conversion and exchanged with .klb
 * files. A series pairs instrument codes with values, and its name carries the sensor's name
 * before "&KOLIBR". Pressure takes two steps: tables of different keys each convert the code, then
 * the result is interpolated between them by key through PressureTableList. The series, that list,
 * the raw-key flag and the command-line options are global, so the fixture clears them before a
 * test and the file tests delete the series between a save and a load. Expected file contents are
 * compared byte for byte in Windows-1251, while names in memory are written as in this source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "base/comparefloatkeys.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/klbread.h"
#include "base/pressurecurves.h"
#include "common/calibration_points.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Windows-1251 bytes of the names used in files below.
const std::string kTemperatura = "\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0";  // Температура
const std::string kDavlenie = "\xC4\xE0\xE2\xEB\xE5\xED\xE8\xE5";  // Давление
const std::string kEd = "\xE5\xE4";                                // ед
// Kept out of the literals that continue with digits: in one literal with "2026" those digits
// would be taken as part of the last hex escape. The other names are joined to their keys with +
// for the same reason.
const std::string kDek = "\xC4\xE5\xEA";                           // Дек
// A chapter's heading line is these sixteen characters, the stamp, and the same sixteen again, so
// "first" gives a line of 37 characters before the line break.
const std::string kHashes(16, '#');

using Points = testsupport::CalibrationPairs;
using testsupport::MakeCalibrationSeries;
using testsupport::PairsOf;
using testsupport::PairsOfSeries;

// Counts objects rather than names, so two series of one name count as two, which a lookup by name
// cannot show. The suffix is matched anywhere in the name, so "&KOLIBR_DEV_READ" counts as well,
// while the "&PKOLIBRNEXT&" of the pressure curves does not.
size_t CountCalibrationSeries() {
    size_t n = 0;
    OBJ* root = GetHeadObj();
    // The object declared in the condition ends the walk at the first index that yields none;
    // without a root the loop does not run and the count is 0.
    for (long i = 0; OBJ* o = root ? root->SearchObj(i) : nullptr; ++i)
        if (o->NameStr().find("&KOLIBR") != std::string::npos &&
            std::string(o->TypeObj()).find("DATAFLOAT") != std::string::npos)
            ++n;
    return n;
}

// Holds the common start for tests that touch the global calibration state: no series, no pressure
// tables, no options, flag down. A test that needs another start sets it itself.
class Calibration : public ::testing::Test {
  protected:
    // Clears before as well as after, because a series left by an earlier test would be found by
    // name or written into a saved file.
    void SetUp() override {
        DeleteCalibrationSeries();
        CommandLineOptions.clear();
        PressureTableList.clear();
        KlbRawTemperatureFlag = 0;
    }
    void TearDown() override {
        DeleteCalibrationSeries();
        PressureTableList.clear();
    }
    TempDir dir;
    testsupport::Restore<std::string> options_{CommandLineOptions};
};

TEST_F(Calibration, ConvertsThroughOneSeries) {
    // Pairs are code, then value. These two points make a line of 0.02 per code, so code 1250
    // gives 20 + 250 * 0.02 = 25 and code 3000 gives 60.
    MakeCalibrationSeries("Температура&KOLIBR", {{1000, 20.0f}, {2000, 40.0f}});
    // Both end codes occur twice and the points are out of order. Once ordered by code, the last
    // two points are both at 2000, and a line through them alone would have no slope.
    MakeCalibrationSeries("Стык&KOLIBR",
                          {{1000, 20.0f}, {2000, 40.0f}, {2000, 40.0f}, {1000, 20.0f}});
    // One point defines no line, so nothing is returned even for the very code of that point.
    MakeCalibrationSeries("Одна&KOLIBR", {{1000, 20.0f}});
    struct Case {
        const char* series;
        float code;
        std::optional<float> value;
    } cases[] = {
        {"Температура&KOLIBR", 3000, 60.0f},  // above the last code: the last two points
        {"Температура&KOLIBR", 500, 10.0f},   // below the first code: the first two points
        {"Температура&KOLIBR", 1000, 20.0f},  // exactly a point
        {"Температура&KOLIBR", 2000, 40.0f},
        {"Температура&KOLIBR", 1250, 25.0f},
        // Repeated end codes: the line runs through the outermost distinct
        // codes instead of dividing by zero.
        {"Стык&KOLIBR", 3000, 60.0f},
        {"Стык&KOLIBR", 0, 0.0f},
        {"Одна&KOLIBR", 1000, std::nullopt},
        {"Нет&KOLIBR", 1000, std::nullopt},
        {"Температура&KOLIBR", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.series) + " at " + std::to_string(c.code));
        const std::optional<float> got = ConvertByCalibration(c.series, c.code);
        // Stops the test on a mismatch, so the expected value is dereferenced below only when it
        // is present.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.value);
        }
    }
}

// Differences below one must keep their sign: 20.9 against 20.1 differs by 0.8, which would become
// 0, and so "equal", if cut to an integer. NaN ranks above 1e30 and equal to itself, which keeps
// the order consistent for a sort.
TEST_F(Calibration, FloatKeysCompareExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b;
        int sign;
    } cases[] = {
        {20.9f, 20.1f, 1}, {20.1f, 20.9f, -1}, {25.0f, 20.0f, 1}, {-0.5f, 0.4f, -1},
        {20.0f, 20.0f, 0}, {nan, 1e30f, 1},    {1e30f, nan, -1},  {nan, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        const int r = CompareFloatKeys(&c.a, &c.b);
        // Only the sign of the comparison result is fixed, so it is reduced to -1, 0 or 1 before
        // the check.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }

    // Tables a fraction of a degree apart sort by key; equal keys keep the
    // order they were read in.
    PressureTableList = {{20.9f, "a"}, {20.1f, "b"}, {20.5f, "c"}, {20.1f, "d"}, {-3.0f, "e"}};
    // Sorts the first four of the five entries. "e" has the lowest key, -3, yet stays last because
    // it lies past the count.
    SortPressureTables(4);
    std::vector<std::string> order;
    for (const auto& e : PressureTableList) order.push_back(e.Name);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "c", "a", "e"}));
}

// The key is the number right after "Давление": leading spaces and a sign are accepted and text
// after the number, such as "ед", is passed over. A name without digits there, or with an infinite
// number, has no key.
TEST_F(Calibration, PressureTableKeysFromNames) {
    struct Case {
        const char* name;
        std::optional<float> key;
    } cases[] = {
        {"Давление20.00&KOLIBR", 20.0f},   {"Давление   12345ед&KOLIBR", 12345.0f},
        {"Давление-5.50&KOLIBR", -5.5f},   {"Давление+7&KOLIBR", 7.0f},
        {"Давление&KOLIBR", std::nullopt}, {"Давление+&KOLIBR", std::nullopt},
        {"Давление-inf", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PressureTableKey(c.name), c.key);
    }
}

TEST_F(Calibration, PressureBetweenAndBeyondTables) {
    // At code 1000 the table of 20 °C gives 10, that of 40 °C gives 12.
    MakeCalibrationSeries("Давление20.00&KOLIBR", {{0, 0.0f}, {1000, 10.0f}});
    // Two units more over 20 degrees make 0.1 per degree at code 1000. Key 50 thus gives 12 + 1 =
    // 13, key 10 gives 9, and key -100 gives 10 - 12 = -2, which is raised to 0 unless the options
    // hold "/all".
    MakeCalibrationSeries("Давление40.00&KOLIBR", {{0, 0.0f}, {1000, 12.0f}});
    // Gives 30 at code 1000, so a conversion that took this table instead of the first one of key
    // 20 would show at once.
    MakeCalibrationSeries("Давление20.00 ещё&KOLIBR", {{0, 0.0f}, {1000, 30.0f}});
    // Has a single point and therefore cannot convert, although its key is valid.
    MakeCalibrationSeries("Давление50.00&KOLIBR", {{0, 0.0f}});
    // The list refers to series by name only, so an entry can outlive its series; the cases
    // further down rely on that.
    PressureTableList = {{20, "Давление20.00&KOLIBR"}, {40, "Давление40.00&KOLIBR"}};

    struct Case {
        float key;
        const char* options;
        std::optional<float> pressure;
    } cases[] = {
        {30, "", 11.0f},       {50, "", 13.0f},
        {10, "", 9.0f},        {20, "", 10.0f},
        {40, "", 12.0f},       {-100, "", 0.0f},  // -2 below the floor
        {-100, "/all", -2.0f}, {std::numeric_limits<float>::quiet_NaN(), "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.options);
        CommandLineOptions = c.options;
        const std::optional<float> got = ConvertPressure2D(1000.0f, c.key, 2);
        ASSERT_EQ(got.has_value(), c.pressure.has_value());
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.pressure);
        }
    }
    CommandLineOptions.clear();

    // One table converts through itself; a count past the list is clamped.
    EXPECT_EQ(ConvertPressure2D(1000.0f, 35.0f, 1), 10.0f);
    EXPECT_EQ(ConvertPressure2D(1000.0f, 30.0f, 9), 11.0f);
    // With a count of zero there is no table to convert through, even though the list itself is
    // filled.
    EXPECT_EQ(ConvertPressure2D(1000.0f, 30.0f, 0), std::nullopt);

    // Two tables of one key: the first one read, never a division by zero.
    PressureTableList = {{20, "Давление20.00&KOLIBR"}, {20, "Давление20.00 ещё&KOLIBR"}};
    // Keys below, at and above the shared key take the same path; 10 is the first table's value,
    // where the second would give 30.
    for (float key : {10.0f, 20.0f, 30.0f}) EXPECT_EQ(ConvertPressure2D(1000.0f, key, 2), 10.0f);

    // A table that is gone, or too short to convert: no pressure.
    PressureTableList = {{20, "Давление20.00&KOLIBR"}, {40, "Нет&KOLIBR"}};
    EXPECT_EQ(ConvertPressure2D(1000.0f, 30.0f, 2), std::nullopt);
    PressureTableList = {{20, "Давление20.00&KOLIBR"}, {50, "Давление50.00&KOLIBR"}};
    // The table of key 20 could convert alone, but key 30 lies between the two and needs both.
    EXPECT_EQ(ConvertPressure2D(1000.0f, 30.0f, 2), std::nullopt);
}

// Fixes the file format: a heading line, then a paragraph per series with "&KOLIBR" dropped from
// its name. A point is written value first with three decimals, then the code, the reverse of the
// pairs here, and in order of code although the points were given from 2000 down.
TEST_F(Calibration, SavedFileBytes) {
    MakeCalibrationSeries("Температура&KOLIBR", {{2000, 40.5f}, {1000, 20.0f}});
    MakeCalibrationSeries("Давление20.00&KOLIBR", {{100, 1.25f}});
    const fs::path file = dir / "gauge.klb";
    ASSERT_TRUE(SaveCalibrationsToKlb(dir / "gauge", "14Дек2026 8_6_53"));
    // The month in the stamp is expected in Windows-1251 too, so the conversion covers the heading
    // as well as the paragraph names.
    const std::string expected = kHashes + "14" + kDek + "2026 8_6_53" + kHashes + "\r\n" + "[" +
                                 kTemperatura + "]\r\n" + "20.000 1000\r\n" + "40.500 2000\r\n" +
                                 "[" + kDavlenie + "20.00]\r\n" + "1.250 100\r\n";
    EXPECT_EQ(ReadFileBytes(file), expected);
}

TEST_F(Calibration, SaveKeepsOneChapterPerSave) {
    const fs::path file = dir / "gauge.klb";
    MakeCalibrationSeries("Температура&KOLIBR", {{1000, 20.0f}});
    MakeCalibrationSeries("Давление20.00&KOLIBR", {{100, 1.0f}});
    ASSERT_TRUE(SaveCalibrationsToKlb(file, "first"));

    // The pressure series is gone and the temperature series has a new point
    // when the second save runs.
    DeleteCalibrationSeries();
    MakeCalibrationSeries("Температура&KOLIBR", {{3000, 60.0f}});
    ASSERT_TRUE(SaveCalibrationsToKlb(file, "second"));

    // The second save takes over what the first chapter held: point 1000 joins the new point 3000
    // under one heading, and the pressure paragraph survives without a series in memory. Only the
    // stamp of the second save remains.
    const std::string expected = kHashes + "second" + kHashes + "\r\n" + "[" + kTemperatura +
                                 "]\r\n" + "20.000 1000\r\n" + "60.000 3000\r\n" + "[" + kDavlenie +
                                 "20.00]\r\n" + "1.000 100\r\n";
    EXPECT_EQ(ReadFileBytes(file), expected);

    size_t count = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(file, count));
    EXPECT_EQ(PairsOfSeries("Температура&KOLIBR"), (Points{{1000, 20.0f}, {3000, 60.0f}}));
    EXPECT_EQ(PairsOfSeries("Давление20.00&KOLIBR"), (Points{{100, 1.0f}}));
    // The count is of pressure tables, not of series: two series were loaded, one of them a
    // pressure table.
    EXPECT_EQ(count, 1u);
}

TEST_F(Calibration, SaveReplacesOnlyTheFirstChapterAndATrailingExtension) {
    struct Case {
        fs::path given, written;
    } names[] = {
        {"a.klb", "a.klb"},         {"a", "a.klb"},         {"cal.klb.d/a", "cal.klb.d/a.klb"},
        {"a.klb.klb", "a.klb.klb"}, {"a.KLB", "a.KLB.klb"},
    };
    // Only a final lower-case ".klb" counts as the extension. One inside a folder's name is left
    // alone, and "a.KLB" gets a second extension.
    for (const Case& c : names) EXPECT_EQ(KlbSavePath(c.given), c.written) << c.given;

    // A folder whose name holds ".klb": the file goes inside it.
    fs::create_directories(dir / "cal.klb.d");
    const std::string other = kHashes + "other" + kHashes + "\r\n[x]\r\n1.000 2\r\n";
    WriteFileBytes(dir / "cal.klb.d" / "a.klb",
                   kHashes + "old" + kHashes + "\r\n[y]\r\n5.000 6\r\n" + other);
    MakeCalibrationSeries("y&KOLIBR", {{7, 8.0f}});
    ASSERT_TRUE(SaveCalibrationsToKlb(dir / "cal.klb.d" / "a", "new"));
    // The first chapter leaves its place and its content moves to the end under the new stamp,
    // with point 6 from the file and point 7 from memory in one paragraph. The second chapter
    // keeps its bytes.
    EXPECT_EQ(ReadFileBytes(dir / "cal.klb.d" / "a.klb"),
              other + kHashes + "new" + kHashes + "\r\n[y]\r\n5.000 6\r\n8.000 7\r\n");
    // This file would appear if the path were cut at its first ".klb", which belongs to the
    // folder.
    EXPECT_FALSE(fs::exists(dir / "cal.klb"));

    // A path holding '&' is the file's whole name.
    ASSERT_TRUE(SaveCalibrationsToKlb(dir / "a&b", "x"));
    EXPECT_TRUE(fs::exists(dir / "a&b.klb"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    // Neither is a save without a chosen file, nor one over a folder.
    EXPECT_FALSE(SaveCalibrationsToKlb("", "x"));
    fs::create_directories(dir / "folder.klb");
    EXPECT_FALSE(SaveCalibrationsToKlb(dir / "folder.klb", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.klb"));
}

TEST_F(Calibration, LoadBuildsSeriesAndPressureList) {
    const fs::path file = dir / "tool.klb";
    // Two chapters; the raw-code paragraph, a repeated name, junk lines, a
    // line with a non-finite number and a paragraph with no points.
    WriteFileBytes(file, kHashes + "one" + kHashes + "\r\n" +  //
                             "[" + kTemperatura + "]\r\n40.000 2000\r\n20.000 1000\r\n" + "[" +
                             kDavlenie + "40.00]\r\n12.000 1000\r\n0.000 0\r\n" + "[" + kDavlenie +
                             "   12345" + kEd + "]\r\n" + "comment\r\n5.000 7\r\nnan 8\r\n" +  //
                             kHashes + "two" + kHashes + "\r\n" +                              //
                             "[" + kDavlenie + "20.00]\r\n0.000 0\r\n10.000 1000\r\n" + "[" +
                             kTemperatura + "]\r\n1.000 1\r\n" +  //
                             "[" + kDavlenie + "]\r\n3.000 3\r\n[empty]\r\n");
    // These two stand for series from before the load. Both must go, the one whose name continues
    // after "&KOLIBR" included.
    MakeCalibrationSeries("Старая&KOLIBR", {{1, 1.0f}});
    MakeCalibrationSeries("Стол&KOLIBR_DEV_READ", {{1, 1.0f}});

    // Starts at a value the load cannot produce here, so a count left unset would fail the check
    // below.
    size_t count = 99;
    ASSERT_TRUE(LoadCalibrationsFromKlb(file, count));
    EXPECT_EQ(FindNamed("Старая&KOLIBR"), nullptr);
    EXPECT_EQ(FindNamed("Стол&KOLIBR_DEV_READ"), nullptr);
    // One series per paragraph, repeats included; a lookup finds the newest.
    EXPECT_EQ(CountCalibrationSeries(), 7u);
    EXPECT_EQ(PairsOfSeries("Температура&KOLIBR"), (Points{{1, 1.0f}}));
    // Of the three lines in this paragraph only "5.000 7" is a point; the text line and the NaN
    // line are skipped without ending the paragraph.
    EXPECT_EQ(PairsOfSeries("Давление   12345ед&KOLIBR"), (Points{{7, 5.0f}}));
    EXPECT_EQ(PairsOfSeries("Давление&KOLIBR"), (Points{{3, 3.0f}}));
    EXPECT_TRUE(PairsOfSeries("empty&KOLIBR").empty());
    // A paragraph without points still makes a series, which the empty list of points does not
    // prove by itself.
    ASSERT_NE(FindNamed("empty&KOLIBR"), nullptr);

    // The paragraph without a key makes no entry; "ед" sets the raw flag.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(KlbRawTemperatureFlag, 1);
    std::vector<std::pair<float, std::string>> list;
    for (size_t i = 0; i < count; ++i)
        list.emplace_back(PressureTableList[i].Key, PressureTableList[i].Name);
    EXPECT_EQ(list, (std::vector<std::pair<float, std::string>>{
                        {20.0f, "Давление20.00&KOLIBR"},
                        {40.0f, "Давление40.00&KOLIBR"},
                        {12345.0f, "Давление   12345ед&KOLIBR"}}));
    // The list is sorted by key after the load, so key 30 falls between 20 and 40 and gives (10 +
    // 12) / 2 = 11, although the file held the table of 40 first. The third table plays no part.
    EXPECT_EQ(ConvertPressure2D(1000.0f, 30.0f, count), 11.0f);

    // A file without raw-code tables clears the flag again.
    WriteFileBytes(file, kHashes + "c" + kHashes + "\r\n[" + kDavlenie + "20.00]\r\n1.000 1\r\n");
    ASSERT_TRUE(LoadCalibrationsFromKlb(file, count));
    EXPECT_EQ(KlbRawTemperatureFlag, 0);
    EXPECT_EQ(count, 1u);
}

// The store a reading works on goes with the reading, also when the
// paragraph's reader gives up with an exception.
TEST_F(Calibration, ReadingThatThrowsLeavesNoStoreBehind) {
    const fs::path file = dir / "tool.klb";
    WriteFileBytes(file, kHashes + "c" + kHashes + "\r\n[p]\r\n1 2\r\n");
    // The number of objects under the root serves as the measure; a missing root counts as zero
    // both here and after the exception.
    const long before = GetHeadObj() ? GetHeadObj()->NumbObject() : 0;
    EXPECT_THROW(
        ReadKlbParagraphs(file, [](const std::string&, const std::string&,
                                   std::string_view) { throw std::runtime_error("stop"); }),
        std::runtime_error);
    EXPECT_EQ(GetHeadObj() ? GetHeadObj()->NumbObject() : 0, before);
}

// A failed load still drops the calibration in force: series, count and flag are all reset. The
// merge tested below differs, since on failure it leaves them as they were.
TEST_F(Calibration, LoadingAMissingFileCreatesNothing) {
    MakeCalibrationSeries("Температура&KOLIBR", {{1000, 20.0f}, {2000, 40.0f}});
    KlbRawTemperatureFlag = 1;
    size_t count = 5;
    const fs::path file = dir / "none.klb";
    EXPECT_FALSE(LoadCalibrationsFromKlb(file, count));
    // Trying to read must not create an empty file under the name.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(KlbRawTemperatureFlag, 0);
    EXPECT_EQ(CountCalibrationSeries(), 0u);
}

// The live-test windows' load: the file's sensors replace the series of
// their names, the others stay with their pressure tables in force; a file
// that cannot be read changes nothing, the raw-key flag included.
TEST_F(Calibration, MergeReplacesOnlyTheFilesSensors) {
    // Rebuilds the same start before each part, deleting first so that nothing merged earlier
    // stays: four series, two of them pressure tables, with the flag up.
    const auto before = [] {
        DeleteCalibrationSeries();
        MakeCalibrationSeries("Температура&KOLIBR", {{1000, 20.0f}, {2000, 40.0f}});
        MakeCalibrationSeries("Давление20.00&KOLIBR", {{0, 0.0f}, {1000, 10.0f}});
        MakeCalibrationSeries("Давление   12345ед&KOLIBR", {{0, 0.0f}, {1000, 11.0f}});
        MakeCalibrationSeries("ГК&KOLIBR", {{100, 1.0f}, {200, 2.0f}});
        PressureTableList = {{20.0f, "Давление20.00&KOLIBR"},
                             {12345.0f, "Давление   12345ед&KOLIBR"}};
        KlbRawTemperatureFlag = 1;
    };
    const auto list = [](size_t count) {
        std::vector<std::pair<float, std::string>> out;
        for (size_t i = 0; i < count; ++i)
            out.emplace_back(PressureTableList[i].Key, PressureTableList[i].Name);
        return out;
    };

    // The raw-keyed table and the gamma replaced, a new one in degrees.
    const fs::path file = dir / "part.klb";
    WriteFileBytes(file, kHashes + "c" + kHashes + "\r\n[" + kDavlenie + "   12345" + kEd +
                             "]\r\n5.000 7\r\n[" + kDavlenie +
                             "40.00]\r\n0.000 0\r\n12.000 1000\r\n" +
                             "[\xC3\xCA]\r\n3.000 300\r\n");  // ГК
    before();
    // The 2 is the number of list entries in force before the merge; the new number comes back in
    // pressureTables.
    const std::optional<KlbMerge> merged = MergeCalibrationsFromKlb(file, 2);
    ASSERT_TRUE(merged);
    // Sensor names are reported without "&KOLIBR" and in the order of the file, not by key.
    EXPECT_EQ(merged->sensors,
              (std::vector<std::string>{"Давление   12345ед", "Давление40.00", "ГК"}));
    EXPECT_EQ(PairsOfSeries("Температура&KOLIBR"), (Points{{1000, 20.0f}, {2000, 40.0f}}));
    EXPECT_EQ(PairsOfSeries("Давление20.00&KOLIBR"), (Points{{0, 0.0f}, {1000, 10.0f}}));
    EXPECT_EQ(PairsOfSeries("Давление   12345ед&KOLIBR"), (Points{{7, 5.0f}}));
    EXPECT_EQ(PairsOfSeries("ГК&KOLIBR"), (Points{{300, 3.0f}}));
    // Four series before, two replaced and one added make five; a replaced series left beside its
    // successor would raise the number.
    EXPECT_EQ(CountCalibrationSeries(), 5u);
    ASSERT_EQ(merged->pressureTables, 3u);
    EXPECT_EQ(list(3), (std::vector<std::pair<float, std::string>>{
                           {20.0f, "Давление20.00&KOLIBR"},
                           {40.0f, "Давление40.00&KOLIBR"},
                           {12345.0f, "Давление   12345ед&KOLIBR"}}));
    // The flag stays up because a table keyed by raw codes is still among the merged ones.
    EXPECT_EQ(KlbRawTemperatureFlag, 1);
    // Passing 2 limits the conversion to keys 20 and 40, so the kept table and the merged one work
    // together: halfway between 10 and 12.
    EXPECT_EQ(ConvertPressure2D(1000.0f, 30.0f, 2), 11.0f);

    // A file of tables in degrees only, over a window that holds none keyed
    // by codes, clears the flag.
    before();
    // The ending is enough to name the raw-keyed table. The flag was set to 1 just before, so the
    // 0 expected below is the work of the merge.
    DeleteFloatSeriesNamed("ед&KOLIBR");
    WriteFileBytes(file, kHashes + "c" + kHashes + "\r\n[" + kDavlenie + "40.00]\r\n1.000 1\r\n");
    ASSERT_TRUE(MergeCalibrationsFromKlb(file, 2));
    EXPECT_EQ(KlbRawTemperatureFlag, 0);

    // Files that cannot be read: a missing one and a folder.
    fs::create_directories(dir / "folder.klb");
    for (const fs::path& bad : {dir / "none.klb", dir / "folder.klb"}) {
        SCOPED_TRACE(bad.string());
        before();
        EXPECT_FALSE(MergeCalibrationsFromKlb(bad, 2));
        EXPECT_FALSE(fs::exists(dir / "none.klb"));
        // The same four series as at the start: the file has to prove readable before anything is
        // removed.
        EXPECT_EQ(CountCalibrationSeries(), 4u);
        EXPECT_EQ(PairsOfSeries("ГК&KOLIBR"), (Points{{100, 1.0f}, {200, 2.0f}}));
        EXPECT_EQ(list(2),
                  (std::vector<std::pair<float, std::string>>{
                      {20.0f, "Давление20.00&KOLIBR"}, {12345.0f, "Давление   12345ед&KOLIBR"}}));
        EXPECT_EQ(KlbRawTemperatureFlag, 1);
    }
}

TEST_F(Calibration, SaveAndLoadRoundTrip) {
    MakeCalibrationSeries("Температура&KOLIBR", {{1000, 20.0f}, {2000, 40.0f}});
    MakeCalibrationSeries("Давление20.00&KOLIBR", {{0, 0.0f}, {1000, 10.0f}});
    MakeCalibrationSeries("Давление40.00&KOLIBR", {{0, 0.0f}, {1000, 12.0f}});
    const fs::path file = dir / "new";
    ASSERT_TRUE(SaveCalibrationsToKlb(file));
    // Without this the checks below could pass on the series still in memory instead of those read
    // from the file.
    DeleteCalibrationSeries();
    size_t count = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(dir / "new.klb", count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ConvertByCalibration("Температура&KOLIBR", 3000.0f), 60.0f);
    // Key 50 lies above both tables, so the line through 10 at 20 and 12 at 40 is carried on to
    // 13.
    EXPECT_EQ(ConvertPressure2D(1000.0f, 50.0f, count), 13.0f);
}

// The stamp has no leading zeros, in the day or in the time: 08:06:53 becomes "8_6_53" and the
// second of January "2Янв". Underscores stand between the parts of the time.
TEST(KlbDateStampText, DayMonthYearAndTime) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = 8;
    local.tm_min = 6;
    local.tm_sec = 53;
    // Lets mktime work out summer time from the zone's rules. A fixed 0 would shift the hour
    // wherever summer time is in force on that date.
    local.tm_isdst = -1;
    EXPECT_EQ(KlbDateStamp(std::mktime(&local)), "14Дек2026 8_6_53");
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 23;
    EXPECT_EQ(KlbDateStamp(std::mktime(&local)), "2Янв2026 23_6_53");
}

// Curves are added as 300, 100, 200 and must come out by key, so an insertion has to move those
// already there. Positions count from 1.
TEST(PressureCurveSet, HoldsCurvesInKeyOrder) {
    const std::string prefix = "Съёмка7";
    DATAFLOAT* c300 = AddPressureCurve(prefix, 300);
    DATAFLOAT* c100 = AddPressureCurve(prefix, 100);
    DATAFLOAT* c200 = AddPressureCurve(prefix, 200);
    DATA* set = FindPressureCurveSet(prefix);
    ASSERT_NE(set, nullptr);
    // Three curves make four elements: position 0 is taken by something that is no curve, which is
    // why asking for a curve there gives null.
    EXPECT_EQ(set->NumbElements(), 4u);
    EXPECT_EQ(PressureCurveAt(*set, 1), c100);
    EXPECT_EQ(PressureCurveAt(*set, 2), c200);
    EXPECT_EQ(PressureCurveAt(*set, 3), c300);
    EXPECT_EQ(PressureCurveAt(*set, 0), nullptr);
    EXPECT_EQ(PressureCurveAt(*set, 4), nullptr);
    // Reads back the key stored for position 2, which must have moved along with its curve when
    // the set was reordered.
    EXPECT_EQ(set->GetIndex(2UL, 1), 200.0f);
    // The key enters the name with six decimals, so a lookup by name has to spell 200 as
    // "200.000000".
    EXPECT_EQ(c100->NameStr(), "Съёмка7&PKOLIBRNEXT&100.000000");
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("Съёмка7&PKOLIBRNEXT&200.000000"), c200);
    // This test runs without the fixture, so it removes the set and its three curves itself;
    // otherwise later tests could find them by name.
    for (OBJ* o : std::vector<OBJ*>{set, c100, c200, c300}) delete_OBJ(o);
}

}  // namespace
