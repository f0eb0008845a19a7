#pragma once
// The protocol of a pressure calibration ("<base>_P"): the header, the
// accepted table (temperatures in row 14, the pressures and codes from row
// 16, the "Tp" row below them) in boxed cells, and the footer. H = NT / 2
// places the title over the middle of the table.

#include <string>

#include "plot/calibrationtable.h"

class ExcelWorksheet;

void FillPressureProtocol(ExcelWorksheet& sheet, const KlbGrid& table, int temperatureSteps,
                          int pressureSteps, const std::string& model, unsigned number);
