// The calibration table kept in the older instruments: each kind of record
// read into its series, the keys of the pressure tables, and the tables that
// end the parse early.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/devicetable.h"
#include "base/globals.h"
#include "common/support.h"
#include "devsim/record_images.h"

namespace {

using namespace devsim;

struct Expected {
    std::string name;
    std::vector<std::pair<float, float>> points;  // {code, value}
};

// Series and points are compared in order, so the tests also pin the sorting. Codes must match
// exactly, while values, which come from scaling, get the float tolerance. Each size is asserted
// before it is used for indexing.
void ExpectSeries(const DeviceTableContent& c, const std::vector<Expected>& expected) {
    ASSERT_EQ(c.series.size(), expected.size());
    for (size_t s = 0; s < expected.size(); ++s) {
        SCOPED_TRACE(expected[s].name);
        EXPECT_EQ(c.series[s].name, expected[s].name);
        ASSERT_EQ(c.series[s].points.size(), expected[s].points.size());
        for (size_t j = 0; j < expected[s].points.size(); ++j) {
            EXPECT_EQ(c.series[s].points[j].Code, expected[s].points[j].first) << j;
            EXPECT_FLOAT_EQ(c.series[s].points[j].Value, expected[s].points[j].second) << j;
        }
    }
}

TEST(DeviceTable, EachKindMakesItsSeries) {
    // Point values are stored in tenths: 250 becomes 25. Kind 1 is signed (-50 gives -5), while
    // kind 4 takes 65000 as 6500, not as a negative number. The first record is given in falling
    // code order and must come out sorted. Pressure records hold no values, just a start and a
    // step: 1000 and 300 give 1000, 1300, 1600. Their keys are tenths too, so 255 is named 25.50.
    const auto table = DeviceTable({
        TablePoints(1, {{300, 250}, {100, -50}}),
        TablePoints(4, {{10, 65000}, {20, 100}}),
        TablePoints(5, {{1, 1}, {2, 2}}),
        TablePoints(6, {{7, 70}, {8, 80}}),
        TableCountedPoints(3, {{1000, -400}, {2000, 800}, {3000, 1200}}),
        TablePressure(255, 0, 10, {1000, 2000, 3000}),
        TableCountedPressure(-50, 1000, 300, {10, 20, 30}),
    });
    const DeviceTableContent c = ParseDeviceTable(table, kDevReadSuffix);
    ExpectSeries(
        c, {
               {"Температура&KOLIBR_DEV_READ", {{100, -5}, {300, 25}}},
               {"ГК&KOLIBR_DEV_READ", {{10, 6500}, {20, 10}}},
               {"Диэлькометр&KOLIBR_DEV_READ", {{1, 0.1f}, {2, 0.2f}}},
               {"Резистивиметр&KOLIBR_DEV_READ", {{7, 7}, {8, 8}}},
               {"ТемператураДавления&KOLIBR_DEV_READ", {{1000, -40}, {2000, 80}, {3000, 120}}},
               {"Давление25.50&KOLIBR_DEV_READ", {{1000, 0}, {2000, 10}, {3000, 20}}},
               {"Давление-5.00&KOLIBR_DEV_READ", {{10, 1000}, {20, 1300}, {30, 1600}}},
           });
    EXPECT_EQ(c.series[5].pressureKey, 25.5f);
    EXPECT_EQ(c.series[6].pressureKey, -5.0f);
    EXPECT_FALSE(c.rawKeys);
}

TEST(DeviceTable, PressureKeysRepeatedCodesAndOnePointRecords) {
    // A repeated code adds no point, but the value still steps on; after a
    // kind-7 record the keys are raw codes, named without decimals in eight
    // characters. A counted record of one point makes nothing and the parse
    // goes on 5 bytes (temperature) or 9 bytes (pressure) further.
    const auto table = DeviceTable({
        TablePressure(200, 5, 2, {100, 100, 300}),
        TableCountedPoints(1, {{1, 2}}),
        TableCountedPressure(100, 1, 1, {5}),
        TableRawKeys(),
        TablePressure(3085, 0, 1, {10, 20}),
        TableCountedPressure(60000, 0, 4095, {1, 2}),
    });
    // In the first record the values run 5, 7, 9; the second code 100 is dropped together with its
    // 7, so 300 gets 9. The key 60000 stays positive once keys are raw.
    const DeviceTableContent c = ParseDeviceTable(table, kDevReadSuffix);
    ExpectSeries(c, {
                        {"Давление20.00&KOLIBR_DEV_READ", {{100, 5}, {300, 9}}},
                        {"Давление    3085&KOLIBR_DEV_READ", {{10, 0}, {20, 1}}},
                        {"Давление   60000&KOLIBR_DEV_READ", {{1, 0}, {2, 4095}}},
                    });
    EXPECT_TRUE(c.rawKeys);
    EXPECT_EQ(c.series[1].pressureKey, 3085.0f);
    // A pressure record takes 7 bytes plus 3 per code, a counted one 6 plus 3 per code, counted
    // points 1 plus 4 per point, and the raw-key mark a single byte.
    EXPECT_EQ(c.end, size_t(16 + 5 + 9 + 1 + 13 + 12));
}

TEST(DeviceTable, SuffixAndKindsAreTheReadersOwn) {
    const auto table = DeviceTable({
        TablePoints(1, {{1, 10}, {2, 20}}),
        TablePoints(4, {{1, 10}, {2, 20}}),
        TablePressure(10, 0, 1, {1, 2}),
    });
    // Kind 4 is left out of the mask, yet the pressure record behind it is still read: an
    // unselected kind is stepped over here and does not end the parse.
    const DeviceTableContent c =
        ParseDeviceTable(table, "&KOLIBR", kTableTemperature | kTablePressure);
    ExpectSeries(
        c, {{"Температура&KOLIBR", {{1, 1}, {2, 2}}}, {"Давление1.00&KOLIBR", {{1, 0}, {2, 1}}}});
}

TEST(DeviceTable, ARecordLongerThanItsWholePointsNeverReadsTheNext) {
    // Two points and two spare bytes, then the next record: the spare bytes
    // make no third point out of the next record's bytes.
    const auto table = DeviceTable({
        {1, 12, 1, 0, 10, 0, 2, 0, 20, 0, 0x99, 0x99},
        {2, 15, 10, 0, 0, 0, 1, 0x10, 0, 0, 0x20, 0, 0, 0x30, 0},
        TablePoints(4, {{5, 5}, {6, 6}}),
    });
    // The point count is rounded down from the length byte: (12 - 2) / 4 = 2 points, and (15 - 7)
    // / 3 = 2 codes.
    const DeviceTableContent c = ParseDeviceTable(table, kDevReadSuffix);
    ExpectSeries(c, {
                        {"Температура&KOLIBR_DEV_READ", {{1, 1}, {2, 2}}},
                        {"Давление1.00&KOLIBR_DEV_READ", {{16, 0}, {32, 1}}},
                        {"ГК&KOLIBR_DEV_READ", {{5, 0.5f}, {6, 0.6f}}},
                    });
    // The next record is found by the stated length, spare bytes included, not by the end of the
    // last whole point.
    EXPECT_EQ(c.end, size_t(12 + 15 + 10));
}

TEST(DeviceTable, FaultyTablesEndTheParseWithWhatWasRead) {
    const std::vector<uint8_t> good = TablePoints(1, {{1, 10}, {2, 20}});  // 10 bytes
    struct Case {
        const char* what;
        std::array<uint8_t, 256> table;
        size_t series;
        size_t end;
    };
    // Kind-7 bytes up to a record that does not fit in the 256 bytes.
    std::array<uint8_t, 256> sevens{};
    // Each 7 is a complete one-byte record that makes no series, so the parse walks up to the
    // planted record and its offset becomes the expected end.
    sevens.fill(7);
    {
        // The record is 16 bytes long, but just its first six fit at 250 to 255; its codes would
        // lie past the array.
        const std::vector<uint8_t> r = TablePressure(1, 0, 1, {1, 2, 3});
        for (size_t i = 0; i < 6; ++i) sevens[250 + i] = r[i];
    }
    std::array<uint8_t, 256> countedPastEnd{};
    countedPastEnd.fill(7);
    countedPastEnd[240] = 0xF1;  // fifteen points: 61 bytes from 240
    // Where the parse stops, end is the offset of the refused record, 10 right after good. Length
    // 0xF6 is -10 when signed, which would lead from 10 back to 0 and round again. Two cases do
    // not stop it: a record too short for one point or code is passed by its length, and the good
    // record after it is read, giving 10 + 5 + 10 = 25 and 7 + 10 = 17.
    const Case cases[] = {
        {"length 0", DeviceTable({good, {4, 0, 1, 2, 3, 4}}), 1, 10},
        {"negative length", DeviceTable({good, {1, 0xF6, 1, 2, 3, 4, 5, 6, 7, 8}}), 1, 10},
        {"negative pressure length", DeviceTable({good, {2, 0x90, 1, 2}}), 1, 10},
        {"unknown kind", DeviceTable({good, {0x10, 8}, good}), 1, 10},
        {"short length record", DeviceTable({good, {4, 5, 1, 2, 3}, good}), 2, 25},
        {"pressure with no code", DeviceTable({{2, 7, 1, 0, 0, 0, 1}, good}), 1, 17},
        {"pressure codes past 256", sevens, 0, 250},
        {"counted points past 256", countedPastEnd, 0, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceTableContent content = ParseDeviceTable(c.table, kDevReadSuffix);
        EXPECT_EQ(content.series.size(), c.series);
        EXPECT_EQ(content.end, c.end);
    }
}

TEST(DeviceTable, SeriesEnterTheTreeAndThePressureList) {
    // The series and the flag are shared by the whole program, so both are reset first; otherwise
    // the counts and the flag below could come from an earlier test.
    DeleteCalibrationSeries();
    KlbRawTemperatureFlag = 0;
    const auto table = DeviceTable({
        TablePoints(1, {{100, 10}, {200, 20}}),
        TableRawKeys(),
        TablePressure(500, 0, 10, {1000, 2000}),
        TablePressure(400, 0, 20, {1000, 2000}),
    });
    // The returned count covers the pressure tables, not the temperature series. They keep the
    // order of the table here, 500 before 400.
    const size_t count = MakeDeviceTableSeries(ParseDeviceTable(table, kDevReadSuffix), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(KlbRawTemperatureFlag, 1);
    EXPECT_EQ(PressureTableList[0].Name, "Давление     500&KOLIBR_DEV_READ");
    EXPECT_EQ(PressureTableList[1].Key, 400.0f);
    // Code 150 lies halfway between 100 and 200, so the answer is halfway between 1 and 2.
    EXPECT_EQ(ConvertByCalibration("Температура&KOLIBR_DEV_READ", 150.0f), 1.5f);
    EXPECT_EQ(ConvertByCalibration(PressureTableList[1].Name, 2000.0f), 20.0f);
    EXPECT_EQ(DeleteCalibrationSeries(), 3u);
}

}  // namespace

TEST(DeviceTable, GaugeWindowKindsAndNames) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<Expected> series;
    };
    // In a counted record the first byte holds the count above the kind: 0x21 is two points of
    // kind 1. In the pressure case 0x0640 carries the start in its upper twelve bits, 0x064 = 100,
    // and 0x32 is the step of 50; the repeated 5000 uses up 150, so 6000 gets 200. A leading 0
    // ends the parse even with a valid record behind it.
    const Case cases[] = {
        {"first byte 0", {0, 0x21, 0xE8, 0x03, 0xC8, 0x00, 0xD0, 0x07, 0x90, 0x01}, {}},
        {"counted temperature",
         {0x21, 0xE8, 0x03, 0xC8, 0x00, 0xD0, 0x07, 0x90, 0x01},
         {{"Температура&KOLIBR", {{1000, 20}, {2000, 40}}}}},
        {"pressure with a repeated code",
         {0x32, 0xC8, 0x00, 0x40, 0x06, 0x32, 0x88, 0x13, 0x00, 0x88, 0x13, 0x00, 0x70, 0x17, 0x00},
         {{"Давление20.00&KOLIBR", {{5000, 100}, {6000, 200}}}}},
        {"raw key in units",
         {0x07, 0x22, 0x39, 0x30, 0x00, 0x00, 0x01, 1, 0, 0, 2, 0, 0},
         {{"Давление   12345ед&KOLIBR", {{1, 0}, {2, 1}}}}},
        // The gauge window knows no kind 4: the table ends there.
        {"another kind ends it",
         [] {
             Bytes b = TablePoints(4, {{1, 10}, {2, 20}});
             // This record is one the window does read, so an empty result shows that the parse
             // stopped at kind 4 and did not skip it.
             const Bytes t = TableCountedPoints(1, {{1, 10}, {2, 20}});
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 256> table{};
        std::copy(c.bytes.begin(), c.bytes.end(), table.begin());
        ExpectSeries(ParseDeviceTable(table, kKolibrSuffix, kGaugeTableKinds), c.series);
    }
}

TEST(DeviceTable, LiveWindowParseFillsSortedPressureListUnlessTold) {
    DeleteCalibrationSeries();
    const auto table = DeviceTable({
        TableCountedPressure(300, 0, 10, {10, 20}),
        TableCountedPressure(-100, 0, 10, {10, 20}),
        TableCountedPoints(1, {{1, 10}, {2, 20}}),
    });
    testsupport::Restore options(CommandLineOptions, "/noklbdev");
    // Set to 1 so that the check below sees the call clear it, even when the option keeps the
    // series from being made.
    KlbRawTemperatureFlag = 1;
    EXPECT_EQ(ParseDeviceCalibrationTable(table), 0u);
    EXPECT_EQ(KlbRawTemperatureFlag, 0);
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);

    CommandLineOptions.clear();
    // The table holds 30.00 before -10.00, so the order below shows the list sorted by key. The
    // count is 2 for the pressure tables, while the deletion returns 3 with the temperature
    // series.
    ASSERT_EQ(ParseDeviceCalibrationTable(table), 2u);
    EXPECT_EQ(PressureTableList[0].Name, "Давление-10.00&KOLIBR");
    EXPECT_EQ(PressureTableList[1].Name, "Давление30.00&KOLIBR");
    EXPECT_EQ(DeleteCalibrationSeries(), 3u);
}
