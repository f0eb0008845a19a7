#pragma once
// The AGL export of survey curves: an index text file "agl" in the work
// folder, one line per exported curve, and one file of float32 samples per
// curve taken at an even step from its first to its last index.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class DATA;

// Record kinds of the index line.
inline constexpr int kAglTimeKind = 44;
inline constexpr int kAglDepthKind = 11;
inline constexpr double kAglDepthStep = 0.1;
// The most samples one curve's data file may hold (40 MB of float32):
// 1,000 km of depth at 0.1 m, or 115 days at one second.
inline constexpr long long kAglMaxSamples = 10'000'000;

// "температура", "давление", "локатор", "гк" or "другое" by the curve's
// name (its mnemonic with or without a unit: "P,МПа" is a pressure as "P"
// is), and the matching curve type code 2, 3, 5, 6 or 0.
const char* AglTypeWord(const std::string& name);
int AglCurveType(const std::string& name);

// "%-20.20s" with the width counted in characters.
std::string AglField(const std::string& text);
// A line of the curve choice list: name piece, type word and index kind.
std::string AglListLine(const std::string& name, const std::string& typeWord,
                        const std::string& kind);

struct AglCandidate {
    DATA* series = nullptr;
    std::string line;
};
// Every float curve or multi-channel series drawn on a surface whose name
// contains the plot plan's name, but the time and depth series, oldest first.
std::vector<AglCandidate> AglCandidates(const std::string& plotPlan);

// What tells one exporter's AGL files from another's.
struct AglWriteOptions {
    // The name clock to take data file names from; null: the program-wide
    // one (NextAglNameOffset).
    uint16_t* nameClock = nullptr;
};

// Where and how a curve is sampled. Time curves: seconds; depth: metres.
// A time curve is written record by record: begin is its first record, the
// step its records' own (the median distance between neighbours, to the
// hundredth of a second the index line gives), and each record goes to the
// step nearest its instant; a step no record stands at holds the curve's
// null value, never a value made up between two records. A depth curve is
// sampled every 0.1 m from its first depth, between its records.
struct AglPlan {
    std::string error;  // empty when the curve can be exported
    int kind = 0;
    double begin = 0;
    double end = 0;  // begin + count steps
    double step = 0;
    long long count = 0;  // steps; count + 1 samples
};
AglPlan PlanAglCurve(DATA& series);

// The first five characters of the curve name and "%03d%02d%02d" of the day
// of the year (from 0), hour and minute of the local time `when`; a
// character that Windows-1251 lacks or a Windows file name cannot hold is
// written '_'.
std::string AglDataFileName(const std::string& curveName, std::time_t when);

// The program-wide name counter: seconds added to the clock of each new
// data file name, 60 more for every name handed out.
uint16_t NextAglNameOffset();
// The same for a name clock of its own (one per viewer class).
uint16_t NextAglNameOffset(uint16_t& clock);

struct AglWrite {
    std::string error;     // empty on success
    bool stopped = false;  // stopped by the caller: no file was made
    std::filesystem::path dataFile;
    std::string indexLine;  // UTF-8, with its CR LF
};
// Writes one curve: a new data file in folder under a name no file there
// has yet, then its line appended to folder/"agl". progress gets 0..100;
// stop, asked as the samples are written, ends the curve with no file and
// no index line.
// What the user is told after an export: the folder the data files went to,
// their names and the index file beside them (empty when none was written).
// The files go to the work folder without a choice of place, so the export
// says where.
std::string AglWrittenText(const std::filesystem::path& folder,
                           const std::vector<std::string>& dataFiles);

AglWrite WriteAglCurve(DATA& series, const std::string& curveName,
                       const std::filesystem::path& folder,
                       const std::function<void(const std::string& file)>& started = {},
                       const std::function<void(int)>& progress = {},
                       const std::function<bool()>& stop = {},
                       const AglWriteOptions& options = {});
