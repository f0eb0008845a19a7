// The calibration table text: head cells padded in characters, point cells,
// empty cells of shorter series, and the table of no series; the sensors'
// names as the user reads them.

#include <gtest/gtest.h>

#include "base/calibration_series.h"
#include "base/klbfile.h"
#include "grafon/datafloat.h"
#include "livetest/klbtabletext.h"

namespace {

void MakeSeries(const std::string& name, std::initializer_list<std::pair<float, float>> points) {
    DATAFLOAT* d = new_DATAFLOAT(name, 16, nullptr);
    for (auto [code, value] : points) d->SetData(&value, code);
}

TEST(KlbTableText, ColumnsRowsAndCells) {
    DeleteCalibrationSeries();
    EXPECT_EQ(FormatKlbTable(), "\r\n");

    // Points added out of order come out by code; the one-point series gets
    // an empty cell in the second row; a series of another kind is no column.
    // Each column is headed by the sensor in the engineer's words, its
    // numbers by "величина" and "код"; a point wider than the column widens
    // the whole column, and a head keeps a blank before its '|'.
    MakeSeries("Температура&KOLIBR", {{2000, 41}, {1000, 20.5f}});
    MakeSeries("ТемператураДавления&KOLIBR", {{7, -5.5f}});
    MakeSeries("Давление20&KOLIBR_DEV_READ", {{1234567890, 12345678}, {1, 1}});
    MakeSeries("Температура", {{1, 1}});
    EXPECT_EQ(FormatKlbTable(),
              "Температура   |Температура датчика давления |Давление при 20 °C      |\r\n"
              "величина   код|величина  код                |    величина         код|\r\n"
              "  20.500  1000|  -5.500    7                |       1.000           1|\r\n"
              "  41.000  2000|                             |12345678.000  1234567936|\r\n");
    DeleteCalibrationSeries();
    DeleteFloatSeriesNamed("Температура");
}

// A code with a fraction (the dielectric meter's ratio) shows as the
// calibration file holds it, not rounded to a whole number; whole codes keep
// no decimals.
TEST(KlbTableText, CodesShowAsTheFileHoldsThem) {
    DeleteCalibrationSeries();
    MakeSeries("Диэлькометр&KOLIBR", {{0.8f, 5}, {1.244f, 6}, {333.33334f, 7}, {2, 8}});
    const std::string table = FormatKlbTable();
    for (float code : {0.8f, 1.244f, 333.33334f, 2.f}) {
        const std::string shown = KlbCodeText(code);
        EXPECT_NE(table.find(" " + shown + "|"), std::string::npos) << shown << "\n" << table;
    }
    EXPECT_NE(table.find("5.000        0.8|"), std::string::npos) << table;
    EXPECT_EQ(table.find("5.000  1|"), std::string::npos) << table;
    DeleteCalibrationSeries();
}

// The names a user reads for the calibration series the program stores:
// the pressure sensor's temperature, the pressure tables by temperature or
// by the raw temperature code, and the names that already read as words.
TEST(KlbTableText, SensorsInTheEngineersWords) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"ТемператураДавления", "Температура датчика давления"},
        {"ТемператураДавления&KOLIBR", "Температура датчика давления"},
        {"Давление0.00", "Давление при 0.00 °C"},
        {"Давление-5.50&KOLIBR", "Давление при -5.50 °C"},
        {"Давление100.00&KOLIBR_DEV_READ", "Давление при 100.00 °C"},
        {"Давление   12345ед", "Давление при коде температуры 12345"},
        {"Давление20 град", "Давление при 20 град"},
        {"Давление", "Давление"},
        {"Температура", "Температура"},
        {"ГК", "ГК"},
        {"Диэлькометр", "Диэлькометр"},
        {"Вертушка&KOLIBR", "Вертушка"},
    };
    for (const auto& c : cases) EXPECT_EQ(CalibrationSensorTitle(c.stored), c.shown) << c.stored;
}

}  // namespace
