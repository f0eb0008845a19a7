#pragma once
// Reading an instrument's ".klb" calibration file without changing it: the
// file's paragraphs one by one, and where the file of one instrument lies.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/calibration_series.h"

enum class KlbReadStatus { Read, Missing, Failed };

// Calls visit with the chapter name, paragraph name and body of every
// paragraph of every chapter, in file order (texts in UTF-8). Nothing on disk
// is created or changed; a missing file is Missing, one that cannot be read
// Failed.
using KlbParagraphVisit = std::function<void(const std::string& chapter,
                                             const std::string& paragraph, std::string_view body)>;
KlbReadStatus ReadKlbParagraphs(const std::filesystem::path& path, const KlbParagraphVisit& visit);

// A point line: exactly two numbers separated by blanks and nothing else,
// value first and code second. A number is an optional sign, digits with at
// most one decimal point and an optional exponent; a decimal comma reads as
// a decimal point, as files made on a machine with a Russian locale write
// it. Two numbers joined by a comma, a letter inside a number, a third
// field, a hex form or a value that is not a finite float make no point.
std::optional<CalibrationPoint> KlbPointLine(std::string_view line);

// The lines of a paragraph body: the points of its point lines in the order
// written, and every other line that is not blank, as it stands (trailing
// blanks and CR cut), so that a load can name what it left out.
struct KlbBodyLines {
    CalibrationPoints points;
    std::vector<std::string> skipped;
};
KlbBodyLines ReadKlbBody(std::string_view body);
// The points alone.
CalibrationPoints KlbBodyPoints(std::string_view body);

// A line a load left out, with the paragraph (sensor) it is in.
struct KlbSkippedLine {
    std::string sensor;
    std::string line;  // as it stands in the file
};
// What a load tells of the lines it left out: a head line, then one line per
// skipped line, the sensor in the engineer's words and the line quoted;
// empty when none was left out.
std::string KlbSkippedLinesText(const std::vector<KlbSkippedLine>& skipped);

// "<base>/Колибровки/<model>/<model>(<number>).klb": the calibration file of
// one instrument.
std::filesystem::path InstrumentKlbFile(const std::filesystem::path& base, const std::string& model,
                                        unsigned number);
