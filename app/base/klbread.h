#pragma once
// Reading an instrument's ".klb" calibration file without changing it: the
// file's paragraphs one by one, and where the file of one instrument lies.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// The lines of a paragraph body: the points of every line from whose start
// two finite numbers are read, value first and code second, in the order
// written (a decimal comma reads as a decimal point, as files made on a
// machine with a Russian locale write it), and every other line that is not
// blank, as it stands, so that a load can name what it left out.
struct KlbBodyLines {
    CalibrationPoints points;
    std::vector<std::string> skipped;
};
KlbBodyLines ReadKlbBody(std::string_view body);
// The points alone.
CalibrationPoints KlbBodyPoints(std::string_view body);

// "<base>/Колибровки/<model>/<model>(<number>).klb": the calibration file of
// one instrument.
std::filesystem::path InstrumentKlbFile(const std::filesystem::path& base, const std::string& model,
                                        unsigned number);
