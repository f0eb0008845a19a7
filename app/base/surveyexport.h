#pragma once
// The survey on the screen as files: the survey data file (a "Version3.0"
// record holding channel names and rows), the LAS 2.0 text and the table of
// the spreadsheet, all sampled at one step over one interval. Nothing here
// touches a window: the save handler collects the series, asks where to put
// the files and writes what BuildSurveyExport made.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/lasheader.h"

class DATA;
class LINK;
class OBJ;

// The index of a series: its TypeIndex text. Time and date indices are in
// minutes, depth in metres.
enum class IndexKind { None, Time, Date, Depth };
IndexKind IndexKindOf(const DATA& series);
inline bool IsTimeKind(IndexKind k) {
    return k == IndexKind::Time || k == IndexKind::Date;
}
// "время", "дата", "глубина" or empty.
const char* IndexKindText(IndexKind k);
IndexKind IndexKindFromText(const std::string& text);

// The part of an object's name before the first '&'.
std::string NamePiece(const OBJ& object);

// The series of the plot plan and then of the decay plan (float curves and
// multi-channel series), in the order the object tree returns them. Series
// without an index kind are left out: they cannot be sampled on the
// survey's axis, and a file naming them would promise values it lacks.
std::vector<DATA*> SurveySaveList(const std::string& plotPlan, const std::string& decayPlan);

// The label list of the time or depth series of the list (the last one
// wins), sorted; null when there is none.
LINK* SurveyLabelList(const std::vector<DATA*>& list);

// One stretch of the survey to save: the whole survey, or the abscissae of
// two interval labels (minutes or metres).
struct SurveyInterval {
    bool whole = true;
    float begin = 0;
    float end = 0;
};
// Where the curves of the list hold samples, in index units (minutes or
// metres), of the index kind of the first series. A live survey's time
// series keeps only its first sample and the end of the time axis, which
// lies before or past the newest sample as the axis is stretched: so the
// sampled curves give the range; the first series alone (from its record 1
// to its last) only when nothing else holds samples.
struct SurveySpan {
    bool sampled = false;  // found on the sampled curves
    double begin = 0;
    double end = 0;
};
SurveySpan SurveySampledSpan(const std::vector<DATA*>& list);

// Whether a series takes its values through another series (the column view
// of a multi-channel series): its elements are that series'.
bool IsColumnView(const DATA& series);

// The series whose records are the survey's samples: of the series of the
// list indexed as the first one is, and that hold their own records (not a
// column view of another), the one holding the most, of those the one
// spanning the most. A live survey's time series keeps only its first sample
// and the end of its axis: its samples are in the curves. Null when the list
// has none.
DATA* SurveySampleAxis(const std::vector<DATA*>& list);

// The records of axis whose indices lie in an interval (minutes or metres):
// from the first at or after begin up to the last before end, or at end too
// when closed; whole: all of them. stop is past the last.
struct SampleRecords {
    unsigned long first = 1;
    unsigned long stop = 1;
};
SampleRecords SampleRecordsWithin(DATA& axis, double begin, double end, bool whole,
                                  bool closed = true);

// Pairs (1,2), (3,4), ... of the interval labels of the list (an odd last
// label is ignored, a pair of which either is not an interval label is
// skipped); the whole survey when the list has no labels.
std::vector<SurveyInterval> SurveySaveIntervals(LINK* labels);

struct SurveyOutputs {
    bool dev = false;
    bool las = false;
    bool excel = false;
};

struct SurveyExport {
    // Why nothing can be written; empty when the export was built.
    std::string error;
    // Why the table was left out (too many rows for a workbook); the other
    // outputs are built.
    std::string tableError;
    IndexKind kind = IndexKind::None;
    // The sampled range: seconds (time) or centimetres (depth).
    double begin = 0;
    double end = 0;
    // The step of the rows: seconds (a whole number of the samples' own) or
    // centimetres.
    long step = 0;
    size_t rows = 0;
    std::vector<uint8_t> dev;
    std::string las;  // Windows-1251, CR LF
    // Row 0 the headers, then one row per saved row; rows are as long as
    // the header row.
    std::vector<std::vector<std::string>> table;
};

// The rows of every series of the list over the interval, the first series
// giving the index kind and bounding the range. A time survey's rows are its
// own samples (those of SurveySampleAxis): from the first inside the
// interval, one every step seconds, the step taken to the nearest whole
// number of the samples' own; each series gives its record at the row's
// sample, and a step no sample stands at (one the poll missed) is a row of
// no values. A depth survey is sampled every step centimetres from the first
// depth, between its records. No row lies past the newest sample; a begin a
// float hair off a whole second or centimetre is taken for it, so that the
// rows carry the samples' clock time. progress gets 0..100.
SurveyExport BuildSurveyExport(const std::vector<DATA*>& list, const SurveyInterval& interval,
                               long step, const std::string& deviceModel,
                               const SurveyOutputs& outputs,
                               const std::function<void(int)>& progress = {});

// Rows a sheet of the workbook takes.
inline constexpr size_t kSurveySheetRows = 65536;

// Writes the table into a new workbook, 65,536 rows per sheet (the header on
// the first only), and saves it as file (".xlsx" added). The user is told
// when the workbook cannot be made or saved. False when nothing was saved.
bool WriteSurveyWorkbook(const std::vector<std::vector<std::string>>& table,
                         const std::filesystem::path& file);
