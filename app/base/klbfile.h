#pragma once
// The ".klb" calibration file: chapters named by the date of a save, one
// paragraph per calibration series named by its sensor, and point lines of
// the value with three decimals, a blank and the code, CR LF, in
// Windows-1251 on disk. A whole code is written without decimals
// ("%.3f %.0f"); a code with a fraction (the dielectric calibration is
// indexed by a ratio of two counts) keeps its digits.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/calibration_series.h"
#include "base/klbread.h"

// The calibration file last chosen in the calibration file dialog; the save
// and load flows of the live-test windows hand it to the routines below.
// Process-wide as a setting: the next dialog proposes it again.
extern std::filesystem::path KlbFilePath;

// The code of a point line: "%.0f" of a whole code, and the fewest digits
// (no exponent) that read back as the same float of any other.
std::string KlbCodeText(float code);

// The file a save writes: the path with one trailing ".klb" removed, and
// ".klb" appended ("a.klb" and "a" both give "a.klb"; a ".klb" inside a folder
// name stays).
std::filesystem::path KlbSavePath(const std::filesystem::path& path);

// The date-and-time text of a chapter name, "%d%s%d %d_%d_%d" of day, Russian
// month abbreviation, year, hours, minutes and seconds of local time.
std::string KlbDateStamp(std::time_t when);

// Replaces the first chapter of the file with a new chapter named chapterName
// (by default the date stamp of now) at the end of the file. It holds one
// paragraph per calibration series, oldest series first, each beginning with
// the lines of the first paragraph of that name in the replaced chapter and
// going on with the series' points in code order; the replaced chapter's
// other paragraphs follow unchanged. A missing file is created. The file is
// replaced whole, so a failed save leaves the old file as it was. False when
// the file could not be read or written.
bool SaveCalibrationsToKlb(const std::filesystem::path& path);
bool SaveCalibrationsToKlb(const std::filesystem::path& path, const std::string& chapterName);
// Whether any calibration series holds a point, so that a save has some to
// write.
bool CalibrationPointsInMemory();

// Deletes every calibration series, then makes one new series per paragraph
// of every chapter ("<paragraph>&KOLIBR", points from the lines that hold two
// finite numbers, value first, sorted by code). Each "Давление" paragraph
// whose name carries a key enters PressureTableList; one whose name holds
// "ед" sets KlbRawTemperatureFlag. The list's first count entries are then
// sorted by key. The file is only read: a missing file is not created, and
// leaves no series, a count of 0 and the answer false.
bool LoadCalibrationsFromKlb(const std::filesystem::path& path, size_t& count);
// The same by other rules: without pressureTables no entry is made in
// PressureTableList, KlbRawTemperatureFlag stays as it was and the series get
// the library's default room; without sorted the points stay in file order.
struct KlbLoadRules {
    bool pressureTables = true;
    bool sorted = true;
};
bool LoadCalibrationsFromKlb(const std::filesystem::path& path, size_t& count,
                             const KlbLoadRules& rules);

// What the load of a live-test window takes from a file, read whole first:
// for each sensor the last of its paragraphs (in file order, so of the
// newest chapter, as a save puts it last) from which a point reads.
struct KlbFileCalibrations {
    struct Taken {
        std::string sensor;
        std::string chapter;       // the chapter the paragraph is in
        bool severalChapters;      // paragraphs of the sensor are in more than one chapter
        CalibrationPoints points;  // in the order of the lines
    };
    using Skipped = KlbSkippedLine;
    std::vector<Taken> taken;         // in the order of each sensor's first paragraph
    std::vector<std::string> unread;  // sensors of no point read: the window's stay
    std::vector<Skipped> skipped;     // lines that are neither blank nor "value code"
};
// Nothing when the file cannot be read (a missing one is not created).
std::optional<KlbFileCalibrations> ReadKlbCalibrations(const std::filesystem::path& path);

// What the load of a live-test window took from a file.
struct KlbMerge {
    size_t pressureTables = 0;         // PressureTableList entries now in force
    std::vector<std::string> sensors;  // the sensors taken, in file order, each once
};
// The load of a live-test window: the calibration series of the sensors
// taken give way to the file's (one series per sensor, by the rules as
// above); the others stay, so a file of one sensor takes no other
// calibration from the window, and a paragraph none of whose lines read
// takes none either. With rules.pressureTables, PressureTableList keeps
// those of its first pressureCount entries whose series stay and takes the
// file's after them, sorted by key, and KlbRawTemperatureFlag tells whether
// a table in force is keyed by raw codes ("ед").
KlbMerge MergeCalibrations(const KlbFileCalibrations& file, size_t pressureCount,
                           const KlbLoadRules& rules = {});
// The same from the file; a file that cannot be read changes nothing
// (nothing is returned).
std::optional<KlbMerge> MergeCalibrationsFromKlb(const std::filesystem::path& path,
                                                 size_t pressureCount,
                                                 const KlbLoadRules& rules = {});
