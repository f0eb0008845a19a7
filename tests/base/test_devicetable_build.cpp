// The calibration table built from calibration series: what the instruments'
// reader makes of it again, the bytes beside the simulator's own records,
// and the series it refuses to write because the reader would misread them
// or the table has no room for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "devsim/record_images.h"
#include "grafon/datafloat.h"

namespace {

using namespace devsim;
using Bytes = std::vector<uint8_t>;

DeviceTableSource Series(std::string name, std::vector<std::pair<float, float>> points) {
    DeviceTableSource s{std::move(name), {}};
    for (auto [code, value] : points) s.points.push_back({code, value});
    return s;
}

// Name and {code, value} pairs of what a reader makes of a table.
std::vector<DeviceTableSource> Read(const std::array<uint8_t, 256>& table, uint32_t kinds) {
    std::vector<DeviceTableSource> out;
    for (const DeviceTableSeries& s : ParseDeviceTable(table, kKolibrSuffix, kinds).series)
        out.push_back({s.name, s.points});
    return out;
}

void ExpectSame(const std::vector<DeviceTableSource>& got,
                const std::vector<DeviceTableSource>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t s = 0; s < want.size(); ++s) {
        SCOPED_TRACE(want[s].name);
        EXPECT_EQ(got[s].name, want[s].name);
        ASSERT_EQ(got[s].points.size(), want[s].points.size());
        for (size_t j = 0; j < want[s].points.size(); ++j) {
            EXPECT_EQ(got[s].points[j].Code, want[s].points[j].Code);
            EXPECT_FLOAT_EQ(got[s].points[j].Value, want[s].points[j].Value);
        }
    }
}

const DeviceTableSource kTemperature =
    Series("Температура&KOLIBR", {{1000, -20.5f}, {2000, 40}, {3000, 80.5f}});
const DeviceTableSource kPressureTemperature =
    Series("ТемператураДавления&KOLIBR", {{500, 10}, {600, 20}});
const DeviceTableSource kPressureCold =
    Series("Давление-5.00&KOLIBR", {{10000, 0}, {20000, 250}, {30000, 500}});
const DeviceTableSource kPressureWarm =
    Series("Давление80.50&KOLIBR", {{11000, 100}, {16777215, 4095}});

TEST(DeviceTableBuild, ReadsBackAsBuiltPerKindSet) {
    // The gauge window: the pressure-sensor temperature first, then the
    // temperature and every pressure table in the series' order.
    {
        SCOPED_TRACE("gauge");
        const DeviceTableBuild b =
            BuildDeviceTable({kPressureCold, kTemperature, kPressureTemperature, kPressureWarm},
                             GaugeTableOrder(), false);
        ASSERT_TRUE(b.ok()) << b.error;
        ExpectSame(Read(b.table, kGaugeTableKinds),
                   {kPressureTemperature, kTemperature, kPressureCold, kPressureWarm});
    }
    // Raw keys: the marker first, the keys as codes.
    {
        SCOPED_TRACE("raw keys");
        const DeviceTableSource raw = Series("Давление    3085ед&KOLIBR", {{1, 0}, {2, 10}});
        const DeviceTableBuild b = BuildDeviceTable({raw}, GaugeTableOrder(), true);
        ASSERT_TRUE(b.ok()) << b.error;
        EXPECT_EQ(b.table[0], 7);
        ExpectSame(Read(b.table, kGaugeTableKinds), {raw});
    }
    // The multi-sensor set adds dielectric, gamma and resistivity records.
    {
        SCOPED_TRACE("multi-sensor");
        const DeviceTableSource gamma = Series("ГК&KOLIBR", {{1, 0}, {65535, 6553.5f}});
        const DeviceTableSource dielectric = Series("Диэлькометр&KOLIBR", {{7, 1}, {8, 2}});
        const DeviceTableSource resistivity = Series("Резистивиметр&KOLIBR", {{9, 3}, {10, 4}});
        const DeviceTableOrder order{
            kTablePressureTemperature, kTableTemperature, kTablePressure,
            kTableDielectric,          kTableGamma,       kTableResistivity};
        const DeviceTableBuild b =
            BuildDeviceTable({resistivity, gamma, kTemperature, dielectric}, order, false);
        ASSERT_TRUE(b.ok()) << b.error;
        ExpectSame(Read(b.table, kTableAllKinds), {kTemperature, dielectric, gamma, resistivity});
    }
}

TEST(DeviceTableBuild, BytesAreTheSimulatorsRecords) {
    const DeviceTableBuild tenths = BuildDeviceTable(
        {kTemperature, kPressureTemperature, kPressureCold}, GaugeTableOrder(), false);
    ASSERT_TRUE(tenths.ok()) << tenths.error;
    EXPECT_EQ(tenths.table,
              DeviceTable({TableCountedPoints(3, {{500, 100}, {600, 200}}),
                           TableCountedPoints(1, {{1000, -205}, {2000, 400}, {3000, 805}}),
                           TableCountedPressure(-50, 0, 250, {10000, 20000, 30000})}));
    const DeviceTableBuild raw = BuildDeviceTable(
        {Series("Давление     200ед&KOLIBR", {{1, 0}, {2, 250}})}, GaugeTableOrder(), true);
    ASSERT_TRUE(raw.ok()) << raw.error;
    EXPECT_EQ(raw.table, DeviceTable({TableRawKeys(), TableCountedPressure(200, 0, 250, {1, 2})}));
}

TEST(DeviceTableBuild, RefusesWhatTheReaderWouldMisread) {
    std::vector<std::pair<float, float>> sixteen;
    for (int k = 0; k < 16; ++k) sixteen.push_back({float(100 + k), float(k)});
    std::vector<std::pair<float, float>> thirtyTwo;
    for (int k = 0; k < 32; ++k) thirtyTwo.push_back({float(100 + k), float(k)});
    const struct {
        DeviceTableSource series;
        DeviceTableOrder order;
        bool rawKeys = false;
    } cases[] = {
        {Series("Температура&KOLIBR", sixteen), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", sixteen), GaugeTableOrder()},
        {Series("Температура&KOLIBR", {{100, 1}}), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", {{100, 1}}), GaugeTableOrder()},
        {Series("ГК&KOLIBR", thirtyTwo), {kTableGamma}},
        {Series("Давление20.00&KOLIBR", {{1, 4096}, {2, 4097}}), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", {{1, 0}, {2, 4096}}), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", {{1, 10}, {2, 5}}), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", {{1, 0.5f}, {2, 1.5f}}), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", {{1, 0}, {2, 10}, {3, 25}}), GaugeTableOrder()},
        {Series("Давление20.00&KOLIBR", {{1, 0}, {16777216, 10}}), GaugeTableOrder()},
        {Series("Давление&KOLIBR", {{1, 0}, {2, 10}}), GaugeTableOrder()},
        {Series("Давление5000.00&KOLIBR", {{1, 0}, {2, 10}}), GaugeTableOrder()},
        {Series("Температура&KOLIBR", {{1, 0}, {65536, 10}}), GaugeTableOrder()},
        {Series("Температура&KOLIBR", {{1, 0}, {2.5f, 10}}), GaugeTableOrder()},
        {Series("Температура&KOLIBR", {{1, 0}, {2, 3300}}), GaugeTableOrder()},
        {Series("Диэлькометр&KOLIBR", {{1, -1}, {2, 1}}), {kTableDielectric}},
        {Series("Давление-5.00&KOLIBR", {{1, 0}, {2, 1}}), GaugeTableOrder(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series.name + " " + std::to_string(c.series.points.size()));
        const DeviceTableBuild b =
            BuildDeviceTable({c.series, kPressureTemperature}, c.order, c.rawKeys);
        EXPECT_FALSE(b.ok());
        const std::string shown = c.series.name.substr(0, c.series.name.find('&'));
        EXPECT_NE(b.error.find("\"" + shown + "\""), std::string::npos) << b.error;
    }
}

TEST(DeviceTableBuild, SeriesThatDoNotFitAreRefused) {
    // Fifteen points make 51 bytes: five such tables fill 255 bytes, the
    // sixth and a small one after it do not fit.
    std::vector<DeviceTableSource> series;
    for (int t = 0; t < 6; ++t) {
        std::vector<std::pair<float, float>> points;
        for (int k = 0; k < 15; ++k) points.push_back({float(1000 * t + k), float(10 * k)});
        series.push_back(Series("Давление" + std::to_string(t) + ".00&KOLIBR", points));
    }
    series.push_back(Series("Давление9.00&KOLIBR", {{1, 0}, {2, 1}}));
    const DeviceTableBuild b = BuildDeviceTable(series, GaugeTableOrder(), false);
    // Named, with the bytes the table lacks, so the user can tell what to
    // leave out; a table without them is not to be written.
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(b.error,
              "Калибровки \"Давление5.00\", \"Давление9.00\" нельзя записать в прибор: в таблице "
              "прибора не хватает 62 байт");
}

// n points of a series: codes first, first + 100, …; values 0, step, 2 × step, …
DeviceTableSource Evenly(std::string name, int n, float first, float step) {
    DeviceTableSource s{std::move(name), {}};
    for (int k = 0; k < n; ++k) s.points.push_back({first + 100.0f * float(k), step * float(k)});
    return s;
}

// The records of a table run to the end of its 256 bytes, or past it: a
// table that holds them all is written, one that does not is refused, naming
// the series whose records lie past the end and the bytes missing. The
// whole-table build of the gauge window, and the gamma window's build over a
// table read two bytes short of full, which keeps what it did not change.
TEST(DeviceTableBuild, RefusesWhatTheTableHasNoRoomFor) {
    const DeviceTableSource pressureTemperature = Evenly("ТемператураДавления&KOLIBR", 3, 500, 10);
    const DeviceTableSource temperature = Evenly("Температура&KOLIBR", 15, 1000, 5);
    const auto pressure = [](int key, int n) {
        return Evenly("Давление" + std::to_string(key) + ".00&KOLIBR", n, float(1000 * key), 10);
    };
    const auto rawPressure = [](int key, int n) {
        return Evenly("Давление    " + std::to_string(key) + "ед&KOLIBR", n, float(key), 10);
    };
    const auto refusal = [](const char* names, const char* missing) {
        return std::string(names) + " нельзя записать в прибор: в таблице прибора не хватает " +
               missing;
    };
    const struct {
        const char* what;
        std::vector<DeviceTableSource> series;
        bool rawKeys;
        std::string refused;  // empty: written, and read back as built
    } whole[] = {
        // 61 + 3 × 51 + 42 bytes
        {"to the last byte",
         {temperature, pressure(10, 15), pressure(20, 15), pressure(30, 15), pressure(40, 12)},
         false,
         ""},
        {"a pressure point more",
         {temperature, pressure(10, 15), pressure(20, 15), pressure(30, 15), pressure(40, 13)},
         false,
         refusal("Калибровку \"Давление40.00\"", "3 байт")},
        {"one byte short",
         {pressureTemperature, temperature, pressure(10, 15), pressure(20, 15), pressure(30, 15),
          pressure(40, 3), pressure(50, 3)},
         false,
         refusal("Калибровку \"Давление50.00\"", "1 байта")},
        {"a table past the end and one after it",
         {temperature, pressure(10, 15), pressure(20, 15), pressure(30, 15), pressure(40, 15),
          pressure(50, 2)},
         false,
         refusal("Калибровки \"Давление40.00\", \"Давление50.00\"", "21 байта")},
        {"the raw-key marker takes its byte",
         {temperature, rawPressure(1000, 15), rawPressure(2000, 15), rawPressure(3000, 15),
          rawPressure(4000, 12)},
         true,
         refusal("Калибровку \"Давление    4000ед\"", "1 байта")},
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.what);
        const DeviceTableBuild b = BuildDeviceTable(c.series, GaugeTableOrder(), c.rawKeys);
        if (!c.refused.empty()) {
            EXPECT_EQ(b.error, c.refused);
            continue;
        }
        ASSERT_TRUE(b.ok()) << b.error;
        EXPECT_EQ(ParseDeviceTable(b.table, kKolibrSuffix, kGaugeTableKinds).end, 256u);
        ExpectSame(Read(b.table, kGaugeTableKinds), c.series);
    }

    // 13 + 61 + 51 + 51 + 48 + 30 bytes, as the gamma window writes them.
    const DeviceTableOrder gammaOrder{kTablePressureTemperature, kTableTemperature, kTablePressure,
                                      kTableDielectric, kTableGamma};
    const std::vector<DeviceTableSource> held = {
        pressureTemperature, temperature,      pressure(10, 15),
        pressure(20, 15),    pressure(30, 14), Evenly("ГК&KOLIBR", 7, 100, 1)};
    const DeviceTableBuild heldBuild = BuildDeviceTable(held, gammaOrder, false);
    ASSERT_TRUE(heldBuild.ok()) << heldBuild.error;
    const DeviceTableContent read =
        ParseDeviceTable(heldBuild.table, kKolibrSuffix, kTableAllKinds | kTableRawKeysInUnits);
    ASSERT_EQ(read.end, 254u);
    const auto gamma = [](int n, float step = 1) { return Evenly("ГК&KOLIBR", n, 100, step); };
    const auto dielectric = Evenly("Диэлькометр&KOLIBR", 2, 100, 1);
    const struct {
        const char* what;
        std::vector<DeviceTableSource> series;
        std::string refused;
    } keeping[] = {
        {"untouched", held, ""},
        {"a gamma point changed", {held[0], held[1], held[2], held[3], held[4], gamma(7, 2)}, ""},
        {"a gamma point added",
         {held[0], held[1], held[2], held[3], held[4], gamma(8)},
         refusal("Калибровку \"ГК\"", "2 байт")},
        // A series the window no longer holds leaves its record in the
        // instrument, and its bytes with it.
        {"a gamma point added, a pressure table gone",
         {held[0], held[1], held[2], held[3], gamma(8)},
         refusal("Калибровку \"ГК\"", "2 байт")},
        {"a pressure table added",
         {held[0], held[1], held[2], held[3], held[4], held[5], pressure(40, 2)},
         refusal("Калибровку \"Давление40.00\"", "10 байт")},
        {"the dielectric added, the gamma grown",
         {held[0], held[1], held[2], held[3], held[4], dielectric, gamma(12)},
         refusal("Калибровку \"ГК\"", "28 байт")},
        {"a pressure table added, the gamma grown",
         {held[0], held[1], held[2], held[3], held[4], pressure(40, 15), gamma(12)},
         refusal("Калибровки \"Давление40.00\", \"ГК\"", "69 байт")},
    };
    for (const auto& c : keeping) {
        SCOPED_TRACE(c.what);
        const DeviceTableBuild b = BuildDeviceTableKeeping(read, c.series, gammaOrder);
        if (!c.refused.empty()) {
            EXPECT_EQ(b.error, c.refused);
            continue;
        }
        ASSERT_TRUE(b.ok()) << b.error;
        ExpectSame(Read(b.table, kTableAllKinds), c.series);
    }
}

TEST(DeviceTableBuild, TakesTheCalibrationSeriesOldestFirst) {
    DeleteCalibrationSeries();
    KlbRawTemperatureFlag = 0;
    for (const DeviceTableSource& s : {kPressureWarm, kTemperature, kPressureCold}) {
        DATAFLOAT* d = new_DATAFLOAT(s.name, 16, nullptr);
        for (const CalibrationPoint& p : s.points) d->SetData(&p.Value, p.Code);
    }
    DATAFLOAT* other = new_DATAFLOAT("Температура", 16, nullptr);
    const float v = 1;
    other->SetData(&v, 5);
    const DeviceTableBuild b = BuildDeviceCalibrationTable();
    ASSERT_TRUE(b.ok()) << b.error;
    ExpectSame(Read(b.table, kGaugeTableKinds), {kTemperature, kPressureWarm, kPressureCold});
    DeleteCalibrationSeries();
    delete_OBJ(other);
}

// A table as another window wrote it, read and written back over itself:
// what was not changed goes back byte for byte in its place (a pressure
// table with a repeated code, two keyed by raw codes behind their marker, a
// key too large for tenths of a degree), what changed is built, new
// pressure tables go before the marker so that their keys are read in
// degrees, and a changed table keyed by a raw code is refused by name.
TEST(DeviceTableBuild, KeepsWhatWasReadUnchanged) {
    const Bytes temperature = TablePoints(1, {{1000, -205}, {2000, 400}});
    const Bytes pressureTemperature = TableCountedPoints(3, {{500, 100}, {600, 200}});
    const Bytes tenths = TablePressure(200, 100, 50, {5000, 5000, 6000});
    const Bytes raw = TablePressure(200, 0, 10, {7000, 8000});
    const Bytes rawLarge = TableCountedPressure(40000, 0, 100, {9000, 9500});
    const Bytes dielectric = TablePoints(5, {{100, 10}, {200, 20}});
    const Bytes gamma = TablePoints(4, {{100, 10}, {200, 20}});
    const std::array<uint8_t, 256> table =
        DeviceTable({temperature, pressureTemperature, tenths, TableRawKeys(), raw, rawLarge,
                     dielectric, gamma});
    const DeviceTableContent read =
        ParseDeviceTable(table, kKolibrSuffix, kTableAllKinds | kTableRawKeysInUnits);
    std::vector<DeviceTableSource> asRead;
    for (const DeviceTableSeries& s : read.series) asRead.push_back({s.name, s.points});
    const auto named = [&](const std::string& part) {
        return size_t(std::find_if(asRead.begin(), asRead.end(),
                                   [&](const DeviceTableSource& s) {
                                       return s.name.find(part) != std::string::npos;
                                   }) -
                      asRead.begin());
    };
    const DeviceTableOrder gammaOrder{kTablePressureTemperature, kTableTemperature, kTablePressure,
                                      kTableDielectric, kTableGamma};

    const struct {
        const char* what;
        std::function<void(std::vector<DeviceTableSource>&)> change;
        std::array<uint8_t, 256> want;
        const char* refused;  // the name in the refusal
    } cases[] = {
        {"untouched", {}, table, nullptr},
        {"a gamma point added",
         [&](auto& s) {
             s[named("ГК")].points.push_back({300, 3});
         },
         DeviceTable({temperature, pressureTemperature, tenths, TableRawKeys(), raw, rawLarge,
                      dielectric, TablePoints(4, {{100, 10}, {200, 20}, {300, 30}})}),
         nullptr},
        // The instrument keeps a calibration the window does not hold.
        {"the dielectric gone", [&](auto& s) { s.erase(s.begin() + long(named("Диэлькометр"))); },
         table, nullptr},
        {"a pressure table in degrees added",
         [&](auto& s) {
             s.push_back(Series("Давление30.00&KOLIBR", {{1, 0}, {2, 10}}));
         },
         DeviceTable({temperature, pressureTemperature, tenths,
                      TableCountedPressure(300, 0, 10, {1, 2}), TableRawKeys(), raw, rawLarge,
                      dielectric, gamma}),
         nullptr},
        {"a table keyed by a raw code changed",
         [&](auto& s) {
             s[named("40000")].points.push_back({9900, 200});
         },
         {},
         "40000ед"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DeviceTableSource> series = asRead;
        if (c.change) c.change(series);
        const DeviceTableBuild b = BuildDeviceTableKeeping(read, series, gammaOrder);
        if (c.refused) {
            EXPECT_FALSE(b.ok());
            EXPECT_NE(b.error.find(c.refused), std::string::npos) << b.error;
            continue;
        }
        ASSERT_TRUE(b.ok()) << b.error;
        EXPECT_EQ(b.table, c.want);
    }
}

// A table as a window holds it, written back over itself by the gauge's
// order and reader: a window's series replaces only the records of its name,
// in their place; what the window does not hold, or does not write (the
// gamma past the gauge reader's end), goes back byte for byte; a new record
// goes where the window's reader still reads it, a new pressure table in
// tenths before the marker and one keyed by a raw code behind it (or behind
// a new marker after every record kept).
TEST(DeviceTableBuild, GivesBackEveryRecordTheWindowDoesNotReplace) {
    const Bytes temperature = TablePoints(1, {{1000, 0}, {2000, 400}});
    const Bytes gamma = TablePoints(4, {{100, 10}, {200, 20}});
    const Bytes tenths = TableCountedPressure(200, 0, 10, {5000, 6000});
    const Bytes raw = TableCountedPressure(3000, 0, 10, {7000, 8000});
    const std::array<uint8_t, 256> plain = DeviceTable({temperature, gamma, tenths});
    const std::array<uint8_t, 256> marked = DeviceTable({temperature, TableRawKeys(), raw});
    const DeviceTableSource grown =
        Series("Температура&KOLIBR", {{1000, 0}, {2000, 40}, {3000, 80}});
    const DeviceTableSource newPressure = Series("Давление30.00&KOLIBR", {{1, 0}, {2, 10}});
    const DeviceTableSource newRaw = Series("Давление    4000ед&KOLIBR", {{3, 0}, {4, 10}});
    const struct {
        const char* what;
        std::array<uint8_t, 256> held;
        std::vector<DeviceTableSource> series;  // the window's
        std::array<uint8_t, 256> want;
    } cases[] = {
        {"nothing held", plain, {}, plain},
        {"the temperature grown",
         plain,
         {grown},
         DeviceTable(
             {TableCountedPoints(1, {{1000, 0}, {2000, 400}, {3000, 800}}), gamma, tenths})},
        {"the gamma changed, which the gauge does not write",
         plain,
         {Series("ГК&KOLIBR", {{100, 1}, {300, 3}})},
         plain},
        {"a new pressure-sensor temperature, read before the gamma",
         plain,
         {Series("ТемператураДавления&KOLIBR", {{500, 10}, {600, 20}})},
         DeviceTable(
             {temperature, TableCountedPoints(3, {{500, 100}, {600, 200}}), gamma, tenths})},
        {"a new table keyed by a raw code, behind a new marker",
         plain,
         {newRaw},
         DeviceTable({temperature, gamma, tenths, TableRawKeys(),
                      TableCountedPressure(4000, 0, 10, {3, 4})})},
        {"a new table in tenths, before the marker",
         marked,
         {newPressure},
         DeviceTable({temperature, TableCountedPressure(300, 0, 10, {1, 2}), TableRawKeys(), raw})},
        {"a new table keyed by a raw code, behind the marker",
         marked,
         {newRaw},
         DeviceTable(
             {temperature, TableRawKeys(), TableCountedPressure(4000, 0, 10, {3, 4}), raw})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceTableContent read = ParseHeldTable(c.held, kGaugeTableKinds);
        const DeviceTableBuild b = BuildDeviceTableKeeping(read, c.series, GaugeTableOrder());
        ASSERT_TRUE(b.ok()) << b.error;
        EXPECT_EQ(b.table, c.want);
    }
}

}  // namespace
