// Filling and saving a survey-sized workbook: one sheet of 65536 rows of 20
// numeric texts, centred, as the survey export writes it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/workbook.h"

namespace {

// Rows first, then columns, the shape SetValue is given below. The cell at r = 3, c = 2 holds
// "3.500".
std::vector<std::vector<std::string>> Table(int rows, int cols) {
    std::vector<std::vector<std::string>> t(static_cast<size_t>(rows),
                                            std::vector<std::string>(static_cast<size_t>(cols)));
    char buf[32];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            std::snprintf(buf, sizeof buf, "%.3f", r * 0.5 + c);
            t[size_t(r)][size_t(c)] = buf;
        }
    return t;
}

void BM_FillSheet(benchmark::State& state) {
    const int rows = int(state.range(0)), cols = 20;
    const auto table = Table(rows, cols);
    for (auto _ : state) {
        // A new application for every pass, so each fill starts from an empty sheet and its
        // creation is part of the time.
        auto app = ExcelApplication::Create();
        ExcelWorksheet* s = app->WorkBooksAdd()->WorkSheets(1);
        // Cells count from 1 and both corners belong to the range, so it has exactly the rows and
        // columns of the table.
        ExcelRange r = s->Range(s->Cells(1, 1), s->Cells(rows, cols));
        r.SetHorizontalAlignment(3);
        r.SetVerticalAlignment(2);
        r.SetValue(table);
        // Looking up the last cell gives the fill a result that the optimizer must keep.
        benchmark::DoNotOptimize(s->Find(rows, cols));
    }
    state.SetItemsProcessed(state.iterations() * rows * cols);
}
BENCHMARK(BM_FillSheet)->Arg(65536)->Unit(benchmark::kMillisecond);

// The same fill without the vertical alignment, plus the save, so the difference between the two
// times is roughly the cost of writing the file.
void BM_FillAndSave(benchmark::State& state) {
    const int rows = int(state.range(0)), cols = 20;
    const auto table = Table(rows, cols);
    // Without an extension: the saved file is looked for under this name with ".xlsx" added.
    const auto file = std::filesystem::temp_directory_path() / "orvik-bench-workbook";
    for (auto _ : state) {
        auto app = ExcelApplication::Create();
        ExcelWorkbook* book = app->WorkBooksAdd();
        ExcelWorksheet* s = book->WorkSheets(1);
        ExcelRange r = s->Range(s->Cells(1, 1), s->Cells(rows, cols));
        r.SetHorizontalAlignment(3);
        r.SetValue(table);
        if (!book->SaveAs(file)) state.SkipWithError("cannot save");
    }
    // += works on a temporary copy, so file keeps its name. One removal is enough because every
    // pass saves to the same path, and a file that is not there is no error.
    std::filesystem::remove(std::filesystem::path(file) += ".xlsx");
    state.SetItemsProcessed(state.iterations() * rows * cols);
}
BENCHMARK(BM_FillAndSave)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
