#pragma once
// The poll thread of a live-test window. The window's timer counts ticks;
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
//
// Readings is what one poll of the window's instrument gives; it carries
// linkLost (the link's reply did not come: the port is opened again),
// linkGood (the status then names the instrument's number), number and
// stopped (the stop came mid-poll), and may carry silent (nothing came, for
// an instrument without a link reply).
//
// An instrument that does not answer is told once per outage: the status
// bar says "Нет связи с прибором" at the first poll without an answer and is
// left alone by the next ones; the first poll answered again names the
// instrument's number, or says "Опрос каналов прибора" when it has none.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/comport.h"

// The thread's line: 8N1, the handshake of the adapter setting.
bool OpenPollThreadPort();
// "Опрос каналов прибора №%u".
std::string PollStatusNumbered(uint32_t number);
inline constexpr const char* kPollStartText = "Опрос каналов прибора";
inline constexpr const char* kLinkLostText = "Нет связи с прибором";
inline constexpr const char* kLinkErrorText = "Ошибка связи";

template <class Readings>
struct LivePollEvent {
    uint32_t tick = 0;                 // the tick served (0: a status only)
    std::optional<Readings> readings;  // the poll's, when one ran
    std::string status;                // the status bar's text, empty: unchanged
};

// What a window drives of its poll session, whatever the readings.
class LivePollControl {
  public:
    virtual ~LivePollControl() = default;
    virtual void Start() = 0;
    // Sets the stop token and joins the thread.
    virtual void Stop() = 0;
    // One tick of the window's timer.
    virtual void Tick() = 0;
};

template <class Readings>
class LivePollSession : public LivePollControl {
  public:
    using Event = LivePollEvent<Readings>;
    // One poll on the open port; the number to program when one is pending.
    using Poll = std::function<Readings(std::optional<uint8_t> number, std::stop_token stop)>;

    explicit LivePollSession(Poll poll) : poll_(std::move(poll)) {}
    ~LivePollSession() override { Stop(); }
    LivePollSession(const LivePollSession&) = delete;
    LivePollSession& operator=(const LivePollSession&) = delete;

    void Start() override {
        if (thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            tick_ = seen_ = 0;
            // The thread's opening of the port counts as a poll: Exclusive waits for it.
            polling_ = true;
        }
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    void Stop() override {
        if (!thread_.joinable()) return;
        thread_.request_stop();
        wake_.notify_all();
        thread_.join();
    }
    bool Running() const { return thread_.joinable(); }

    void Tick() override {
        {
            std::lock_guard lock(mutex_);
            ++tick_;
        }
        wake_.notify_all();
    }
    // The number is programmed at the next poll.
    void RequestNumber(uint8_t number) {
        std::lock_guard lock(mutex_);
        number_ = number;
    }
    // What the thread queued since the last call.
    std::vector<Event> Take() {
        std::lock_guard lock(mutex_);
        std::vector<Event> out(std::make_move_iterator(queue_.begin()),
                               std::make_move_iterator(queue_.end()));
        queue_.clear();
        return out;
    }
    // Polls served so far.
    uint32_t Served() const {
        std::lock_guard lock(mutex_);
        return served_;
    }

    // Runs f on the calling thread once the poll thread is between two polls,
    // which it then waits out; the port lock is held around f.
    template <class F>
    auto Exclusive(F&& f) {
        Pauser pause(*this);
        PortLock lock = LockPort();
        return f();
    }

    // Keeps the thread between two polls for its lifetime; made once the
    // poll under way (if any) has ended. Holds no port lock, so that another
    // thread of the window's may talk meanwhile.
    class Pauser {
      public:
        explicit Pauser(LivePollSession& s) : s_(s) {
            std::unique_lock lock(s_.mutex_);
            ++s_.pauses_;
            s_.wake_.wait(lock, [&] { return !s_.polling_; });
        }
        Pauser(const Pauser&) = delete;
        Pauser& operator=(const Pauser&) = delete;
        ~Pauser() {
            {
                std::lock_guard lock(s_.mutex_);
                --s_.pauses_;
            }
            s_.wake_.notify_all();
        }

      private:
        LivePollSession& s_;
    };
    Pauser Pause() { return Pauser(*this); }

  private:
    static bool Silent(const Readings& r) {
        if constexpr (requires { r.silent; })
            return r.silent;
        else
            return false;
    }
    void Queue(Event event) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
    }

    void Run(std::stop_token stop) {
        outageTold_ = false;
        if (!PortHandle.IsOpen() && PortHandle.State() == PortState::Closed && OpenPollThreadPort())
            Queue({0, std::nullopt, kPollStartText});
        {
            std::lock_guard lock(mutex_);
            polling_ = false;
        }
        wake_.notify_all();
        for (;;) {
            uint32_t tick = 0;
            std::optional<uint8_t> number;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait(lock, stop, [&] { return tick_ != seen_ && pauses_ == 0; })) return;
                seen_ = tick = tick_;
                number = std::exchange(number_, std::nullopt);
                polling_ = true;
            }
            Event event{tick, std::nullopt, {}};
            if (PortHandle.State() == PortState::Failed) {
                // Reported once; the next tick opens it again.
                PortClose();
                event.status = kLinkErrorText;
                outageTold_ = false;
            } else if (!PortHandle.IsOpen() && !OpenPollThreadPort()) {
                event.status = kLinkErrorText;
                outageTold_ = false;
            } else {
                Readings r = poll_(number, stop);
                if (r.linkLost || Silent(r)) {
                    if (!outageTold_) event.status = kLinkLostText;
                    outageTold_ = true;
                } else {
                    if (r.linkGood)
                        event.status = PollStatusNumbered(r.number);
                    else if (outageTold_)
                        event.status = kPollStartText;
                    outageTold_ = false;
                }
                if (r.linkLost) {
                    PortLock lock = LockPort();
                    PortClose();
                    OpenPollThreadPort();
                }
                event.readings = std::move(r);
            }
            {
                std::lock_guard lock(mutex_);
                polling_ = false;
                ++served_;
            }
            wake_.notify_all();
            if (event.readings && event.readings->stopped) return;
            Queue(std::move(event));
        }
    }

    Poll poll_;
    bool outageTold_ = false;  // the poll thread's own
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    uint32_t tick_ = 0;
    uint32_t seen_ = 0;
    uint32_t served_ = 0;
    std::optional<uint8_t> number_;
    int pauses_ = 0;
    bool polling_ = false;
    std::deque<Event> queue_;
    std::jthread thread_;
};
