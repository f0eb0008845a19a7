#pragma once
// The rows of a survey data file turned into the records of the series they
// fill, without a window: which series each channel of the file goes to, and
// the records each row adds to them, in the layout a series stores (a float
// index, then the value bytes). The survey window's thread then appends the
// records in bulk; the decoding itself can run on any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A channel name that names the index series of the window ("ВремяДата").
bool IsSurveyIndexName(const std::string& name);

// Where the channels of a file go. Series are numbered in the order the
// window makes them: the index series first, then the coil series and the
// curves in the order of their first channel.
struct SurveyFileLayout {
    enum class Entry {
        Time,   // a time in seconds: sets the abscissa; stored as its own value
        Coil,   // the coil row of ВЕРОН, skipped when it is all ones
        Value,  // one float
    };
    struct Channel {
        Entry entry;
        size_t series;  // the series the channel's records go to
        size_t bytes;   // bytes of the channel in a row
    };
    std::vector<Channel> channels;  // in the order of the names
    // Per series: bytes of one record, index included.
    std::vector<size_t> recordBytes;
    size_t rowBytes = 0;
};

inline constexpr size_t kSurveyIndexSeries = 0;

SurveyFileLayout SurveyFileLayoutOf(const std::vector<std::string>& names,
                                    const std::string& deviceType);

// Decodes whole rows in order, keeping the abscissa between calls: the first
// time of the file is the start, and every value is stored at the minutes
// from it of the time entry before it.
class SurveyRowDecoder {
  public:
    explicit SurveyRowDecoder(const SurveyFileLayout& layout) : layout_(layout) {}

    // Appends the records of the rows (a whole number of them) to out, one
    // array per series.
    void Decode(std::span<const uint8_t> rows, std::vector<std::vector<uint8_t>>& out);

    bool Started() const { return started_; }
    // The first time of the file, in seconds.
    int32_t Start() const { return start_; }

  private:
    const SurveyFileLayout& layout_;
    bool started_ = false;
    int32_t start_ = 0;
    float x_ = 0;
};
