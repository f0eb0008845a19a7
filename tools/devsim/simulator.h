#pragma once
// A simulated instrument on a pseudo-terminal pair: the program opens the
// slave end (SlavePath) as its port, the simulator serves the master end on
// a thread of its own. It answers as its model says, can spoil chosen
// answers, paces them at a line rate when asked, and logs every byte it
// received.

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

#include "devsim/linefaults.h"
#include "devsim/model.h"

namespace devsim {

enum class FaultKind {
    NoReply,     // the answer is not sent
    ShortReply,  // only the first keepBytes bytes are sent
    FlipBit,     // one bit of the answer is inverted
    BadCrc,      // the last byte (the CRC's high byte) is inverted
    Delay,       // the answer is sent delayMs later
    Replace,     // bytes are sent in place of the answer
    Hold,        // the answer waits until Release()
    Unplug,      // the request pulls the instrument out (see Unplug())
    Echo,        // the byte the fault matched comes back ahead of the answer
};

// Spoils the answers that match: a Modbus function code or a command byte
// (any when unset) and, for Modbus, the first register of the request; or
// the colon frames of the command digits in frame (code then is not looked at).
// BadCrc on a colon frame changes its last checksum digit.
struct Fault {
    FaultKind kind = FaultKind::NoReply;
    std::optional<uint8_t> code{};
    std::optional<uint16_t> firstRegister{};
    int skip = 0;   // matching answers let through untouched first
    int times = 1;  // answers spoiled after that; -1 for all
    size_t keepBytes = 0;
    size_t bitIndex = 24;  // bit 0 of byte 3: the first data byte of a read answer
    int delayMs = 0;
    std::vector<uint8_t> bytes{};
    std::optional<std::string> frame{};
    // What the line does rather than the instrument: the fault meets every
    // request, those the instrument leaves unanswered or cannot take too (an
    // unknown command, a byte at a rate it does not listen at, noise on a
    // Modbus line, matched by its last byte), so that a stray byte, an echo
    // or a lost answer can stand in for what comes back to any of them.
    bool line = false;
};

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

    // Where the time of paced exchanges went, since the last reset.
    struct PacingTally {
        size_t answers = 0;
        // The line busy: requests, answers and the silences around them.
        std::chrono::nanoseconds wire{};
        // The simulator late with its answers (its own turnaround).
        std::chrono::nanoseconds late{};
        // From an answer's last byte sent to the next request's arrival:
        // the terminal's transfer both ways and the master's own time.
        std::chrono::nanoseconds masterTurnaround{};
        // The part of it beyond the silence after the answer, when the line
        // sat free waiting for the master.
        std::chrono::nanoseconds waitingForMaster{};
    };
    PacingTally Tally() const;
    // Starts a new tally; the wait before the first request after it is not counted.
    void ResetTally();

    // Runs f on the model while the simulator does not touch it.
    template <class F>
    auto WithModel(F&& f) {
        std::lock_guard lock(mutex_);
        return f(*model_);
    }

  private:
    struct Chunk {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        bool lastOfPacedReply = false;
        Clock::duration silenceAfter{};
        bool held = false;
    };

    void Run(std::stop_token stop);
    void OnBytes(const uint8_t* data, size_t n, Clock::time_point now);
    void ParseModbus(Clock::time_point now, bool gapPassed);
    void OnModbusFrame(std::span<const uint8_t> frame, Clock::time_point now);
    // A frame or a byte as an exchange of the line: what the line lets the
    // instrument hear of it goes to take, and what the line makes by itself
    // goes out even when the instrument does not answer.
    template <class Take>
    void LineExchange(std::vector<uint8_t> request, Clock::time_point now, Take&& take);
    // Bytes the line makes, sent at due ahead of answers due later.
    void QueueLineBytes(std::vector<uint8_t> bytes, Clock::time_point due);
    // Queues the bytes a delivery places at times after the request at now.
    void QueueTimed(const LineFaults::Delivery& d, Clock::time_point now);
    void Wake();
    void OnCommandByte(uint8_t byte, Clock::time_point now);
    // A character of a colon frame; false when the byte starts none.
    bool OnFrameChar(uint8_t byte, Clock::time_point now);
    bool FaultMatches(const Fault& f, uint8_t code, std::optional<uint16_t> firstRegister,
                      const std::string* frame, uint8_t lineByte, bool unanswered) const;
    bool UnplugRequested(uint8_t code, std::optional<uint16_t> firstRegister);
    void UnplugLocked();
    bool AnsweredLocked() const;
    // lineByte: the byte line faults match when it is not code (the last of
    // a stretch of noise); unanswered: the instrument took nothing, and only
    // line faults apply.
    void Send(Reply reply, uint8_t code, std::optional<uint16_t> firstRegister, size_t requestBytes,
              Clock::time_point requestStart, Clock::time_point now,
              const std::string* frame = nullptr, std::optional<uint8_t> lineByte = std::nullopt,
              bool unanswered = false);
    // Bytes the line returns by itself, written before anything else goes out.
    void WriteEcho(const uint8_t* data, size_t n);
    void SendDue(Clock::time_point now);
    Clock::duration CharTime() const;

    std::unique_ptr<Model> model_;
    mutable std::mutex mutex_;
    mutable std::condition_variable lineChanged_;
    std::string slavePath_;
    std::string error_;
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    std::jthread thread_;

    // Guarded by mutex_.
    int pacingBaud_ = 0;
    int pacingBits_ = 10;
    bool echo_ = false;
    std::vector<Fault> faults_;
    std::optional<LineFaults> lineFaults_;
    std::vector<uint8_t> received_;
    std::vector<Clock::time_point> receivedTimes_;
    size_t repliesSent_ = 0;
    uint64_t bytesReceived_ = 0;
    uint64_t bytesSent_ = 0;
    bool unplugged_ = false;
    Clock::duration latenessSum_{};
    size_t latenessCount_ = 0;
    PacingTally tally_;
    std::optional<Clock::time_point> lastAnswerSent_;

    // Thread only.
    std::vector<uint8_t> frame_;
    Clock::time_point frameStart_{};
    Clock::time_point lastByte_{};
    Clock::time_point lineFree_{};
    std::optional<uint8_t> pendingCommand_;
    std::vector<uint8_t> arguments_;
    std::optional<std::string> asciiFrame_;  // a colon frame being received
    std::deque<Chunk> output_;
};

}  // namespace devsim
