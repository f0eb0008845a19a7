#pragma once
// The extremes of a float curve's records by blocks, so that a redraw asks
// for the extremes of a device column's records (or whether a stretch of
// records lies inside the ordinate window) in a few dozen steps however many
// records the column holds.
//
// Level 0 keeps, for every block of kBlockRecords records, the lowest and
// highest abscissa and ordinate and whether either holds a NaN; each level
// above keeps the same for kFanout entries of the level below. At 8 bytes a
// record that is 20 bytes for 512 bytes of records, under 5% with every
// level counted.
//
// The summary does not hold the records: every call gets the buffer it
// summarises. It follows appends by extending itself (amortised O(1) a
// record) and is rebuilt whole after any other edit, which the series tells
// it by a new edit stamp. Like the records themselves it belongs to the
// thread that holds the series; Bring and the queries after it are to be
// called under one lock when two threads may draw the same series.

#include <cstddef>
#include <cstdint>
#include <vector>

struct POSITIONPHYS;

namespace grafon {

// Extremes of a stretch of records, NaN left out of the extremes and told
// apart for each axis.
struct RecordExtremes {
    float minX, maxX, minY, maxY;
    bool nanX, nanY;
};

// Extremes of records[from, to) read one by one, four at a step where the
// processor allows (the column reduction's plain scan and the summary's
// blocks both read with it).
RecordExtremes ScanRecords(const POSITIONPHYS* records, size_t from, size_t to);

class RecordSummary {
  public:
    static constexpr size_t kBlockRecords = 64;
    static constexpr size_t kFanout = 8;

    // Makes the summary cover records[0, count) as they are at edit stamp
    // stamp: extended when only appends came since the last call, else
    // rebuilt.
    void Bring(const POSITIONPHYS* records, size_t count, uint64_t stamp);
    // Takes as its own a summary made elsewhere of records[0, count) but
    // record 0 (a series fills its record 0 in when it takes records made
    // ready elsewhere), summing record 0's block and the entries above it
    // again, as at edit stamp stamp. A summary of another count is not
    // taken: the next Bring builds one.
    void Adopt(RecordSummary&& made, const POSITIONPHYS* records, size_t count, uint64_t stamp);
    // Forgets everything (the memory too).
    void Clear();
    size_t Covered() const { return covered_; }
    // Bytes the summary holds.
    size_t Bytes() const;

    // Extremes of records[from, to), to at most Covered(); from < to.
    RecordExtremes Extremes(const POSITIONPHYS* records, size_t from, size_t to) const;
    // The first record of [from, to) whose ordinate is NaN or lies outside
    // [lo, hi]; to when there is none.
    size_t FirstOutside(const POSITIONPHYS* records, size_t from, size_t to, float lo,
                        float hi) const;

  private:
    struct Entry {
        float minX, maxX, minY, maxY;
        uint32_t nan;  // bit 0 an abscissa, bit 1 an ordinate
    };
    static Entry Of(const POSITIONPHYS* records, size_t from, size_t to);
    static void Fold(Entry& into, const Entry& e);
    static bool Inside(const Entry& e, float lo, float hi) {
        return !(e.nan & 2) && e.minY >= lo && e.maxY <= hi;
    }
    // Records one entry of level l stands for.
    static size_t Span(size_t level);

    std::vector<std::vector<Entry>> levels_;
    size_t covered_ = 0;
    uint64_t stamp_ = 0;
};

// Records of a series read in place with their summary: point k of a run
// handed to the reduction is records[first + k].
struct SummarisedRecords {
    const RecordSummary* summary;
    const POSITIONPHYS* records;
    size_t first;
};

}  // namespace grafon
