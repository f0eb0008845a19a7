#pragma once
// The survey window's calibration grid (CalibrArray), cells (column, row):
//
//   (0, 0)            "P\T"
//   (k, 0)            heading of pressure table k
//   (k, r), r = 1..m  "%.0f" of the code of point r of pressure table k
//   (0, r)            "%.4f, МПа" of the value of point r of the first table
//   from row m + 2    the one-dimensional tables, three rows apart: the
//                     label in column 0, the values from column 1, the
//                     codes in the row below
//
// Built as texts first, so what the buttons show can be checked without a
// window.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "surveycalibration/calibrationimage_pack.h"

class QTableWidget;

struct GridCells {
    int columns = 1, rows = 1;
    std::map<std::pair<int, int>, std::string> cells;  // (column, row)
    std::string At(int column, int row) const;
};

struct GridTable {
    std::string label;
    const CalibrationPoints* points = nullptr;
    const char* valueFormat = "%.2f, °C";
    const char* codeFormat = "%.0f";
};

struct GridLayout {
    std::vector<std::string> headings;               // one per pressure table
    std::vector<const CalibrationPoints*> pressure;  // the tables, in column order
    size_t m = 0;                                    // rows of pressure points
    std::vector<GridTable> tables;                   // the one-dimensional tables shown
};

GridCells CalibrationGridCells(ImageFamily family, const GridLayout& layout);

// The grid as "ЗК" shows the calibration loaded from a file.
GridCells GridOfFile(ImageFamily family, const ImageCalibration& c);
// The grid as "ЧК" shows an accepted ЛОФ3-С or КЕБ-group image.
GridCells GridOfImage(ImageFamily family, const ParsedImage& image);

// Writes the cells into the widget (its size as given).
void ShowGrid(QTableWidget* grid, const GridCells& cells);
// Every row emptied; the size stays.
void EmptyGridRows(QTableWidget* grid);
// Emptied and made as small as it gets (one cell).
void ClearGrid(QTableWidget* grid);
// The texts the widget shows.
GridCells GridShown(const QTableWidget* grid);
