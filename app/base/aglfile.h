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

// Half the hundredth the index line gives an index in: how far a record may
// stand from its step, besides the float index's own spread.
inline constexpr double kIndexHalfHundredth = 0.005;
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
// A time curve is written record by record: begin is its first record and
// the step the longest one (in hundredths of a second, as the index line
// gives it) at which every record stands on a step of its own, so that each
// value of the file is a record at its own instant and a step no record
// stands at holds the curve's null value, never a value made up between two
// records. Records that change their period (a schedule) thus get a step
// finer than any of their periods. Where no such step exists within the
// index line's hundredths, or it would make the file larger than
// kAglMaxSamples, the step is the records' own (their median spacing), and
// a record standing between its steps is left out, never moved: the plan
// counts them, and the export says so.
// A depth curve is written record by record the same way, in metres: begin
// is its least depth on the index line's hundredths, the step the longest
// one dividing 0.1 m at which every record stands on a step of its own (to
// within half a hundredth), and end the step of its greatest depth, so that
// records closer together than 0.1 m, or off its grid, are each in the file
// at their own depth and no value stands past the last. Records sharing a
// step (a stop) give one value, the last of them measured, and are told.
// Where that step would make the file larger than kAglMaxSamples, or float
// depths no longer tell hundredths apart, the step is 0.1 m and a record
// standing between its steps is left out and counted.
struct AglPlan {
    std::string error;  // empty when the curve can be exported
    int kind = 0;
    double begin = 0;
    double end = 0;  // begin + count steps
    double step = 0;
    long long count = 0;  // steps; count + 1 samples
    // How far a record may stand from its step's index and still be the
    // value there: half the index line's hundredth, with the float minutes'
    // or metres' own spread.
    double tolerance = 0;
    long long records = 0;  // the curve's records
    // Records the file leaves out: standing between the steps, or (time) at
    // the instant of an earlier record.
    long long leftBetween = 0;
    long long leftSameInstant = 0;
    // Depth records sharing a step with another: the groups, the records
    // in them that are not written, and the largest group with its depth.
    long long sharedGroups = 0;
    long long sharedLeftOut = 0;
    long long largestGroup = 0;
    double largestGroupDepth = 0;
    // What the export tells of the plan besides the file, without the
    // curve's name: records left out and why, records that shared a depth
    // and which was kept (empty when every record is in as it stands).
    std::string notice;
};
AglPlan PlanAglCurve(DATA& series);

// How far a time record may stand from an instant and still be the record
// at that instant: half a hundredth of a second, with the spread float
// minutes give records up to widestSeconds from their origin.
double RecordInstantTolerance(double widestSeconds);
// The longest step, in hundredths of a second, at which every record of the
// time curves from `from` to `to` (seconds) stands at a step of its own,
// counted from the first of them: the step the AGL export writes them at; 0
// when there is none.
double RecordsOwnStep(const std::vector<DATA*>& curves, double from, double to);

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
    std::string notice;    // "Кривая <name>: " and the plan's notice; empty when none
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
