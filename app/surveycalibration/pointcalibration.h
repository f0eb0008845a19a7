#pragma once
// The one-row calibrations of the key K: N measurements of a raw series,
// each marked with a pair of labels, against references typed by the
// engineer, written as one paragraph of the calibration file, with a
// protocol workbook for the ВЕРОН and КЕБ tools. The table has N + 1
// columns and 2 rows: the captions in column 0, the references in row 0,
// the means in row 1.
//
//   kind                  series              paragraph      file   protocol
//   temperature, ВЕРОН    "T,ед.ацп"          "Температура"  kept   "_T"
//   temperature, КЕБ      "T,ед.ацп"          "Температура"  kept   "_T"
//   dielectric meter      "Показания_прибора" "Диэлькометр"  new    none
//   dielectric, ВЕРОН     "Диэлькометр,ед"    "Диэлькометр"  kept   "_E"
//   gamma, ВЕРОН          "ГК,ед"             "ГК"           kept   "_ГК"
//
// A column goes into the file when its reference begins with a digit, its
// texts with '.' as the decimal mark; the КЕБ temperature instead takes
// every complete column as numbers, "%.3f %.0f" in ascending code; gamma
// writes the dose against the count net of the background of column 1,
// leaving out a reading below the background. Every text written must be a
// number, or the file is left as it was; so is it when there is no line to
// write (the old paragraph stays).

#include <optional>
#include <string>
#include <vector>

#include "base/instrumentcolumns.h"
#include "surveycalibration/calibrationsteps.h"
#include "surveycalibration/keycalibration.h"

class ExcelWorksheet;

// PointKind: base/instrumentcolumns.h (the table gives each family's
// temperature and dielectric kinds).

// The table of n measurements with the means of every series of the kind
// (each fills row 1 from column 1, the last one standing).
KlbGrid PointTable(PointKind kind, int n, const std::vector<PairMeans>& series);

struct PointLines {
    std::string lines;                 // CR LF ends; empty: no paragraph
    std::vector<int> belowBackground;  // gamma columns left out
};
// The paragraph's lines from the accepted table; nothing, and *fault told,
// when a text to be written is not a number.
std::optional<PointLines> PointParagraphLines(PointKind kind, const KlbGrid& table,
                                              std::string* fault);

// The protocol's cells for the table (temperature, ВЕРОН dielectric, gamma).
void FillPointProtocol(ExcelWorksheet& sheet, PointKind kind, const KlbGrid& table,
                       const std::string& model, unsigned number);

// The procedures of the key K; the variant follows the model name.
void SurveyTemperatureCalibration(KeyCalibrationContext& context);
void SurveyDielectricCalibration(KeyCalibrationContext& context);
void SurveyGammaCalibration(KeyCalibrationContext& context);
