#pragma once
// Calibration series: float series under the library's root whose index is an
// instrument's ADC code and whose value the physical value, named by the
// sensor followed by "&KOLIBR"; the per-temperature pressure tables among them
// and the two-dimensional pressure conversion over those tables.
//
// The series live in the library's object tree, which has no locks: the
// functions taking names run on the user-interface thread. A poll thread
// converts through copies (CalibrationPointsOf, PressureTablesSnapshot) that it
// takes from the user-interface thread and refreshes after a load.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DATA;

// The name suffix of every calibration series.
inline constexpr std::string_view kKolibrSuffix = "&KOLIBR";

struct CalibrationPoint {
    float Code;   // ADC code, the series' index
    float Value;  // physical value
};
// Points in code order.
using CalibrationPoints = std::vector<CalibrationPoint>;

// A copy of the points of the float series of that exact name (the most
// recently created one when names repeat), in code order; empty when there is
// no such series. Points with a code that is not a number are left out.
CalibrationPoints CalibrationPointsOf(const std::string& seriesName);
// The same of one series, its values read as floats.
CalibrationPoints CalibrationPointsOf(DATA& series);

// The value at code: interpolated between the neighbouring points, a point's
// own value at its code, and beyond either end extrapolated along the line
// through the two outermost points of distinct codes. Nothing with fewer than
// two points.
std::optional<float> ConvertByCalibration(const CalibrationPoints& points, float code);
// The same through the series of that name; nothing when it is missing.
std::optional<float> ConvertByCalibration(const std::string& seriesName, float code);

// One pressure table: the temperature of the pressure sensor it applies at
// (degrees, or the raw temperature code when KlbRawTemperatureFlag is 1) and
// the full name of its series, "&KOLIBR" included.
struct PressureTableEntry {
    float Key = 0;  // first member: sorted with CompareFloatKeys
    std::string Name;
};

// The pressure tables of the last fill, sorted by key (equal keys in the order
// they were read). Grows as needed; each user keeps its own count of valid
// entries and conversions never read past the list's end. Process-wide
// because the calibration series it indexes are the program's one set.
extern std::vector<PressureTableEntry> PressureTableList;
// 1 when the pressure tables are keyed by the raw temperature code;
// process-wide with the tables it describes.
extern unsigned char KlbRawTemperatureFlag;

// Sorts the first count entries by key; entries with equal keys keep their
// order, so the first of them is the one a conversion takes.
void SortPressureTables(size_t count);

// The key a pressure table's name carries: the decimal number starting at the
// first digit, '+' or '-' of the name ("Давление20.00&KOLIBR" gives 20,
// "Давление-5.50&KOLIBR" gives -5.5). Nothing when there is no such character,
// no number is readable there or the number is not finite.
std::optional<float> PressureTableKey(std::string_view name);

// The sensor of a calibration series (its name up to the first '&', or the
// paragraph of a ".klb" file) in the words an engineer reads, for messages
// and tables; the stored name stays as it is in files and in the object
// tree. "ТемператураДавления" is "Температура датчика давления", a pressure
// table "Давление0.00" is "Давление при 0.00 °C" and one keyed by the raw
// temperature code ("Давление   12345ед") "Давление при коде температуры
// 12345"; every other name is shown as it is.
std::string CalibrationSensorTitle(std::string_view sensor);

struct PressureTable {
    float Key = 0;
    CalibrationPoints Points;
};
using PressureTables = std::vector<PressureTable>;

// Copies of the tables of the first count entries of PressureTableList, in
// list order; a table whose series no longer exists is copied without points.
PressureTables PressureTablesSnapshot(size_t count);

// The pressure at pressureCode for the temperature key, interpolated between
// the two tables whose keys bracket it (the first such pair) and extrapolated
// along the first or last two tables outside their range. One table converts
// the code through that table alone; of two tables with the same key the first
// is taken. Nothing with no table, or when a table needed has fewer than two
// points. A negative pressure becomes 0 unless the command line holds "/all".
std::optional<float> ConvertPressure2D(const PressureTables& tables, float pressureCode, float key);
// The same over the first count entries of PressureTableList (count is clamped
// to the list), finding each table by name.
std::optional<float> ConvertPressure2D(float pressureCode, float key, size_t count);

// Deletes every object under the root whose name contains "&KOLIBR" and whose
// class name contains "DATAFLOAT" (the record converter's "&KOLIBR_DEV_READ"
// tables included). Returns how many were deleted.
size_t DeleteCalibrationSeries();
// Deletes every float series (one or more channels) whose name holds part;
// returns how many went.
size_t DeleteFloatSeriesNamed(std::string_view part);
