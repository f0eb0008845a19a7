#pragma once
// The LAS 2.0 export of a view's curves (record dialog, "Экспорт данных в
// файл"): the header template with the index line "DEPT.M" or "TIME.SEC" and
// one line per ticked curve, each line described by its curve's name
// ("   P.  :   P"), then one row per step over the marked stretch or the
// curves' extent: the index ("%.2f" metres, or whole seconds) and
// "   %.3f" per curve, "   -9999.99" where a curve has no value; CR LF ends
// every line, the last row's too.
//
// A time index's rows start at the first record of the stretch, and a row
// holds a curve's record standing at the row's instant, or the null value
// where none stands: a step finer than the records' writes empty rows
// between them, never a value made up between two records, and a record
// standing between two rows is left out and counted. A depth index's rows
// take the curves' values at their depths, between records by
// interpolation, which the export then says.
//
// The file is written beside its place and renamed over it: a failed or
// stopped export leaves an older file of that name as it was.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/exportindex.h"

class DATA;

inline constexpr double kLasNullValue = -9999.99;

// One line of the calling view's curve list, in list order.
struct LasListedCurve {
    DATA* series = nullptr;
    bool ticked = false;
};

struct LasExportInput {
    std::string prefix;  // the view's ViewPrefix
    std::vector<LasListedCurve> curves;
    std::string stepText;  // the dialog's STEP: centimetres or seconds
    // The marked stretch, in seconds (time index) or centimetres (depth);
    // used only when the index curve carries interval marks.
    double rangeBegin = 0;
    double rangeEnd = 0;
};

struct LasExportPlan {
    std::string error;  // for the user; empty when the export can run
    ExportIndex index;
    std::vector<DATA*> curves;  // ticked, in list order
    // Metres, or minutes of the time index.
    double begin = 0;
    double end = 0;
    double step = 0;
    size_t rows = 0;
    // Time index: how far (seconds) a record may stand from a row's instant
    // and still be the value there.
    double tolerance = 0;
};
LasExportPlan PlanLasExport(const LasExportInput& input);

// The step the record dialog offers: the records' own (the ticked curves'
// records over the stretch, as the AGL export takes it), in whole seconds;
// 1 where they have none or it is not whole, and for a depth index.
unsigned LasOwnStep(const LasExportInput& input);

// The header (UTF-8), "~A" with its CR LF last.
std::string LasExportHeader(const LasExportPlan& plan);

// ".las" added unless the name holds it.
std::string LasExportFileName(const std::string& path);

struct LasExportResult {
    std::string error;  // empty when written
    bool stopped = false;
    // What the export tells besides the file: records left out between the
    // rows, rows a record's value was interpolated for (empty: none).
    std::string notice;
};
// Writes the file (Windows-1251, CR LF). progress gets 0..100 and returns
// false to stop; a stopped export writes nothing.
LasExportResult WriteLasExport(const LasExportPlan& plan, const std::filesystem::path& file,
                               const std::function<bool(int)>& progress = {});
