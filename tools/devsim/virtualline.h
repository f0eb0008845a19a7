#pragma once
// A line in memory with a simulated instrument at its far end, on a virtual
// clock: what the pseudo-terminal simulator does in real time, done in
// moments and the same on any machine. The instrument, the line's echo, its
// faults (linefaults.h) and the instrument's listening while busy are the
// simulator's own core (linecore.h); this line only moves its clock.
//
// - Write: each byte takes its time on the line at the rate Setup set (none
//   before), reaches the instrument the moment it has arrived, and Write
//   returns once the last one has (the clock has moved on by their time).
// - Read: the clock runs until the bytes asked for have come or the time-out
//   has passed; Sleep lets the clock run.
// - Purge drops what waits to be read. Close and Open do to the instrument
//   what closing and opening a pseudo-terminal's end does: nothing; what it
//   sends meanwhile waits to be read, until Setup purges it. Every byte
//   written has reached the instrument before Close returns.
// No thread, no real waiting, no real clock: a run is a function of its
// inputs alone.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/linecore.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "devsim/model.h"
#include "link/line.h"

namespace devsim {

class VirtualLine final : public Line {
  public:
    // The moment the virtual clock starts at.
    static constexpr Clock::time_point kStart{std::chrono::hours(1)};

    // A fresh instrument of the model registered under modelName (see
    // RegisterEveryModel in guide.h), or one built by the caller. An unknown
    // name leaves the line without an instrument: Valid() is false and the
    // line stays silent.
    explicit VirtualLine(std::string_view modelName);
    explicit VirtualLine(std::unique_ptr<Model> model);
    ~VirtualLine() override;
    // The instrument's clock is this line's: it stays where it was made.
    VirtualLine(const VirtualLine&) = delete;
    VirtualLine& operator=(const VirtualLine&) = delete;
    bool Valid() const { return bool(core_); }

    // The Line.
    Clock::time_point Now() override { return now_; }
    void Sleep(int ms) override;
    int Write(const void* data, size_t count, int timeoutMs) override;
    int Read(void* buffer, size_t count, int timeoutMs) override;
    void Purge() override;
    bool Open() override;
    void Close() override;
    int Setup(const std::string& lineFormat, uint8_t handshake) override;
    bool IsOpen() override { return open_; }

    // The instrument's side, as on the pseudo-terminal simulator.
    void SetEcho(bool on);
    void SetListening(Listening listening);
    void SetHalfCommand(HalfCommand h);
    // Paces the answers at another rate than Setup set (Setup sets it again).
    void SetPacing(int baud, int bitsPerByte);
    void SetLineFaults(uint64_t seed, LineFaultMix mix = {});
    void SetLineFaults(std::vector<LineFault> plan);
    void StopLineFaults();
    std::optional<uint64_t> LineFaultSeed() const;
    std::vector<AppliedLineFault> AppliedLineFaults() const;
    std::string LineFaultReport() const;
    void SendUnasked(std::vector<uint8_t> bytes, int startMs, int gapMs);
    void Unprompted(const std::function<Reply(Model&)>& f);
    void AddFault(Fault fault);
    void ClearFaults();
    void Release();
    // Pulled out: nothing is answered any more, and Open fails.
    void Unplug();

    // Every byte the instrument received, in order, and when.
    std::vector<uint8_t> Received() const;
    std::vector<Clock::time_point> ReceivedTimes() const;
    void ClearReceived();
    size_t RepliesSent() const;
    // Whether everything the instrument received is answered and sent.
    bool Answered() const;

    // Lets the clock run until the instrument and the line have nothing
    // more to do (every answer and added byte sent, an erase ended, kept
    // bytes acted on), for at most maxMs; whether they got there.
    bool Settle(int maxMs = 600000);

    template <class F>
    auto WithModel(F&& f) {
        return f(core_->GetModel());
    }

  private:
    // Runs the instrument's side up to t: everything due by then happens
    // at its own moment.
    void RunUntil(Clock::time_point t);
    // What is due exactly at now_.
    void ActNow();

    std::unique_ptr<LineCore> core_;
    Clock::time_point now_ = kStart;
    bool open_ = false;
    int rate_ = 0;
    // The program's transmitter busy until then.
    Clock::time_point txFree_ = kStart;
    Clock::duration charTime_{};
    // Arrived from the instrument, not yet read.
    std::deque<uint8_t> rx_;
};

// A row of a table on the virtual line: a fresh instrument, the line set up,
// the instrument in its start state, then the line's faults.
struct VirtualRow {
    std::string model;
    // The line format the line is set to ("baud=9600 parity=N data=8 stop=1").
    std::string lineFormat;
    Listening listening = Listening::Deaf;
    HalfCommand halfCommand = HalfCommand::DroppedAfterPause;
    // The start states of memoryclear.h: armed and erasing need a two-step
    // clear; sending is an earlier answer still coming (the clear's
    // EarlierAnswer for an instrument with a clear, else bytes 'V' and 0x00
    // could be mistaken for).
    ClearStart start = ClearStart::Idle;
    // Exchanges counted from the first byte written after the start.
    std::vector<LineFault> faults{};
    // Run on the model before the start state (an erase's time and result).
    std::function<void(Model&)> prepare{};
    bool echo = false;
};
// The line of a row, open and set up, its instrument started; nullptr when
// the model is unknown or cannot start in that state.
std::unique_ptr<VirtualLine> OpenRow(const VirtualRow& row);

}  // namespace devsim
