#pragma once
// The text table of every calibration series in memory, as the live-test
// windows show it: a column per series (oldest first) headed by the sensor
// in the engineer's words (CalibrationSensorTitle), a second head line
// "величина" and "код" over the numbers, then a row per point of its value
// (three decimals) and its code as the ".klb" file writes it (KlbCodeText),
// each right-aligned; lines end CR LF. A
// column is as wide as its head with a blank after it, or its numbers.

#include <QFont>
#include <string>
#include <vector>

// Sorts every calibration series by code on the way, so it runs on the
// user-interface thread only.
std::string FormatKlbTable();

// The sensors of the calibration series in memory, oldest first, each once:
// the series' names up to their first '&' (as stored; shown through
// CalibrationSensorTitle). The user-interface thread only.
std::vector<std::string> CalibrationSensors();

// The font of the memos that show such a table (and the counting
// characteristic's points): the text is padded in characters, so its columns
// stand under their heads only where every character has one width. DejaVu
// Sans Mono is named (the program installs it) rather than the desktop's
// fixed font, which may be a face whose Cyrillic is not as wide as its
// digits.
QFont TableTextFont();
