#pragma once
// A simulated instrument on a pseudo-terminal pair: the program opens the
// slave end (SlavePath) as its port, the simulator serves the master end on
// a thread of its own. It answers as its model says, can spoil chosen
// answers, paces them at a line rate when asked, and logs every byte it
// received. What the instrument and the line do is the clock-driven core of
// linecore.h, which this thread drives with the steady clock (the virtual
// line of virtualline.h drives the same core with a virtual clock).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devsim/linecore.h"
#include "devsim/linefaults.h"
#include "devsim/model.h"

namespace devsim {

class Simulator {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Simulator(std::unique_ptr<Model> model);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal pair and starts serving. False (with the
    // reason in Error) when the pair cannot be made.
    bool Start();
    void Stop();
    const std::string& SlavePath() const { return slavePath_; }
    const std::string& Error() const { return error_; }

    // Sends answers no faster than a line at baud with bitsPerByte per byte
    // (11 for 8E1, 10 for 8N1), leaving the 3.5-character silence of Modbus
    // RTU around each Modbus answer. Baud 0 sends at once.
    void SetPacing(int baud, int bitsPerByte);

    // A line that returns every byte it is sent at once, ahead of any
    // answer, as some adapters do.
    void SetEcho(bool on);

    // What the instrument does with bytes that arrive while it is busy
    // (Listening::Deaf unless set).
    void SetListening(Listening listening);

    // A line that spoils exchanges by chance from now on (see linefaults.h),
    // drawn from seed; exchanges are counted from here. Stop ends it and
    // forgets what it did.
    void SetLineFaults(uint64_t seed, LineFaultMix mix = {});
    // A line that makes exactly the faults of plan, exchanges counted from here.
    void SetLineFaults(std::vector<LineFault> plan);
    void StopLineFaults();
    // The seed in force, none when the line is sound.
    std::optional<uint64_t> LineFaultSeed() const;
    // The faults the line made, and the same as text with the seed (for the
    // message of a test that fails, or of the program on its way out).
    std::vector<AppliedLineFault> AppliedLineFaults() const;
    std::string LineFaultReport() const;

    // The instrument sends bytes nobody asked for (the rest of an answer
    // to an earlier request, say): the first startMs from now, each further
    // one gapMs after the one before. The line carries them untouched.
    void SendUnasked(std::vector<uint8_t> bytes, int startMs, int gapMs);
    // Runs f on the model and sends its reply as the answer to a request
    // that arrived just now, untouched by the line: an instrument put in a
    // state (an erase under way, say) that ends with an answer.
    void Unprompted(const std::function<Reply(Model&)>& f);

    void AddFault(Fault fault);
    void ClearFaults();
    // Sends the answers held by Hold faults.
    void Release();
    // Pulls the instrument out while its terminal stays allocated, so that
    // its number cannot go to another pair meanwhile: nothing is answered any
    // more, and the terminal cannot be opened again (a descriptor already
    // open stays usable, as a driver's does until it is closed).
    void Unplug();

    // Every byte received, in order.
    std::vector<uint8_t> Received() const;
    // When each of them arrived (bytes taken from the terminal together share a time).
    std::vector<Clock::time_point> ReceivedTimes() const;
    void ClearReceived();
    // Answers sent (spoiled ones included, dropped ones not).
    size_t RepliesSent() const;

    // The line as the simulator sees it: bytes taken from the terminal and
    // written to it since the start (ClearReceived does not count), and
    // whether everything received is answered (no answer waiting to go out,
    // no frame waiting for the silence that ends it).
    struct LineState {
        uint64_t received = 0;
        uint64_t sent = 0;
        bool answered = true;
    };
    LineState Line() const;
    // Waits until a condition on the line holds, or until deadline; whether it held.
    bool WaitReceived(uint64_t total, Clock::time_point deadline) const;
    bool WaitAnswered(Clock::time_point deadline) const;

    // How late, on average, the last bytes of paced answers went out: the
    // simulator's own share of an exchange's time beyond the line's.
    std::chrono::nanoseconds AveragePacingLateness() const;

    // Where the time of paced exchanges went, since the last reset: the line
    // busy (requests, answers and the silences around them); the simulator
    // late with its answers (its own turnaround); from an answer's last byte
    // sent to the next request's arrival (the terminal's transfer both ways
    // and the master's own time), and the part of it beyond the silence
    // after the answer, when the line sat free waiting for the master.
    using PacingTally = LineCore::PacingTally;
    PacingTally Tally() const;
    // Starts a new tally; the wait before the first request after it is not counted.
    void ResetTally();

    // Runs f on the model while the simulator does not touch it.
    template <class F>
    auto WithModel(F&& f) {
        std::lock_guard lock(mutex_);
        return f(core_.GetModel());
    }

  private:
    void Run(std::stop_token stop);
    void Wake();
    // Hands the output due by now to the terminal; false when it is full.
    bool SendDueLocked();

    mutable std::mutex mutex_;
    mutable std::condition_variable lineChanged_;
    LineCore core_;  // guarded by mutex_
    std::string slavePath_;
    std::string error_;
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    std::jthread thread_;
};

}  // namespace devsim
