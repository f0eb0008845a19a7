#pragma once
// "Старт"/"Стоп" of the live-test windows: while the accumulation runs, each
// tick is counted and each channel's readings that came are averaged (a
// reading that did not come has no share in the mean); "Старт" begins anew.

#include <QAbstractButton>
#include <QLabel>
#include <cstdint>
#include <optional>

#include "livetest/livetexts.h"

class LiveAccumulation {
  public:
    // The button's click: the button then shows the other caption. True when
    // an accumulation begins, so the window clears its means.
    bool Toggle(QAbstractButton* button) {
        button->setText(running_ ? "Старт" : "Стоп");
        running_ = !running_;
        if (running_) ticks_ = 0;
        return running_;
    }
    // A tick: counted and shown in count while the accumulation runs; false
    // when it does not run.
    bool Tick(QLabel* count) {
        if (!running_) return false;
        ++ticks_;
        SetText(count, Printed("%u", ticks_));
        return true;
    }
    uint32_t Ticks() const { return ticks_; }

  private:
    bool running_ = false;
    uint32_t ticks_ = 0;
};

// The mean of one channel's readings, shown with format after each one.
class LiveMean {
  public:
    template <class T>
    void Add(const std::optional<T>& reading, QLabel* label, const char* format) {
        if (!reading) return;
        sum_ += double(*reading);
        ++count_;
        SetText(label, Printed(format, sum_ / count_));
    }
    void Clear() { *this = {}; }

  private:
    double sum_ = 0;
    uint32_t count_ = 0;
};
