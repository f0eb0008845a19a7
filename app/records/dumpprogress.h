#pragma once
// The progress of a dump walk: bytes walked of the whole, reported whenever
// the percentage changes, and the report the progress window shows.

#include <cstddef>
#include <functional>

class ProgressChannel;

// Progress of a dump walk: bytes walked so far of the total. Called only when
// the percentage changes, from whichever thread walks.
using DumpProgress = std::function<void(size_t done, size_t total)>;

// Reports into the channel as "Обработано %u байт" and the percentage.
DumpProgress ChannelDumpProgress(ProgressChannel& channel);

// Calls progress whenever the percentage of done/total changes; cheap enough
// to ask at every record.
class DumpProgressMeter {
  public:
    DumpProgressMeter(const DumpProgress& progress, size_t total);
    void At(size_t done) {
        if (progress_ && done >= next_) Report(done);
    }

  private:
    void Report(size_t done);
    const DumpProgress& progress_;
    size_t total_;
    size_t next_ = 0;
};
