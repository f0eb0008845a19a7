#pragma once
// The poll thread of a gauge's live test. The window's timer counts ticks;
// the thread serves the newest tick it has not served (ticks that pass during
// a long poll are skipped, none is served twice), opens the port when it is
// closed, reports a port that failed, reopens it after a lost link, and queues
// each poll's readings under a lock. The window's thread takes them and does
// everything else: fields, conversions, plot and means.
//
// Stop sets the stop token, wakes the wait and joins: the poll ends between
// two exchanges, so it returns within one read time-out however silent the
// instrument. Exclusive runs an exchange of the window's thread while the
// thread is paused between two polls, holding the port lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/comport.h"
#include "livetest/gaugepoll.h"

struct GaugePollEvent {
    uint32_t tick = 0;                      // the tick served (0: a status only)
    std::optional<GaugeReadings> readings;  // the poll's, when one ran
    std::string status;                     // the status bar's text, empty: unchanged
};

class GaugePollSession {
  public:
    explicit GaugePollSession(GaugePollProfile profile);
    ~GaugePollSession();
    GaugePollSession(const GaugePollSession&) = delete;
    GaugePollSession& operator=(const GaugePollSession&) = delete;

    void Start();
    void Stop();
    bool Running() const { return thread_.joinable(); }

    // One tick of the window's timer.
    void Tick();
    // The number is programmed at the next poll.
    void RequestNumber(uint8_t number);
    // What the thread queued since the last call.
    std::vector<GaugePollEvent> Take();
    // Polls served so far.
    uint32_t Served() const;

    // Runs f on the calling thread once the poll thread is between two polls,
    // which it then waits out; the port lock is held around f.
    template <class F>
    auto Exclusive(F&& f) {
        Pauser pause(*this);
        PortLock lock = LockPort();
        return f();
    }

  private:
    class Pauser {
      public:
        explicit Pauser(GaugePollSession& s);
        ~Pauser();

      private:
        GaugePollSession& s_;
    };
    void Run(std::stop_token stop);
    void Queue(GaugePollEvent event);

    GaugePollProfile profile_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    uint32_t tick_ = 0;
    uint32_t seen_ = 0;
    uint32_t served_ = 0;
    std::optional<uint8_t> number_;
    int pauses_ = 0;
    bool polling_ = false;
    std::deque<GaugePollEvent> queue_;
    std::jthread thread_;
};
