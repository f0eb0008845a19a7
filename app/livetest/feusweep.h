#pragma once
// The sweep of the photomultiplier's counting characteristic (the working
// record saved, the photomultiplier on, each voltage set and its count
// averaged, then the photomultiplier off and the saved record written back)
// and the thread a window runs sweeps on.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "livetest/feucharacteristic.h"

// The sweep's waits, settable in tests: the settling after the first
// voltage is set, the pause before each step's readings, and the pause after
// each reading in the ':' dialect.
struct FeuSweepWaits {
    int settleMs = 8500;
    int stepMs = 1500;
    int asciiReadingMs = 1500;
};
FeuSweepWaits& SweepWaits();

// What a sweep tells its window, from the sweep's thread.
struct FeuSweepReport {
    std::function<void(int volts)> voltageSet;  // "Напряжение ФЭУ=%dВ" in CURRWORKU
    std::function<void(const std::string&)> status;  // the status bar
    std::function<void(float volts, float mean)> point;
};

// How a sweep waits and learns that it is to stop.
struct FeuSweepControl {
    std::function<bool()> stopped;
    // Waits ms, or less when the sweep is stopped meanwhile.
    std::function<void(int ms)> wait;
};

enum class FeuSweepEnd {
    NotStarted,  // the working record could not be read: nothing was switched or written
    Completed,   // every step was made
    Stopped,     // stopped between or during steps
};

// One sweep in the dialect of the command line, with the coefficient the
// window holds. The photomultiplier is switched off and the saved record
// written back whenever the sweep started, however it ends.
FeuSweepEnd RunFeuSweep(const FeuSweepParams& params, float coefficient,
                        const FeuSweepControl& control, const FeuSweepReport& report);

// What a sweep told, for the window's thread to take.
struct FeuSweepEvent {
    enum Kind { VoltageSet, Status, Point, Finished } kind = Status;
    int volts = 0;
    std::string text = {};
    float u = 0, mean = 0;
    FeuSweepEnd end = FeuSweepEnd::Completed;
};

// The thread of a window's sweeps: idle until Start, one sweep at a time,
// Stop ends a sweep within one reading (and it then switches off and
// restores like any other), the destructor stops and joins. What a sweep
// tells waits in a locked queue until the window's thread takes it.
class FeuSweeper {
  public:
    FeuSweeper();
    ~FeuSweeper();
    FeuSweeper(const FeuSweeper&) = delete;
    FeuSweeper& operator=(const FeuSweeper&) = delete;

    // False when a sweep is running or still ending.
    bool Start(const FeuSweepParams& params, float coefficient);
    void Stop();
    // From Start until the sweep has ended (switched off and restored).
    bool Running() const { return busy_.load(); }
    // The events told since the last call, in order.
    std::vector<FeuSweepEvent> Take();

  private:
    void Loop(std::stop_token stop);
    void Tell(FeuSweepEvent event);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
    bool requested_ = false;  // under mutex_
    FeuSweepParams params_;
    float coefficient_ = 0;
    std::mutex eventsMutex_;
    std::vector<FeuSweepEvent> events_;
    std::jthread thread_;  // last: joined before the members above go
};
