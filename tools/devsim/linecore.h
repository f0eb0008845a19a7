#pragma once
// The simulated instrument and its line, driven by a clock it is handed: the
// bytes the program sends are given to it at the moments they arrive, and it
// queues what goes back (the instrument's answers, paced at the line's rate
// when asked, the line's echo, and everything the line's faults make) with
// the moment each piece is due. The core keeps no time of its own and never
// waits: the pseudo-terminal simulator drives it from a thread with the
// steady clock, the virtual line (virtualline.h) drives it with a virtual
// clock. It is not locked; its driver serialises every call.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

// What an instrument does with the bytes that arrive while it is busy with
// work of its own (an erase under way, an earlier answer still going out).
// The instruments' documents say nothing of it, so each plausible behaviour
// is offered:
enum class Listening {
    Deaf,       // takes no byte until its final answer has gone out
    Buffered,   // keeps them, as a receive buffer does, and acts on them once it is done
    Immediate,  // acts on each byte as it arrives
};
inline constexpr Listening kEveryListening[] = {Listening::Deaf, Listening::Buffered,
                                                Listening::Immediate};
const char* ListeningName(Listening listening);

// What an instrument does with a command whose argument bytes have not all
// come: the documents say nothing, so each plausible behaviour is offered.
// A command byte one bit from a write, spoilt on the line, leaves the
// instrument waiting for the write's data, which the bytes sent next become
// unless the instrument has dropped it.
enum class HalfCommand {
    DroppedAfterPause,  // forgotten when no byte has come for two seconds
    Kept,               // kept until its last argument byte comes
    DroppedOnReopen,    // kept, but forgotten when the program opens the port again
};
inline constexpr HalfCommand kEveryHalfCommand[] = {
    HalfCommand::DroppedAfterPause, HalfCommand::Kept, HalfCommand::DroppedOnReopen};
const char* HalfCommandName(HalfCommand h);
// By name ("deaf", "buffered", "immediate"); none for another text.
std::optional<Listening> ListeningByName(std::string_view name);

class LineCore {
  public:
    using Clock = std::chrono::steady_clock;

    // clock: the driver's time, read when the core is asked to act "now"
    // (an unasked answer, a release, the model's own clock).
    LineCore(std::unique_ptr<Model> model, std::function<Clock::time_point()> clock);
    LineCore(const LineCore&) = delete;
    LineCore& operator=(const LineCore&) = delete;

    Model& GetModel() { return *model_; }
    Clock::time_point Now() const { return clock_(); }

    // The rate the program's end of the line is set to (0: unknown); what it
    // sends at another rate than the instrument listens at is noise to it.
    void SetLineRate(std::function<int()> rate) { lineRate_ = std::move(rate); }
    // Called once when a fault pulls the instrument out.
    void SetOnUnplug(std::function<void()> f) { onUnplug_ = std::move(f); }
    // Requests take their time on the line before they reach the core (the
    // virtual line hands each byte over as it has arrived): a paced answer
    // then starts right after the request's last byte, not its length later.
    void SetRequestsTimed(bool on) { requestsTimed_ = on; }

    void SetPacing(int baud, int bitsPerByte);
    void SetEcho(bool on) { echo_ = on; }
    void SetListening(Listening listening) { listening_ = listening; }
    Listening GetListening() const { return listening_; }
    void SetHalfCommand(HalfCommand h) { halfCommand_ = h; }
    // The program opened its end of the line again.
    void PortReopened();
    void SetLineFaults(uint64_t seed, LineFaultMix mix);
    void SetLineFaults(std::vector<LineFault> plan);
    void StopLineFaults() { lineFaults_.reset(); }
    std::optional<uint64_t> LineFaultSeed() const;
    std::vector<AppliedLineFault> AppliedLineFaults() const;
    std::string LineFaultReport() const;
    void SendUnasked(std::vector<uint8_t> bytes, int startMs, int gapMs);
    void Unprompted(const std::function<Reply(Model&)>& f);
    void AddFault(Fault fault) { faults_.push_back(std::move(fault)); }
    void ClearFaults() { faults_.clear(); }
    void Release();
    void Unplug();
    bool Unplugged() const { return unplugged_; }

    // Bytes from the program, arrived at now.
    void OnBytes(const uint8_t* data, size_t n, Clock::time_point now);
    // The next moment the core has something to do (a piece of output due,
    // the silence that ends a frame, forgotten arguments, the end of a busy
    // spell), none when it only waits for bytes. Held output does not count,
    // nor output while the driver's side is blocked.
    std::optional<Clock::time_point> NextEvent(bool outputBlocked = false) const;
    // Does what is due by now apart from output: frames ended by silence,
    // arguments forgotten, bytes kept while busy acted on.
    void Tick(Clock::time_point now);
    // Hands every piece of output due by now to write, in order; write
    // returns how many of the bytes it took (fewer: the driver's side is
    // full, and the rest waits; -1: the far side is gone and the piece is
    // dropped). Returns false when write took fewer than it was given.
    bool SendDue(Clock::time_point now,
                 const std::function<long(const std::vector<uint8_t>&)>& write);

    std::vector<uint8_t> Received() const { return received_; }
    std::vector<Clock::time_point> ReceivedTimes() const { return receivedTimes_; }
    void ClearReceived();
    size_t RepliesSent() const { return repliesSent_; }
    uint64_t BytesReceived() const { return bytesReceived_; }
    uint64_t BytesSent() const { return bytesSent_; }
    // Nothing waiting to go out, no frame waiting for the silence that ends it.
    bool Answered() const;

    struct PacingTally {
        size_t answers = 0;
        std::chrono::nanoseconds wire{};
        std::chrono::nanoseconds late{};
        std::chrono::nanoseconds masterTurnaround{};
        std::chrono::nanoseconds waitingForMaster{};
    };
    std::chrono::nanoseconds AveragePacingLateness() const;
    PacingTally Tally() const { return tally_; }
    void ResetTally();

  private:
    struct Chunk {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        bool lastOfPacedReply = false;
        Clock::duration silenceAfter{};
        bool held = false;
    };

    int LineRate() const { return lineRate_ ? lineRate_() : 0; }
    bool Busy(Clock::time_point now) const;
    // A byte the instrument hears (after the line), meeting its listening.
    void Hear(uint8_t byte, Clock::time_point now);
    void ActOnByte(uint8_t byte, Clock::time_point now);
    void ParseModbus(Clock::time_point now, bool gapPassed);
    void OnModbusFrame(std::span<const uint8_t> frame, Clock::time_point now);
    template <class Take>
    void LineExchange(std::vector<uint8_t> request, Clock::time_point now, Take&& take);
    void QueueLineBytes(std::vector<uint8_t> bytes, Clock::time_point due);
    void QueueTimed(const LineFaults::Delivery& d, Clock::time_point now);
    void OnCommandByte(uint8_t byte, Clock::time_point now);
    bool OnFrameChar(uint8_t byte, Clock::time_point now);
    bool FaultMatches(const Fault& f, uint8_t code, std::optional<uint16_t> firstRegister,
                      const std::string* frame, uint8_t lineByte, bool unanswered) const;
    bool UnplugRequested(uint8_t code, std::optional<uint16_t> firstRegister);
    void Send(Reply reply, uint8_t code, std::optional<uint16_t> firstRegister, size_t requestBytes,
              Clock::time_point requestStart, Clock::time_point now,
              const std::string* frame = nullptr, std::optional<uint8_t> lineByte = std::nullopt,
              bool unanswered = false);
    Clock::duration CharTime() const;

    std::unique_ptr<Model> model_;
    std::function<Clock::time_point()> clock_;
    std::function<int()> lineRate_;
    std::function<void()> onUnplug_;
    bool requestsTimed_ = false;

    int pacingBaud_ = 0;
    int pacingBits_ = 10;
    bool echo_ = false;
    Listening listening_ = Listening::Deaf;
    HalfCommand halfCommand_ = HalfCommand::DroppedAfterPause;
    // A half-read command (or colon frame) forgotten after its pause.
    bool ArgumentsLapsed(Clock::time_point now) const;
    void DropHalfCommand();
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

    std::vector<uint8_t> frame_;
    Clock::time_point frameStart_{};
    Clock::time_point lastByte_{};
    Clock::time_point lineFree_{};
    std::optional<uint8_t> pendingCommand_;
    std::vector<uint8_t> arguments_;
    std::optional<std::string> asciiFrame_;
    std::deque<Chunk> output_;
    // Until when the earlier answer the instrument sends unasked goes out.
    Clock::time_point sendingUntil_{};
    // Bytes heard while busy, kept to be acted on (Listening::Buffered),
    // each with its exchange of the line, whose faults meet the answer the
    // instrument gives it then.
    struct KeptByte {
        uint8_t byte = 0;
        std::optional<LineFaults::Kept> exchange;
    };
    std::deque<KeptByte> kept_;
    // The exchange of the kept byte being acted on.
    std::optional<LineFaults::Kept> acting_;
};

}  // namespace devsim
