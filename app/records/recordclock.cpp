#include "records/recordclock.h"

RecordClock::RecordClock(std::span<const uint8_t> periods, std::span<const uint8_t> counts,
                         unsigned unitsPerMinute)
    : unitsPerMinute_(unitsPerMinute == 0 ? 60 : unitsPerMinute) {
    for (size_t i = 0; i < 8 && i < periods.size(); ++i) periods_[i] = periods[i];
    for (size_t i = 0; i < 8 && 3 * i + 2 < counts.size(); ++i)
        counts_[i] = uint32_t(counts[3 * i]) | uint32_t(counts[3 * i + 1]) << 8 |
                     uint32_t(counts[3 * i + 2]) << 16;
}

void RecordClock::Count() {
    ++counter_;
    if (counter_ > counts_[interval_]) {
        if (interval_ + 1 < int(counts_.size())) ++interval_;
        counter_ = 0;
    }
}

long double RecordClock::SkipRecords(uint32_t skipRecords, long double startMinutes) {
    for (uint32_t k = 0; k < skipRecords; ++k) {
        Count();
        Step();
    }
    if (startMinutes != 0) startMinutes += Minutes();
    units_ = 0;
    return startMinutes;
}
