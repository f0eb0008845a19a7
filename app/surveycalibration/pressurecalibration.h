#pragma once
// Pressure against temperature from a survey: the instrument is held at NT
// reference temperatures and at each taken up through NP reference
// pressures and down again; every pressure step of "P,ед.ацп" and every
// temperature stage of "Tp,ед.ацп" is marked with a pair of labels.
//
// The table, cells (column, row): (0, 0) kPressureTableCorner; row 0 the
// temperatures in °C and column 0 the pressures in МПа, typed by the
// engineer into cells whose hints say so; (c, r), r = 1 .. NP, the
// pressure codes of temperature c; row NP + 1 empty; (0, NP + 2) "Tp" and
// the temperature codes. Written as one paragraph "Давление<Tp>ед" of
// (pressure, code) lines per temperature and "ТемператураДавления" of
// (temperature, Tp code) lines, three ways by the family's PressureGroup
// (the instrument table's column):
//
//   Lof3S   a new file; lines of the texts, table order
//   Veron   in place; lines of the texts, table order
//   Keb     in place; numbers "%.3f %.0f", paragraphs by ascending
//           temperature code, lines by ascending code
//
// In place, the chapter's old pressure paragraphs (names holding
// "Давление") and "ТемператураДавления" are replaced. Only complete lines
// are written (both cells filled), and the file changes only when every
// text written reads as a number.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instrumentcolumns.h"
#include "surveycalibration/calibrationsteps.h"
#include "surveycalibration/keycalibration.h"

// The corner of the table and the hints of its empty reference cells: what
// column 0 and row 0 take, with their units.
inline constexpr const char* kPressureTableCorner = "Давление, МПа \\ Температура, °C";
inline constexpr const char* kReferencePressureHint = "давление, МПа";
inline constexpr const char* kReferenceTemperatureHint = "температура, °C";

// The table of NT temperatures and NP pressures with the means of the
// "Tp,ед.ацп" series (each series fills row NP + 2 from column 1, the last
// one standing) and of the "P,ед.ацп" series (each grouped into columns by
// FillPressureCodes, the last one standing).
KlbGrid PressureTable(int temperatureSteps, int pressureSteps,
                      const std::vector<PairMeans>& temperatureCodes,
                      const std::vector<PairMeans>& pressureCodes);

// The hints of the reference pressures (column 0, rows 1 .. NP) and the
// reference temperatures (row 0, columns 1 .. NT).
CellHints PressureTableHints(int temperatureSteps, int pressureSteps);

// The paragraphs of the accepted table for the group; nothing, and *fault
// told, when a text to be written is not a number.
std::optional<std::vector<KlbParagraphText>> PressureParagraphs(PressureGroup group,
                                                                const KlbGrid& table,
                                                                int temperatureSteps,
                                                                int pressureSteps,
                                                                std::string* fault);

// The procedure of the key K.
void SurveyPressureCalibration(KeyCalibrationContext& context);
