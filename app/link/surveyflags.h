#pragma once
// The flags a live survey's poll thread shares with the rest of the program.
//
// SurveyStop: set by the survey window when it closes or prepares the tool;
// the thread leaves its loop and writes 0 back as its acknowledgement.
// SurveyPause: while set, the poll thread keeps off the port. A routine that
// needs the port during a survey takes a SurveyPauseScope, which sets the
// flag and waits until the thread says it is idle, so the two never
// interleave multi-step exchanges.
// SurveyDeviceNumber: the polled instrument's number, shown by the window.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>

// Process-wide, as the one survey poll thread and every other user of the
// one port share them.
extern std::atomic<uint8_t> SurveyStop;
extern std::atomic<uint8_t> SurveyPause;
// Process-wide: the poll thread writes it, the survey window shows it.
extern std::atomic<uint16_t> SurveyDeviceNumber;
// The instrument number the live-test windows put in their file names; a
// live survey's redraw sets it to the low byte of the polled number. The
// survey's own calibration files take the window's whole 16-bit number,
// never this byte, which 210, 466, 722, ... share.
// Process-wide: the instrument in hand, which the windows of a session share.
extern std::atomic<uint8_t> DeviceNumber;

// How long a pause waits for the thread to finish the cycle it is in: a cycle
// is at most a handful of Modbus requests of a few tries each.
inline constexpr std::chrono::milliseconds kSurveyPauseAckBound{8000};

class SurveyPauseScope {
  public:
    // Sets SurveyPause and waits (at most bound) until no poll thread is in a
    // cycle. Acknowledged() tells whether the wait ended in time.
    explicit SurveyPauseScope(std::chrono::milliseconds bound = kSurveyPauseAckBound);
    // Clears SurveyPause (pauses nest: the last scope clears it).
    ~SurveyPauseScope();
    SurveyPauseScope(const SurveyPauseScope&) = delete;
    SurveyPauseScope& operator=(const SurveyPauseScope&) = delete;
    bool Acknowledged() const { return acknowledged_; }

  private:
    bool acknowledged_ = false;
};

// Counts of one poll thread's turns, for its owner to watch: the cycles it
// began, and the times it woke up and stayed off the port because a pause
// was set (about every 50 ms while the pause lasts).
struct SurveyTurns {
    std::atomic<uint64_t> cycles{0};
    std::atomic<uint64_t> held{0};
};

// The poll thread's side. BeginSurveyCycle waits while a pause is set (the
// thread counts as idle then) and marks the thread busy; false when stop was
// requested meanwhile. pausesSeen is the caller's count of pauses: it grows
// when a pause was taken since the caller's last cycle, so what the thread
// took from others (calibration tables) may have changed. turns, when given,
// counts the cycle and the wake-ups held by a pause.
bool BeginSurveyCycle(std::stop_token stop, uint64_t* pausesSeen = nullptr,
                      SurveyTurns* turns = nullptr);
// The count of pauses so far, where a thread starts its own count.
uint64_t SurveyPausesTaken();
// Marks the thread idle again; every successful BeginSurveyCycle is paired with it.
void EndSurveyCycle();

// RAII pair of the two above.
class SurveyCycle {
  public:
    explicit SurveyCycle(std::stop_token stop, uint64_t* pausesSeen = nullptr,
                         SurveyTurns* turns = nullptr)
        : active_(BeginSurveyCycle(stop, pausesSeen, turns)) {}
    ~SurveyCycle() {
        if (active_) EndSurveyCycle();
    }
    SurveyCycle(const SurveyCycle&) = delete;
    SurveyCycle& operator=(const SurveyCycle&) = delete;
    explicit operator bool() const { return active_; }

  private:
    bool active_;
};
