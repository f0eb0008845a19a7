#pragma once
// The time axis of a record walk: the measurement schedule's eight intervals,
// each with a period and a count, and the running time of the records.
//
// Interval accounting, once per measurement record before its values are
// stored: c = c + 1, and when c passes the interval's count the next interval
// opens with c = 0. The first interval so takes n(0) records and every later
// one n(i) + 1. The index stays at the last interval once it reaches it.
//
// The time is kept as a whole number of period units (seconds, or tenths of a
// second for ГОЗ) and turned into minutes on reading, so the thousandth and
// the millionth record lie exactly where the schedule puts them: no sum of
// rounded steps drifts.

#include <array>
#include <cstdint>
#include <span>

class RecordClock {
  public:
    // periods: eight bytes; counts: eight u24 little-endian (24 bytes at
    // least). unitsPerMinute: 60 for periods in seconds, 600 in tenths.
    RecordClock(std::span<const uint8_t> periods, std::span<const uint8_t> counts,
                unsigned unitsPerMinute);

    // The accounting of one record.
    void Count();
    // The time step after a record: the period of the current interval.
    void Step() { units_ += periods_[interval_]; }
    // The running time of the record in hand, in minutes.
    double Minutes() const { return double(units_) / unitsPerMinute_; }

    // The records of the recording that precede the dump: accounting and
    // time step skipRecords times. Then, when startMinutes is not 0, the
    // skipped time is added to it; the running time starts again at 0 while
    // the interval and its counter carry on. Returns the start of the dump's
    // first record (startMinutes, or startMinutes + skipped time).
    long double SkipRecords(uint32_t skipRecords, long double startMinutes);

    uint8_t Interval() const { return interval_; }
    uint32_t Counter() const { return counter_; }

  private:
    std::array<uint8_t, 8> periods_{};
    std::array<uint32_t, 8> counts_{};
    unsigned unitsPerMinute_;
    uint8_t interval_ = 0;
    uint32_t counter_ = 0;
    uint64_t units_ = 0;
};
