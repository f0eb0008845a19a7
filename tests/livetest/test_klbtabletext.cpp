// The calibration table text: head cells padded in characters, point cells,
// empty cells of shorter series, and the table of no series.

#include <gtest/gtest.h>

#include "base/calibration_series.h"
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
    // A head of 19 characters keeps a blank before its '|', and a point wider
    // than the column widens the whole column.
    MakeSeries("Температура&KOLIBR", {{2000, 41}, {1000, 20.5f}});
    MakeSeries("ТемператураДавления&KOLIBR", {{7, -5.5f}});
    MakeSeries("Давление20&KOLIBR_DEV_READ", {{1234567890, 12345678}, {1, 1}});
    MakeSeries("Температура", {{1, 1}});
    EXPECT_EQ(FormatKlbTable(),
              "Температура        |ТемператураДавления |Давление20            |\r\n"
              "000020.50 000001000|-00005.50 000000007 |000001.00 000000001   |\r\n"
              "000041.00 000002000|                    |12345678.00 1234567936|\r\n");
    DeleteCalibrationSeries();
    DeleteFloatSeriesNamed("Температура");
}

}  // namespace
