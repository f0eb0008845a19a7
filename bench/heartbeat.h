#pragma once
// How long the window's thread goes without serving its event loop while a
// piece of work runs on it: the longest gap between the ticks of a 1 ms
// timer, counting the stretch before the first tick and after the last.
// The gaps can be told apart by phase (say, reading and then showing), as
// the caller's phase function tells at each tick.

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

class Heartbeat {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Heartbeat(std::function<int()> phase = {}) : phase_(std::move(phase)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Note(Clock::now()); });
    }

    void Start() {
        worst_.fill(0);
        last_ = Clock::now();
        timer_.start();
    }
    // The longest gap of the run, in milliseconds.
    double Stop() {
        Note(Clock::now());
        timer_.stop();
        return *std::max_element(worst_.begin(), worst_.end());
    }
    // The longest gap of a phase (0 or 1) in the last run.
    double WorstMs(int phase) const { return worst_[size_t(phase)]; }

  private:
    void Note(Clock::time_point now) {
        const size_t p = phase_ ? size_t(std::clamp(phase_(), 0, 1)) : 0;
        worst_[p] = std::max(worst_[p], std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }

    std::function<int()> phase_;
    QTimer timer_;
    Clock::time_point last_;
    std::array<double, 2> worst_{};
};
