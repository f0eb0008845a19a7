#include "link/deviceexchanges.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "link/comport.h"
#include "link/progresschannel.h"

namespace {

using Clock = std::chrono::steady_clock;

// A long wait is read in slices this long, so that a break is noticed soon.
constexpr int kReadSliceMs = 100;

// The final byte of a memory clear that erased.
constexpr uint8_t kErased = 0;
// Shown in the progress window while a clear that drew no echo waits.
constexpr const char* kNoEchoWaiting = "Нет эха команды очистки, ожидание ответа о её окончании";

// The clears' writes and echo waits.
constexpr int kSimpleClearWriteMs = 500;
constexpr int kSimpleClearEchoMs = 500;
constexpr int kDefectoscopeClearWriteMs = 100;
constexpr int kDefectoscopeClearEchoMs = 1000;

// The gauges' clock: 't' answers seven bytes within a second.
constexpr uint8_t kClockRead = 't';
constexpr uint8_t kClockWrite = 'T';
constexpr int kClockWriteMs = 500;
constexpr int kClockReadMs = 1000;
constexpr int kClockAnswerMs = 1000;
constexpr int kClockBytePauseMs = 100;

// Depth recorder.
constexpr uint8_t kWakeUp[] = {'d', 'e', 'p', 't'};
constexpr uint8_t kWakeAnswer = '"';
constexpr int kWakeWriteMs = 500;
constexpr int kWakeLetterPauseMs = 1;
constexpr int kWakeAnswerMs = 100;
constexpr uint8_t kStepRead = 'S';
constexpr uint8_t kStepWrite = 'T';
constexpr uint8_t kDepthWrite = 'Q';
constexpr uint8_t kPlainClear = 'U';
constexpr uint8_t kClearDone = 'U';
constexpr int kRecorderWriteMs = 500;
constexpr int kStepWriteMs = 100;
constexpr int kEchoMs = 100;
constexpr int kStepByteMs = 1000;

// Dielectric meter number.
constexpr uint8_t kNumberRead = 19;
constexpr uint8_t kNumberWrite = 20;
constexpr int kNumberWriteMs = 100;
constexpr int kNumberAnswerMs = 100;
constexpr int kNumberPauseMs = 100;

void Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WriteByte(uint8_t b, int timeoutMs) {
    return ComWrite(&b, 1, timeoutMs) == 1;
}

}  // namespace

DeviceActionTimeouts& ActionTimeouts() {
    static DeviceActionTimeouts timeouts;
    return timeouts;
}

namespace {

int MsUntil(Clock::time_point end) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
}

// How a wait for a byte ends when the line can bring nothing more: a read
// that comes back before its time with nothing found a hung-up port, or a far
// end that tells it is silent.
enum class WhenSilent { Ends, WaitsOut };

// One byte before end, read in slices when a break can be asked, so that it
// ends the wait soon. Nothing when none came by then, when a break was asked,
// or (silent Ends) when the line can bring nothing more. onSlice is told the
// milliseconds left before each slice.
std::optional<uint8_t> ReadByteBefore(Clock::time_point end, ProgressChannel* progress,
                                      WhenSilent silent = WhenSilent::Ends,
                                      const std::function<void(int leftMs)>& onSlice = nullptr) {
    for (;;) {
        if (progress && progress->BreakRequested()) return std::nullopt;
        const int left = MsUntil(end);
        if (left <= 0) return std::nullopt;
        if (onSlice) onSlice(left);
        const int slice = progress ? std::min(left, kReadSliceMs) : left;
        const auto sliceStart = Clock::now();
        uint8_t b = 0;
        if (ComRead(&b, 1, slice) == 1) return b;
        if (silent == WhenSilent::Ends &&
            Clock::now() < sliceStart + std::chrono::milliseconds(slice))
            return std::nullopt;
    }
}

// Shown under the progress text while the end of an erase is waited for:
// how long the wait may still last, and that breaking it off stops only the
// wait (the instrument goes on with whatever it was doing).
std::string EraseWaitNote(int leftSeconds) {
    std::string left;
    if (leftSeconds >= 60) left = std::to_string(leftSeconds / 60) + " мин";
    if (leftSeconds % 60 != 0 || leftSeconds == 0)
        left += (left.empty() ? "" : " ") + std::to_string(leftSeconds % 60) + " с";
    return "Ожидание ответа об окончании очистки: ещё не более " + left +
           "\n«Прервать» ничего не теряет: прервётся только ожидание, не очистка";
}

// A byte of a clear that may be its final answer, before end: nothing when
// none came, or the wait was broken off. An erase can take minutes, so the
// wait runs its whole time unless broken off, and the progress window tells
// how long it may still last.
std::optional<uint8_t> WaitForClearEnd(Clock::time_point end, ProgressChannel* progress) {
    if (!progress) return ReadByteBefore(end, nullptr, WhenSilent::WaitsOut);
    const auto start = Clock::now();
    const auto whole = std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
    int shown = -1;
    const auto tell = [&](int leftMs) {
        progress->SetPosition(int((whole - leftMs) * 100 / whole));
        const int seconds = (leftMs + 999) / 1000;
        if (seconds == shown) return;
        shown = seconds;
        progress->SetNote(EraseWaitNote(seconds));
    };
    const std::optional<uint8_t> b = ReadByteBefore(end, progress, WhenSilent::WaitsOut, tell);
    progress->SetNote({});
    return b;
}

}  // namespace

std::optional<uint8_t> ReadOneByte(int timeoutMs, ProgressChannel* progress) {
    auto lock = LockPort();
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto now = Clock::now();
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        if (progress) {
            if (progress->BreakRequested()) return std::nullopt;
            if (timeoutMs > 0)
                progress->SetPosition(
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count() *
                        100 / timeoutMs));
        }
        uint8_t b = 0;
        const int slice = progress ? std::clamp(left, 0, kReadSliceMs) : std::max(left, 0);
        if (ComRead(&b, 1, slice) == 1) return b;
        if (left <= slice) return std::nullopt;
    }
}

ClearTiming SimpleClearTiming() {
    return {kSimpleClearWriteMs, kSimpleClearEchoMs, ActionTimeouts().simpleClearFinalMs};
}

ClearTiming DefectoscopeClearTiming(int finalMs) {
    return {kDefectoscopeClearWriteMs, kDefectoscopeClearEchoMs, finalMs};
}

namespace {

// The clear as a table of steps and evidence. A step is what was sent last;
// the evidence is what came after it, read until the line fell quiet, cut
// down to the classes below; each row says what that proves, what is sent
// next, and what is told.

// What was sent last.
enum class ClearStep {
    First,    // the command, to an instrument in any state
    Late,     // (nothing more) the echo wait after First passed with nothing
    Repeat,   // the command again, after one byte other than the echo
    Decider,  // the command a third time, when the repeat left two readings
    Second,   // the command as the second half, after an echo
};

// What came, read until the line fell quiet (for Second: until a byte other
// than the command, then quiet).
enum class ClearEvidence {
    None,         // nothing within the wait
    Echo,         // the command, once or more, and nothing else
    EchoLast,     // other bytes, the last of them the command
    One,          // one byte other than the command, alone
    LateOne,      // the same, later than the echo wait (no echo comes that late)
    EchoThenOne,  // the command, then one other byte
    Mixed,        // anything else: several other bytes, a byte twice
};

struct ClearSeen {
    ClearEvidence evidence = ClearEvidence::None;
    uint8_t value = 0;  // the other byte of One and EchoThenOne
};

// late: the first byte came after the echo wait.
ClearSeen Classify(const std::vector<uint8_t>& bytes, uint8_t command, bool late) {
    if (bytes.empty()) return {};
    size_t others = 0, firstOther = bytes.size();
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != command && others++ == 0) firstOther = i;
    if (others == 0) return {ClearEvidence::Echo};
    if (bytes.back() == command) return {ClearEvidence::EchoLast};
    if (others > 1) return {ClearEvidence::Mixed};
    // One other byte, and it is the last.
    if (firstOther > 0) return {ClearEvidence::EchoThenOne, bytes.back()};
    return {late ? ClearEvidence::LateOne : ClearEvidence::One, bytes.back()};
}

enum class ClearNext {
    Second,      // send the second half
    Repeat,      // send the command again
    Decider,     // send it a third time
    ListenLate,  // send nothing; listen to the end of the final wait
    Restart,     // start a new clear (bounded), the instrument idle or armed
    TellAnswer,  // tell what the final answer says (a failure asks again first)
    Tell,        // tell `told`
};

struct ClearRow {
    ClearStep step;
    ClearEvidence evidence;
    ClearNext next;
    ClearOutcome told;   // for Tell
    const char* proves;  // what the evidence shows, under one fault of the line at most
};

// clang-format off
constexpr ClearRow kClearTable[] = {
    {ClearStep::First, ClearEvidence::Echo, ClearNext::Second, {},
     "the echo: the instrument was idle and is armed"},
    {ClearStep::First, ClearEvidence::EchoLast, ClearNext::Second, {},
     "the echo behind bytes of the line or of an earlier answer: armed"},
    {ClearStep::First, ClearEvidence::EchoThenOne, ClearNext::Second, {},
     "the echo and a byte behind it: a stray (armed), or the line's copy and the final answer "
     "of an instrument armed before (idle; the second byte then arms it, which Second shows)"},
    {ClearStep::First, ClearEvidence::One, ClearNext::Repeat, {},
     "one byte in the echo's place: the final answer of an instrument armed before, or a "
     "spoilt echo; the command again tells which"},
    {ClearStep::First, ClearEvidence::None, ClearNext::ListenLate, {},
     "nothing: an instrument armed before may be erasing, so nothing is sent before it speaks"},
    {ClearStep::First, ClearEvidence::Mixed, ClearNext::Restart, {},
     "bytes no instrument says"},

    {ClearStep::Late, ClearEvidence::None, ClearNext::Tell, ClearOutcome::Unanswered,
     "no echo and no answer: not heard, erasing still, or armed with its echo lost"},
    {ClearStep::Late, ClearEvidence::Echo, ClearNext::Second, {}, "a late echo: armed"},
    {ClearStep::Late, ClearEvidence::EchoLast, ClearNext::Second, {}, "a late echo: armed"},
    {ClearStep::Late, ClearEvidence::One, ClearNext::TellAnswer, {},
     "the final answer of an instrument armed before, its erase longer than the echo wait, or "
     "of one erasing when the clear began (which took no byte): idle either way, and not "
     "armed again"},
    {ClearStep::Late, ClearEvidence::EchoThenOne, ClearNext::Restart, {}, "contradictory"},
    {ClearStep::Late, ClearEvidence::Mixed, ClearNext::Restart, {}, "contradictory"},

    {ClearStep::Repeat, ClearEvidence::Echo, ClearNext::Second, {},
     "idle when the repeat came: the byte before ended an erase; armed again by the repeat, so "
     "the clear is completed"},
    {ClearStep::Repeat, ClearEvidence::EchoLast, ClearNext::Second, {}, "as the echo"},
    {ClearStep::Repeat, ClearEvidence::One, ClearNext::Decider, {},
     "two readings, one fault each: the repeat was the second half and this its final answer "
     "(the byte before a spoilt echo), or the byte before was a final answer and this the "
     "repeat's spoilt echo (armed); a third command tells which"},
    {ClearStep::Repeat, ClearEvidence::LateOne, ClearNext::TellAnswer, {},
     "one byte later than an echo comes: the final answer of the erase the repeat started"},
    {ClearStep::Repeat, ClearEvidence::EchoThenOne, ClearNext::Decider, {}, "as one byte"},
    {ClearStep::Repeat, ClearEvidence::None, ClearNext::Tell, ClearOutcome::Unanswered,
     "no answer to the repeat: armed with its echo lost, or erasing with its end lost"},
    {ClearStep::Repeat, ClearEvidence::Mixed, ClearNext::Restart, {}, "contradictory"},

    {ClearStep::Decider, ClearEvidence::Echo, ClearNext::Second, {},
     "idle: the answer to the repeat was its final one; armed now, so the clear is completed"},
    {ClearStep::Decider, ClearEvidence::EchoLast, ClearNext::Second, {}, "as the echo"},
    {ClearStep::Decider, ClearEvidence::One, ClearNext::TellAnswer, {},
     "the third command was the second half: its final answer"},
    {ClearStep::Decider, ClearEvidence::EchoThenOne, ClearNext::TellAnswer, {},
     "the line's copy of the third command, then its final answer"},
    {ClearStep::Decider, ClearEvidence::None, ClearNext::Tell, ClearOutcome::Unanswered,
     "no answer to the third command"},
    {ClearStep::Decider, ClearEvidence::Mixed, ClearNext::Restart, {}, "contradictory"},

    {ClearStep::Second, ClearEvidence::One, ClearNext::TellAnswer, {}, "the final answer"},
    {ClearStep::Second, ClearEvidence::EchoThenOne, ClearNext::Decider, {},
     "on a line that does not echo, the command back and then a byte: the line's copy and the "
     "final answer, or the echo of an instrument that was not armed (it is now) and the end "
     "of an erase from before; a third command tells which (a line that echoes: the answer)"},
    {ClearStep::Second, ClearEvidence::Echo, ClearNext::Second, {},
     "the command back twice (the line's copy and the echo), or once and no answer in the "
     "whole final wait: the instrument took the byte for a first half (it was not armed) and "
     "is armed now"},
    {ClearStep::Second, ClearEvidence::None, ClearNext::Repeat, ClearOutcome::NoFinal,
     "it echoed, and no final answer in the whole wait: the second byte lost (armed still) or "
     "the end of the erase lost (idle): the command again decides, once; then told unknown"},
    {ClearStep::Second, ClearEvidence::EchoLast, ClearNext::Restart, {}, "contradictory"},
    {ClearStep::Second, ClearEvidence::Mixed, ClearNext::Restart, {},
     "several bytes where one final answer goes: contradictory"},
};
// clang-format on

// The row of a step and its evidence; a late byte alone reads as any lone
// byte where the step has no row of its own for it.
const ClearRow& Decide(ClearStep step, ClearEvidence evidence) {
    for (const ClearRow& r : kClearTable)
        if (r.step == step && r.evidence == evidence) return r;
    if (evidence == ClearEvidence::LateOne) return Decide(step, ClearEvidence::One);
    return kClearTable[0];  // not reached: the table has every pair
}

// How often a clear may start over, and send the second half again, before
// it tells that what came contradicts itself.
constexpr int kClearRestarts = 2;
constexpr int kClearSecondsAgain = 1;
// The most bytes one listening takes: a line that never falls quiet.
constexpr size_t kClearMostHeard = 64;

class ClearRun {
  public:
    ClearRun(uint8_t command, const ClearTiming& timing, ProgressChannel* progress)
        : command_(command), timing_(timing), progress_(progress) {}
    ClearOutcome Run();

  private:
    bool Broken() const { return progress_ && progress_->BreakRequested(); }
    static Clock::time_point After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }
    // Reads until the line has been quiet quietMs: what an earlier answer or
    // the line left is not an answer to the byte sent next.
    void Settle();
    // Settles, then sends the command.
    void Send();
    // What came after the byte sent: the first byte by firstBy (copies of
    // the command do not end that wait when answer is set), then every byte
    // until the line is quiet. Nothing when broken off.
    std::optional<std::vector<uint8_t>> Listen(Clock::time_point firstBy, bool answer,
                                               bool longWait);
    Clock::time_point sent_{};
    Clock::time_point firstByte_{};  // when the first byte of the last listening came
    uint8_t command_;
    ClearTiming timing_;
    ProgressChannel* progress_;
};

void ClearRun::Settle() {
    std::vector<uint8_t> left;
    while (left.size() < kClearMostHeard)
        if (const std::optional<uint8_t> b = ReadByteBefore(After(timing_.quietMs), progress_))
            left.push_back(*b);
        else
            break;
    ComPurge();
}

void ClearRun::Send() {
    Settle();
    if (!Broken()) WriteByte(command_, timing_.writeMs);
    sent_ = Clock::now();
}

std::optional<std::vector<uint8_t>> ClearRun::Listen(Clock::time_point firstBy, bool answer,
                                                     bool longWait) {
    std::vector<uint8_t> heard;
    // Waiting for the first byte, or for an answer behind copies of the
    // command; two copies are the line's and the instrument's echo of a byte
    // it took for a first half, which no answer follows.
    const auto waiting = [&] {
        const auto copies = std::count(heard.begin(), heard.end(), command_);
        return heard.empty() || (answer && copies < 2 && size_t(copies) == heard.size());
    };
    while (heard.size() < kClearMostHeard) {
        std::optional<uint8_t> b;
        if (!waiting())
            b = ReadByteBefore(After(timing_.quietMs), progress_);
        else if (longWait)
            b = WaitForClearEnd(firstBy, progress_);
        else
            b = ReadByteBefore(firstBy, progress_);
        if (Broken()) return std::nullopt;
        if (!b) break;
        if (heard.empty()) firstByte_ = Clock::now();
        heard.push_back(*b);
    }
    return heard;
}

ClearOutcome ClearRun::Run() {
    auto lock = LockPort();
    const std::string text = progress_ ? progress_->Text() : std::string();
    int restarts = 0, secondsAgain = 0;
    bool failedOnce = false, lineEchoes = false;
    int askedAfterSilence = 0;
    ClearStep step = ClearStep::First;
    Send();
    for (;;) {
        if (Broken()) return ClearOutcome::Broken;
        std::optional<std::vector<uint8_t>> heard;
        switch (step) {
            case ClearStep::First:
                heard = Listen(After(timing_.echoMs), false, false);
                break;
            case ClearStep::Late:
                // The wait can last minutes on a line where nothing answers:
                // the user sees why it goes on, and may break it off.
                if (progress_) progress_->SetText(kNoEchoWaiting);
                heard = Listen(After(timing_.finalMs - timing_.echoMs), false, true);
                if (progress_) progress_->SetText(text);
                break;
            case ClearStep::Repeat:
            case ClearStep::Decider:
                heard = Listen(After(timing_.finalMs), false, true);
                break;
            case ClearStep::Second:
                heard = Listen(After(timing_.finalMs), true, true);
                break;
        }
        if (!heard) return ClearOutcome::Broken;
        const bool late =
            !heard->empty() && firstByte_ > sent_ + std::chrono::milliseconds(timing_.echoMs);
        const ClearSeen seen = Classify(*heard, command_, late);
        // A line that returns every byte shows the command twice for one.
        if (std::count(heard->begin(), heard->end(), command_) >= 2) lineEchoes = true;
        ClearNext next = Decide(step, seen.evidence).next;
        if (step == ClearStep::Second && seen.evidence == ClearEvidence::EchoThenOne && lineEchoes)
            next = ClearNext::TellAnswer;
        if (next == ClearNext::Second && step == ClearStep::Second &&
            secondsAgain++ >= kClearSecondsAgain)
            next = ClearNext::Restart;
        // Asking again after a whole final wait in silence is done once.
        if (step == ClearStep::Second && seen.evidence == ClearEvidence::None &&
            askedAfterSilence++ > 0)
            next = ClearNext::Tell;
        if (next == ClearNext::TellAnswer) {
            if (seen.value == kErased) return ClearOutcome::Cleared;
            // A failure is told only when a new clear fails as well: one
            // byte spoilt, or one stray ahead of a long erase, says it as
            // well, and a failed erase left the memory as it was.
            if (failedOnce) return ClearOutcome::Failed;
            failedOnce = true;
            next = ClearNext::Restart;
        }
        switch (next) {
            case ClearNext::Tell:
                return Decide(step, seen.evidence).told;
            case ClearNext::Restart:
                if (restarts++ >= kClearRestarts) return ClearOutcome::Contradictory;
                step = ClearStep::First;
                secondsAgain = 0;
                Send();
                break;
            case ClearNext::ListenLate:
                step = ClearStep::Late;
                break;
            case ClearNext::Second:
                step = ClearStep::Second;
                Send();
                break;
            case ClearNext::Repeat:
                step = ClearStep::Repeat;
                Send();
                break;
            case ClearNext::Decider:
                step = ClearStep::Decider;
                Send();
                break;
            case ClearNext::TellAnswer:
                break;
        }
    }
}

}  // namespace

ClearOutcome ClearMemoryExchange(uint8_t command, const ClearTiming& timing,
                                 ProgressChannel* progress) {
    return ClearRun(command, timing, progress).Run();
}

std::string ClearOutcomeText(ClearOutcome outcome, const ClearTexts& texts) {
    switch (outcome) {
        case ClearOutcome::Cleared:
            return texts.cleared;
        case ClearOutcome::Failed:
            return texts.failed;
        case ClearOutcome::NoFinal:
            return "Нет ответа об окончании очистки: состояние памяти прибора неизвестно";
        case ClearOutcome::Unanswered:
            return "Нет эха команды очистки и ответа о её окончании: состояние памяти прибора "
                   "неизвестно";
        case ClearOutcome::Contradictory:
            return "Ответы прибора противоречат друг другу: состояние памяти прибора неизвестно";
        case ClearOutcome::Broken:
            break;
    }
    return "Ожидание очистки памяти прервано: состояние памяти прибора неизвестно";
}

uint8_t ToBcd(int value) {
    return uint8_t(value % 10 + 16 * (value / 10));
}

int FromBcd(uint8_t bcd) {
    return (bcd & 0x0F) + 10 * (bcd >> 4);
}

std::optional<GaugeClock> ReadGaugeClock() {
    auto lock = LockPort();
    // A late answer to the command before (the set's acknowledgement) is not
    // part of the clock.
    ComPurge();
    WriteByte(kClockRead, kClockWriteMs);
    std::array<uint8_t, 7> b{};
    if (ComRead(b.data(), b.size(), kClockReadMs) != int(b.size())) return std::nullopt;
    // The hour's tens fit two bits and the month's one; the clock chip keeps
    // other flags above them.
    return GaugeClock{FromBcd(b[2] & 0x3F), FromBcd(b[1]),        FromBcd(b[0]),
                      FromBcd(b[4]),        FromBcd(b[5] & 0x1F), FromBcd(b[6]) + 2000};
}

std::optional<uint8_t> WriteGaugeClock(const std::tm& t) {
    auto lock = LockPort();
    WriteByte(kClockWrite, kClockWriteMs);
    Sleep(kClockBytePauseMs);
    const uint8_t bytes[7] = {ToBcd(t.tm_sec),  ToBcd(t.tm_min),     ToBcd(t.tm_hour),      0,
                              ToBcd(t.tm_mday), ToBcd(t.tm_mon + 1), ToBcd(t.tm_year - 100)};
    for (uint8_t b : bytes) {
        WriteByte(b, kClockWriteMs);
        Sleep(kClockBytePauseMs);
    }
    uint8_t ack = 0;
    if (ComRead(&ack, 1, kClockAnswerMs) != 1) return std::nullopt;
    return ack;
}

bool DepthRecorderWakeUp() {
    auto lock = LockPort();
    for (size_t i = 0; i < std::size(kWakeUp); ++i) {
        WriteByte(kWakeUp[i], kWakeWriteMs);
        if (i + 1 < std::size(kWakeUp)) Sleep(kWakeLetterPauseMs);
    }
    return ReadOneByte(kWakeAnswerMs) == kWakeAnswer;
}

std::optional<uint8_t> ReadQuantisationStep() {
    auto lock = LockPort();
    if (!DepthRecorderWakeUp()) return std::nullopt;
    WriteByte(kStepRead, kRecorderWriteMs);
    if (ReadOneByte(kEchoMs) != kStepRead) return std::nullopt;
    return ReadOneByte(kStepByteMs);
}

bool SendQuantisationStep(uint8_t tenthsOfCm) {
    auto lock = LockPort();
    if (!DepthRecorderWakeUp()) return false;
    WriteByte(kStepWrite, kStepWriteMs);
    WriteByte(tenthsOfCm, kStepWriteMs);
    return true;
}

DepthClearOutcome SendDepthAndClear(uint32_t steps, ProgressChannel* progress) {
    auto lock = LockPort();
    if (!DepthRecorderWakeUp()) return DepthClearOutcome::NoAnswer;
    WriteByte(kDepthWrite, kRecorderWriteMs);
    if (ReadOneByte(kEchoMs) != kDepthWrite) return DepthClearOutcome::NoAnswer;
    const uint8_t bytes[3] = {uint8_t(steps >> 16), uint8_t(steps >> 8), uint8_t(steps)};
    ComWrite(bytes, sizeof bytes, kRecorderWriteMs);
    return ReadOneByte(ActionTimeouts().depthRecorderClearMs, progress) == kClearDone
               ? DepthClearOutcome::Cleared
               : DepthClearOutcome::Failed;
}

DepthClearOutcome ClearDepthRecorder(ProgressChannel* progress) {
    auto lock = LockPort();
    if (!DepthRecorderWakeUp()) return DepthClearOutcome::NoAnswer;
    WriteByte(kPlainClear, kRecorderWriteMs);
    return ReadOneByte(ActionTimeouts().depthRecorderClearMs, progress) == kClearDone
               ? DepthClearOutcome::Cleared
               : DepthClearOutcome::Failed;
}

uint8_t ReadDielectricNumber(int answerMs) {
    auto lock = LockPort();
    WriteByte(kNumberRead, kNumberWriteMs);
    return ReadOneByte(answerMs).value_or(0);
}

void WriteDielectricNumber(uint8_t number) {
    auto lock = LockPort();
    const uint8_t bytes[2] = {kNumberWrite, number};
    ComWrite(bytes, sizeof bytes, kNumberWriteMs);
    ReadOneByte(kNumberAnswerMs);
    Sleep(kNumberPauseMs);
}
