#pragma once
// The progress of a record walk: the offset of every few thousandth record
// goes to the report, so a long walk shows it moving without paying for a
// report per record.

#include <cstddef>
#include <functional>

class WalkProgress {
  public:
    static constexpr size_t kRecords = 4096;

    explicit WalkProgress(const std::function<void(size_t offset)>& report) : report_(report) {}

    void Record(size_t offset) {
        if (report_ && ++since_ == kRecords) {
            since_ = 0;
            report_(offset);
        }
    }

  private:
    const std::function<void(size_t offset)>& report_;
    size_t since_ = 0;
};
