/*
 * Shares the port between the survey's poll thread and routines that need it undisturbed. A pause
 * scope raises pauses and waits for busyCycles to reach zero; BeginSurveyCycle waits for the
 * pauses to end before raising busyCycles. One mutex guards both counts, so no cycle begins
 * between a scope's check and its mark.
 */
#include "link/surveyflags.h"

#include <condition_variable>
#include <mutex>

std::atomic<uint8_t> SurveyStop{0};
std::atomic<uint8_t> SurveyPause{0};
std::atomic<uint16_t> SurveyDeviceNumber{0};
std::atomic<uint8_t> DeviceNumber{0};

namespace {

struct PauseState {
    std::mutex mutex;
    std::condition_variable_any changed;
    int pauses = 0;      // scopes alive
    int busyCycles = 0;  // poll threads inside a cycle
    uint64_t taken = 0;  // pauses taken so far
};

PauseState& State() {
    static PauseState s;
    return s;
}

}  // namespace

SurveyPauseScope::SurveyPauseScope(std::chrono::milliseconds bound) {
    PauseState& s = State();
    std::unique_lock lock(s.mutex);
    ++s.pauses;
    ++s.taken;
    SurveyPause = 1;
    // Waiting releases the mutex, which EndSurveyCycle needs. After a timeout the pause stays set.
    acknowledged_ = s.changed.wait_for(lock, bound, [&] { return s.busyCycles == 0; });
}

SurveyPauseScope::~SurveyPauseScope() {
    PauseState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (--s.pauses == 0) SurveyPause = 0;
    }
    s.changed.notify_all();
}

bool BeginSurveyCycle(std::stop_token stop, uint64_t* pausesSeen, SurveyTurns* turns) {
    PauseState& s = State();
    std::unique_lock lock(s.mutex);
    // A pause set from outside a scope (the flag written directly) is
    // honoured too; its writer gets no acknowledgement.
    bool waited = false;
    while (s.pauses > 0 || SurveyPause.load() != 0) {
        waited = true;
        if (!s.changed.wait_for(lock, stop, std::chrono::milliseconds(50),
                                [&] { return s.pauses == 0 && SurveyPause.load() == 0; }) &&
            stop.stop_requested())
            return false;
        if (turns) ++turns->held;
    }
    // Covers a pause set by the bare flag, which no constructor counted. A waited-out scope thus
    // counts twice: compare the value for change only.
    if (waited) ++s.taken;
    if (pausesSeen) *pausesSeen = s.taken;
    // Tested before busyCycles rises, so a false result needs no EndSurveyCycle.
    if (stop.stop_requested()) return false;
    ++s.busyCycles;
    if (turns) ++turns->cycles;
    return true;
}

uint64_t SurveyPausesTaken() {
    PauseState& s = State();
    std::lock_guard lock(s.mutex);
    return s.taken;
}

void EndSurveyCycle() {
    PauseState& s = State();
    {
        std::lock_guard lock(s.mutex);
        --s.busyCycles;
    }
    s.changed.notify_all();
}
