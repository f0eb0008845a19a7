#include "link/deviceexchanges.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "link/comport.h"
#include "link/line.h"
#include "link/progresschannel.h"

namespace {

using Clock = std::chrono::steady_clock;

// A long wait is read in slices this long, so that a break is noticed soon.
constexpr int kReadSliceMs = 100;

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

int MsUntil(Line& line, Clock::time_point end) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(end - line.Now()).count());
}

// How a wait for a byte ends when the line can bring nothing more: a read
// that comes back before its time with nothing found a hung-up port, or a far
// end that tells it is silent.
enum class WhenSilent { Ends, WaitsOut };

// One byte before end, read in slices when a break can be asked, so that it
// ends the wait soon. Nothing when none came by then, when a break was asked,
// or (silent Ends) when the line can bring nothing more. onSlice is told the
// milliseconds left before each slice.
std::optional<uint8_t> ReadByteBefore(Line& line, Clock::time_point end,
                                      ProgressChannel* progress,
                                      WhenSilent silent = WhenSilent::Ends,
                                      const std::function<void()>& onSlice = nullptr) {
    for (;;) {
        if (progress && progress->BreakRequested()) return std::nullopt;
        const int left = MsUntil(line, end);
        if (left <= 0) return std::nullopt;
        if (onSlice) onSlice();
        const int slice = progress ? std::min(left, kReadSliceMs) : left;
        const auto sliceStart = line.Now();
        uint8_t b = 0;
        if (line.Read(&b, 1, slice) == 1) return b;
        if (silent == WhenSilent::Ends && line.Now() < sliceStart + std::chrono::milliseconds(slice))
            return std::nullopt;
    }
}

// Shown under the progress text while a clear waits: how long the whole
// clear may still last, and that breaking it off stops only the wait (the
// instrument goes on with whatever it was doing).
std::string ClearWaitNote(int leftSeconds) {
    std::string left;
    if (leftSeconds >= 60) left = std::to_string(leftSeconds / 60) + " мин";
    if (leftSeconds % 60 != 0 || leftSeconds == 0)
        left += (left.empty() ? "" : " ") + std::to_string(leftSeconds % 60) + " с";
    return "Ожидание ответа об окончании очистки: ещё не более " + left +
           "\n«Прервать» ничего не теряет: прервётся только ожидание, не очистка";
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
// down to the classes below (with what its one other byte says, and whether
// a clear failed before); each row says what that proves, what is sent
// next, and what is told. The bounds of the clear are evidence as well, so
// that every verdict is a row.

// What was sent last.
enum class ClearStep {
    Any,           // (rows only) whatever was sent last
    First,         // the command, to an instrument in any state
    Late,          // (nothing more) the echo wait after First passed with nothing
    Repeat,        // the command again, after one byte other than the echo
    Decider,       // the command again, when what came left two readings
    Second,        // the command as the second half, after an echo
    Confirm,       // the family's length read, after a final 0
    ConfirmAgain,  // the same once more, when the first drew nothing
};

// What came, read until the line fell quiet (for Second: until a byte other
// than the command, then quiet).
enum class ClearEvidence {
    None,         // nothing within the wait
    Echo,         // the command, once or more, and nothing else
    EchoLast,     // other bytes, the last of them the command
    One,          // one byte other than the command, alone, within the echo wait
    LateOne,      // the same, later than the echo wait
    EchoThenOne,  // the command, then one other byte
    CopyThenOne,  // the same on a line known to return what it is sent
    Mixed,        // anything else: several other bytes, a byte twice
    Empty,        // the confirming read: its length bytes, every one 0 (and one 0 more at most)
    NoRead,       // the family has no confirming read
    Restarts,     // a new start would pass the bound of new starts
    OutOfBound,   // the whole time of the clear, or its bytes, used up
};

// What the one other byte of One, LateOne, EchoThenOne and CopyThenOne says.
enum class ClearAnswer { Any, Zero, Other };
// Whether a clear failed before (a final answer other than 0).
enum class ClearRound { Any, Fresh, FailedBefore };

enum class ClearNext {
    Second,      // send the second half
    Repeat,      // send the command again
    Decider,     // send it again, to tell two readings apart
    ListenLate,  // send nothing; listen to the end of the clear's time
    Restart,     // start a new clear (bounded), the instrument idle or armed
    NewClear,    // a failure's answer: a new clear, in a time of its own, must fail too
    Confirm,     // read the memory's length (a row with NoRead tells without)
    ConfirmAgain,
    Tell,  // tell `told`
};

struct ClearRow {
    ClearStep step;
    ClearEvidence evidence;
    ClearAnswer answer;
    ClearRound round;
    ClearNext next;
    ClearOutcome told;   // for Tell
    const char* proves;  // what the evidence shows, under one fault of the line at most
};

using S = ClearStep;
using E = ClearEvidence;
using A = ClearAnswer;
using R = ClearRound;
using N = ClearNext;
using O = ClearOutcome;

// clang-format off
constexpr ClearRow kClearTable[] = {
    {S::First, E::Echo, A::Any, R::Any, N::Second, {},
     "the echo: the instrument was idle and is armed"},
    {S::First, E::EchoLast, A::Any, R::Any, N::Second, {},
     "the echo behind bytes of the line or of an earlier answer: armed"},
    {S::First, E::EchoThenOne, A::Any, R::Any, N::Second, {},
     "the echo and a byte behind it: a stray (armed), or the line's copy and the final answer "
     "of an instrument armed before (idle; the second byte then arms it, which Second shows)"},
    {S::First, E::CopyThenOne, A::Any, R::Any, N::Second, {}, "as the echo and a byte"},
    {S::First, E::One, A::Any, R::Any, N::Repeat, {},
     "one byte in the echo's place: the final answer of an instrument armed before, or a "
     "spoilt echo; the command again tells which"},
    {S::First, E::LateOne, A::Any, R::Any, N::Repeat, {}, "as one byte"},
    {S::First, E::None, A::Any, R::Any, N::ListenLate, {},
     "nothing: an instrument armed before may be erasing, so nothing is sent before it speaks"},
    {S::First, E::Mixed, A::Any, R::Any, N::Restart, {}, "bytes no instrument says"},

    {S::Late, E::None, A::Any, R::Any, N::Tell, O::Unanswered,
     "no echo and no answer in the whole time: not heard, erasing still, or armed with its "
     "echo lost"},
    {S::Late, E::Echo, A::Any, R::Any, N::Second, {}, "a late echo: armed"},
    {S::Late, E::EchoLast, A::Any, R::Any, N::Second, {}, "a late echo: armed"},
    {S::Late, E::One, A::Any, R::Any, N::Decider, {},
     "a byte as the echo wait ends: as a late one"},
    {S::Late, E::LateOne, A::Any, R::Any, N::Decider, {},
     "two readings: the final answer of an erase under way when the clear began (idle now), "
     "or a late echo spoilt (armed); the command again tells which"},
    {S::Late, E::EchoThenOne, A::Any, R::Any, N::Restart, {}, "contradictory"},
    {S::Late, E::CopyThenOne, A::Any, R::Any, N::Restart, {}, "contradictory"},
    {S::Late, E::Mixed, A::Any, R::Any, N::Restart, {}, "contradictory"},

    {S::Repeat, E::Echo, A::Any, R::Any, N::Second, {},
     "idle when the repeat came: the byte before ended an erase; armed again by the repeat, so "
     "the clear is completed"},
    {S::Repeat, E::EchoLast, A::Any, R::Any, N::Second, {}, "as the echo"},
    {S::Repeat, E::One, A::Any, R::Any, N::Decider, {},
     "two readings, one fault each: the repeat was the second half and this its final answer "
     "(the byte before a spoilt echo), or the byte before was a final answer and this the "
     "repeat's spoilt echo (armed); the command again tells which"},
    {S::Repeat, E::LateOne, A::Any, R::Any, N::Decider, {},
     "the same two readings, the echo late or the erase long"},
    {S::Repeat, E::EchoThenOne, A::Any, R::Any, N::Decider, {}, "as one byte"},
    {S::Repeat, E::CopyThenOne, A::Any, R::Any, N::Decider, {}, "as one byte"},
    {S::Repeat, E::None, A::Any, R::Any, N::Tell, O::Unanswered,
     "no answer to the repeat: armed with its echo lost, or erasing with its end lost"},
    {S::Repeat, E::Mixed, A::Any, R::Any, N::Restart, {}, "contradictory"},

    {S::Decider, E::Echo, A::Any, R::Any, N::Second, {},
     "idle: the byte before was a final answer; armed now, so the clear is completed"},
    {S::Decider, E::EchoLast, A::Any, R::Any, N::Second, {}, "as the echo"},
    {S::Decider, E::One, A::Zero, R::Any, N::Confirm, {},
     "the command was the second half (the byte before a spoilt echo): its final answer, 0"},
    {S::Decider, E::LateOne, A::Zero, R::Any, N::Confirm, {}, "the same, the erase long"},
    {S::Decider, E::EchoThenOne, A::Zero, R::Any, N::Confirm, {},
     "the line's copy of the command, then its final answer, 0"},
    {S::Decider, E::CopyThenOne, A::Zero, R::Any, N::Confirm, {}, "the same"},
    {S::Decider, E::One, A::Other, R::Fresh, N::NewClear, {},
     "a final answer of a failure: one byte spoilt, or a stray ahead of a long erase, says it "
     "as well; a new clear must fail too"},
    {S::Decider, E::LateOne, A::Other, R::Fresh, N::NewClear, {}, "as a failure"},
    {S::Decider, E::EchoThenOne, A::Other, R::Fresh, N::NewClear, {}, "as a failure"},
    {S::Decider, E::CopyThenOne, A::Other, R::Fresh, N::NewClear, {}, "as a failure"},
    {S::Decider, E::One, A::Other, R::FailedBefore, N::Tell, O::Failed,
     "the new clear failed as well"},
    {S::Decider, E::LateOne, A::Other, R::FailedBefore, N::Tell, O::Failed, "failed again"},
    {S::Decider, E::EchoThenOne, A::Other, R::FailedBefore, N::Tell, O::Failed, "failed again"},
    {S::Decider, E::CopyThenOne, A::Other, R::FailedBefore, N::Tell, O::Failed, "failed again"},
    {S::Decider, E::None, A::Any, R::Any, N::Tell, O::Unanswered, "no answer to the command"},
    {S::Decider, E::Mixed, A::Any, R::Any, N::Restart, {}, "contradictory"},

    {S::Second, E::One, A::Zero, R::Any, N::Confirm, {}, "the final answer, 0"},
    {S::Second, E::LateOne, A::Zero, R::Any, N::Confirm, {}, "the final answer, 0"},
    {S::Second, E::CopyThenOne, A::Zero, R::Any, N::Confirm, {},
     "the line's copy of the second half, then the final answer, 0"},
    {S::Second, E::One, A::Other, R::Fresh, N::NewClear, {},
     "a failure's final answer: a new clear must fail too"},
    {S::Second, E::LateOne, A::Other, R::Fresh, N::NewClear, {}, "as a failure"},
    {S::Second, E::CopyThenOne, A::Other, R::Fresh, N::NewClear, {}, "as a failure"},
    {S::Second, E::One, A::Other, R::FailedBefore, N::Tell, O::Failed,
     "the new clear failed as well"},
    {S::Second, E::LateOne, A::Other, R::FailedBefore, N::Tell, O::Failed, "failed again"},
    {S::Second, E::CopyThenOne, A::Other, R::FailedBefore, N::Tell, O::Failed, "failed again"},
    {S::Second, E::EchoThenOne, A::Any, R::Any, N::Decider, {},
     "on a line not known to echo, the command back and then a byte: the line's copy and the "
     "final answer, or the echo of an instrument that was not armed (it is now) and the end "
     "of an erase from before; the command again tells which"},
    {S::Second, E::Echo, A::Any, R::Any, N::Second, {},
     "the command back twice (the line's copy and the echo), or once and no answer in the "
     "whole time: the instrument took the byte for a first half (it was not armed) and is "
     "armed now"},
    {S::Second, E::None, A::Any, R::Any, N::Tell, O::NoFinal,
     "it echoed, and no final answer in the whole time: the second half lost (armed still, "
     "which the closing byte drops) or the end of the erase lost"},
    {S::Second, E::EchoLast, A::Any, R::Any, N::Restart, {}, "contradictory"},
    {S::Second, E::Mixed, A::Any, R::Any, N::Restart, {},
     "several bytes where one final answer goes: contradictory"},

    {S::Confirm, E::NoRead, A::Any, R::Any, N::Tell, O::Cleared,
     "a final 0, on an instrument with no read to confirm it"},
    {S::Confirm, E::Empty, A::Any, R::Any, N::Tell, O::Cleared,
     "a final 0, and the memory announced empty"},
    {S::Confirm, E::None, A::Any, R::Any, N::ConfirmAgain, {},
     "no length: the read lost, or taken by an instrument armed still (it drops the first "
     "half); asked once more"},
    {S::Confirm, E::Mixed, A::Any, R::Any, N::Tell, O::NotConfirmed,
     "the memory announced not empty, or an answer not a length: the 0 not borne out"},
    {S::ConfirmAgain, E::Empty, A::Any, R::Any, N::Tell, O::Cleared,
     "a final 0, and the memory announced empty"},
    {S::ConfirmAgain, E::None, A::Any, R::Any, N::Tell, O::NotConfirmed,
     "no length twice: the 0 not borne out"},
    {S::ConfirmAgain, E::Mixed, A::Any, R::Any, N::Tell, O::NotConfirmed,
     "the 0 not borne out"},

    {S::Any, E::Restarts, A::Any, R::Any, N::Tell, O::Contradictory,
     "what came contradicted itself through every new start"},
    {S::Any, E::OutOfBound, A::Any, R::Any, N::Tell, O::NoFinal,
     "the whole time of the clear, or its bytes, used up with no final answer"},
    // Last: what no row above names (not reached; the test of the table
    // checks that every step and evidence has its row).
    {S::Any, E::Mixed, A::Any, R::Any, N::Tell, O::Contradictory, "contradictory"},
};
// clang-format on

// The row of a step, its evidence, its one byte and the round.
constexpr const ClearRow& Decide(ClearStep step, ClearEvidence evidence, ClearAnswer answer,
                                 ClearRound round) {
    for (const ClearRow& r : kClearTable)
        if ((r.step == step || r.step == S::Any) && r.evidence == evidence &&
            (r.answer == A::Any || r.answer == answer) && (r.round == R::Any || r.round == round))
            return r;
    return kClearTable[std::size(kClearTable) - 1];
}

// Every step has a row of its own for everything that can come after it,
// with either answer in either round, and for the bounds.
constexpr bool EveryCaseHasItsRow() {
    const ClearRow* last = &kClearTable[std::size(kClearTable) - 1];
    for (const A answer : {A::Zero, A::Other})
        for (const R round : {R::Fresh, R::FailedBefore}) {
            for (const S step : {S::First, S::Late, S::Repeat, S::Decider, S::Second})
                for (const E e : {E::None, E::Echo, E::EchoLast, E::One, E::LateOne, E::EchoThenOne,
                                  E::CopyThenOne, E::Mixed, E::Restarts, E::OutOfBound})
                    if (&Decide(step, e, answer, round) == last) return false;
            for (const S step : {S::Confirm, S::ConfirmAgain})
                for (const E e : {E::None, E::Empty, E::Mixed})
                    if (&Decide(step, e, answer, round) == last) return false;
            if (&Decide(S::Confirm, E::NoRead, answer, round) == last) return false;
        }
    return true;
}
static_assert(EveryCaseHasItsRow());

struct ClearSeen {
    ClearEvidence evidence = ClearEvidence::None;
    uint8_t value = 0;  // the other byte of One, LateOne, EchoThenOne and CopyThenOne
};

// late: the first byte came after the echo wait; copies: the line is known
// to return what it is sent.
ClearSeen Classify(const std::vector<uint8_t>& bytes, uint8_t command, bool late, bool copies) {
    if (bytes.empty()) return {};
    size_t others = 0, firstOther = bytes.size();
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != command && others++ == 0) firstOther = i;
    if (others == 0) return {E::Echo};
    if (bytes.back() == command) return {E::EchoLast};
    if (others > 1) return {E::Mixed};
    // One other byte, and it is the last.
    if (firstOther > 0) return {copies ? E::CopyThenOne : E::EchoThenOne, bytes.back()};
    return {late ? E::LateOne : E::One, bytes.back()};
}

// How often a clear may start over before it tells that what came
// contradicts itself.
constexpr int kClearRestarts = 2;
// The most bytes one listening takes: a line that never falls quiet.
constexpr size_t kClearMostHeard = 64;
// A copy of the command that comes within this of the byte sent came at once.
constexpr int kClearAtOnceMs = 5;
// The bytes a memory stream is drained by at a time.
constexpr size_t kClearDrainBlock = 4096;
// The final byte of a memory clear that erased.
constexpr uint8_t kErased = 0;

class ClearRun {
  public:
    ClearRun(Line& line, uint8_t command, const ClearTiming& timing, ProgressChannel* progress)
        : line_(line), command_(command), timing_(timing), progress_(progress) {}
    ClearOutcome Run();

  private:
    bool Broken() const { return progress_ && progress_->BreakRequested(); }
    Clock::time_point After(int ms) { return line_.Now() + std::chrono::milliseconds(ms); }
    // Reads until the line has been quiet quietMs: what an earlier answer or
    // the line left is not an answer to the byte sent next.
    void Settle();
    // The same, with what came meanwhile.
    std::vector<uint8_t> SettleHearing();
    // Sends the closing 'V's (kClearDrops at most, within kClearMostSent)
    // until one is answered; whether one was (never, for an instrument that
    // does not answer 'V').
    bool DropFirstHalf();
    // Reads the rest of a memory stream the confirming read began with
    // heard (its announced length, or until the line falls quiet); false
    // when broken off.
    bool Drain(const std::vector<uint8_t>& heard);
    // Settles, then sends b.
    void Send(uint8_t b);
    // What came after the byte sent: the first byte by firstBy (copies of
    // the command do not end that wait when answer is set), then every byte
    // until the line is quiet. Nothing when broken off.
    // tell: the wait may be long, and the progress window says how long.
    std::optional<std::vector<uint8_t>> Listen(Clock::time_point firstBy, bool answer,
                                               bool tell = true);
    // Tells the progress window how much of the clear's one bound is left.
    void ShowLeft();
    ClearOutcome End(ClearOutcome outcome);

    Line& line_;
    Clock::time_point start_{};
    Clock::time_point end_{};       // the whole clear's, the confirming read aside
    Clock::time_point deadline_{};  // the current clear's (a failure's new clear has its own)
    Clock::time_point sent_{};
    Clock::time_point firstByte_{};  // when the first byte of the last listening came
    int bytesSent_ = 0;
    uint8_t lastSent_ = 0;
    int shownSeconds_ = -1;
    uint8_t command_;
    ClearTiming timing_;
    ProgressChannel* progress_;
};

void ClearRun::Settle() {
    SettleHearing();
}

std::vector<uint8_t> ClearRun::SettleHearing() {
    std::vector<uint8_t> heard;
    while (heard.size() < kClearMostHeard) {
        const auto b = ReadByteBefore(line_, After(timing_.quietMs), progress_);
        if (!b) break;
        heard.push_back(*b);
    }
    line_.Purge();
    return heard;
}

bool ClearRun::Drain(const std::vector<uint8_t>& heard) {
    const size_t n = size_t(timing_.confirm->lengthBytes);
    // Fewer bytes than the length has are no length: what follows is read
    // until the line falls quiet, at most the longest stream such a length
    // can announce.
    uint64_t left = uint64_t(1) << (8 * std::min<size_t>(n, 7));
    if (heard.size() >= n) {
        uint64_t length = 0;
        for (size_t i = 0; i < n; ++i)
            length = (length << 8) | heard[timing_.confirm->bigEndian ? i : n - 1 - i];
        left = heard.size() < n + length ? n + length - heard.size() : 0;
    }
    std::vector<uint8_t> block(kClearDrainBlock);
    while (left > 0) {
        if (Broken()) return false;
        const int got = line_.Read(block.data(), size_t(std::min<uint64_t>(left, block.size())),
                                   timing_.quietMs);
        if (got <= 0) break;
        left -= uint64_t(got);
    }
    return !Broken();
}

void ClearRun::Send(uint8_t b) {
    Settle();
    if (!Broken()) {
        line_.Write(&b, 1, timing_.writeMs);
        ++bytesSent_;
        lastSent_ = b;
    }
    sent_ = line_.Now();
}

void ClearRun::ShowLeft() {
    if (!progress_) return;
    const auto whole = std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(end_ - start_).count());
    const int64_t left = std::clamp<int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - line_.Now()).count(), 0,
        whole);
    progress_->SetPosition(int((whole - left) * 100 / whole));
    const int seconds = int((left + 999) / 1000);
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    progress_->SetNote(ClearWaitNote(seconds));
}

std::optional<std::vector<uint8_t>> ClearRun::Listen(Clock::time_point firstBy, bool answer,
                                                     bool tell) {
    std::vector<uint8_t> heard;
    // Waiting for the first byte, or for an answer behind copies of the
    // command; two copies are the line's and the instrument's echo of a byte
    // it took for a first half, which no answer follows.
    const auto waiting = [&] {
        const auto copies = std::count(heard.begin(), heard.end(), command_);
        return heard.empty() || (answer && copies < 2 && size_t(copies) == heard.size());
    };
    const std::function<void()> show = [this] { ShowLeft(); };
    while (heard.size() < kClearMostHeard) {
        std::optional<uint8_t> b;
        if (!waiting())
            b = ReadByteBefore(line_, After(timing_.quietMs), progress_);
        else
            b = ReadByteBefore(line_, std::min(firstBy, deadline_), progress_,
                               WhenSilent::WaitsOut, progress_ && tell ? show : nullptr);
        if (Broken()) return std::nullopt;
        if (!b) break;
        if (heard.empty()) firstByte_ = line_.Now();
        heard.push_back(*b);
    }
    return heard;
}

ClearOutcome ClearRun::End(ClearOutcome outcome) {
    // The command last: the instrument may have taken it for a first half.
    if (lastSent_ == command_) {
        if (outcome == ClearOutcome::Broken) {
            const uint8_t drop = kClearDropByte;
            line_.Write(&drop, 1, timing_.writeMs);
        } else if (!DropFirstHalf()) {
            if (Broken())
                outcome = ClearOutcome::Broken;
            else if (outcome == ClearOutcome::Cleared || outcome == ClearOutcome::Failed)
                outcome = ClearOutcome::MayBeArmed;
        }
    }
    if (progress_) progress_->SetNote({});
    return outcome;
}

bool ClearRun::DropFirstHalf() {
    // An idle instrument that tells its name answers a 'V' with it: a text
    // of several bytes, never a lone byte (the late end of an erase is one),
    // and an armed one answers nothing. A copy of the command after a 'V'
    // is the echo of a 'V' the line spoilt into the command, which the
    // instrument took for a first half: another 'V' goes. What comes before
    // the next 'V' is read as the answer to the one before.
    const auto named = [this](const std::vector<uint8_t>& heard) {
        return std::count_if(heard.begin(), heard.end(), [this](uint8_t b) {
                   return b >= 0x20 && b != 0x7F && b != kClearDropByte && b != command_;
               }) >= 2;
    };
    // Before the first 'V', what comes is the clear's own.
    SettleHearing();
    for (int drops = 1; bytesSent_ < kClearMostSent; ++drops) {
        line_.Write(&kClearDropByte, 1, timing_.writeMs);
        ++bytesSent_;
        if (Broken()) return false;
        // An instrument that tells no name has nothing to wait for after a
        // 'V' but the echo of a spoilt one, which the last 'V' waits out.
        std::vector<uint8_t> heard;
        if (timing_.dropAnswered || drops >= kClearDrops)
            if (const auto b = ReadByteBefore(line_, After(timing_.echoMs), progress_))
                heard.push_back(*b);
        for (const uint8_t b : SettleHearing()) heard.push_back(b);
        if (Broken()) return false;
        if (std::find(heard.begin(), heard.end(), command_) != heard.end()) continue;
        if (timing_.dropAnswered && named(heard)) return true;
        if (drops >= kClearDrops) return !timing_.dropAnswered;
    }
    return false;
}

ClearOutcome ClearRun::Run() {
    auto lock = LockPort();
    const std::string text = progress_ ? progress_->Text() : std::string();
    // A clear's time: its echo wait, a final wait for an erase under way
    // when it began (an instrument armed or erasing before answers that
    // first), and one final wait for its own erase. A failure is told only
    // when a new clear fails as well, which has its echo wait and one final
    // wait; the progress window counts down the whole from the start.
    const auto echo = std::chrono::milliseconds(timing_.echoMs);
    const auto final = std::chrono::milliseconds(timing_.finalMs);
    start_ = line_.Now();
    end_ = start_ + 2 * echo + 3 * final;
    deadline_ = start_ + echo + 2 * final;
    int restarts = 0;
    bool failedBefore = false, lineEchoes = false, copyAtOnce = false;
    ClearStep step = ClearStep::First;
    Send(command_);
    for (;;) {
        if (Broken()) return End(ClearOutcome::Broken);
        std::optional<std::vector<uint8_t>> heard;
        ClearSeen seen;
        switch (step) {
            case S::First:
                heard = Listen(sent_ + std::chrono::milliseconds(timing_.echoMs), false, false);
                break;
            case S::Late:
                // The wait can last minutes on a line where nothing answers:
                // the user sees why it goes on, and may break it off.
                if (progress_) progress_->SetText(kNoEchoWaiting);
                heard = Listen(deadline_, false);
                if (progress_) progress_->SetText(text);
                break;
            case S::Repeat:
            case S::Decider:
                heard = Listen(deadline_, false);
                break;
            case S::Second:
                heard = Listen(deadline_, true);
                break;
            case S::Confirm:
            case S::ConfirmAgain:
            case S::Any:
                heard = Listen(sent_ + std::chrono::milliseconds(timing_.confirmMs), false, false);
                break;
        }
        if (!heard) return End(ClearOutcome::Broken);
        if (step == S::Confirm || step == S::ConfirmAgain) {
            const size_t n = size_t(timing_.confirm->lengthBytes);
            if (heard->empty())
                seen = {E::None};
            // One 0 more, ahead of the length or behind it, is the end of an
            // erase the instrument answered the read during (one that acts on
            // bytes while it erases): whichever bytes are the length, it is 0.
            else if ((heard->size() == n || heard->size() == n + 1) &&
                     std::count(heard->begin(), heard->end(), 0) == int(heard->size()))
                seen = {E::Empty};
            else
                seen = {E::Mixed};
            if (seen.evidence == E::Mixed && !Drain(*heard)) return End(ClearOutcome::Broken);
        } else {
            // A line that returns every byte shows the command twice for one,
            // or at once both before and after the instrument was armed.
            const bool atOnce = !heard->empty() && heard->front() == command_ &&
                                firstByte_ <= sent_ + std::chrono::milliseconds(kClearAtOnceMs);
            if (std::count(heard->begin(), heard->end(), command_) >= 2) lineEchoes = true;
            if (step == S::Second && atOnce && copyAtOnce) lineEchoes = true;
            copyAtOnce = atOnce;
            const bool late =
                !heard->empty() && firstByte_ > sent_ + std::chrono::milliseconds(timing_.echoMs);
            // On a line known to echo, copies of the command behind the one
            // other byte after the second half are the instrument's own echo
            // of the first, later than the quiet that sent the second half
            // (it may come up to the whole echo wait late); the byte is the
            // final answer of the erase the second half began.
            std::vector<uint8_t>& bytes = *heard;
            if (step == S::Second && lineEchoes && std::count(bytes.begin(), bytes.end(),
                                                             command_) < int(bytes.size()))
                while (bytes.back() == command_) bytes.pop_back();
            seen = Classify(bytes, command_, late, lineEchoes);
        }
        const ClearAnswer answer = seen.value == kErased ? A::Zero : A::Other;
        const ClearRound round = failedBefore ? R::FailedBefore : R::Fresh;
        const ClearRow* row = &Decide(step, seen.evidence, answer, round);
        if ((row->next == N::Restart || row->next == N::NewClear) && restarts >= kClearRestarts)
            row = &Decide(step, E::Restarts, answer, round);
        // A failure's new clear has a time of its own.
        if (row->next == N::NewClear) {
            failedBefore = true;
            deadline_ = std::min(line_.Now() + echo + final, end_);
        }
        // Every byte of the clear itself goes within its one bound.
        const bool sends = row->next == N::Second || row->next == N::Repeat ||
                           row->next == N::Decider || row->next == N::Restart ||
                           row->next == N::NewClear;
        if (sends && (line_.Now() >= deadline_ || bytesSent_ + 1 > kClearMostSent - kClearDrops))
            row = &Decide(step, E::OutOfBound, answer, round);
        if (row->next == N::Confirm && !timing_.confirm)
            row = &Decide(S::Confirm, E::NoRead, answer, round);
        switch (row->next) {
            case N::Tell:
                return End(row->told);
            case N::Restart:
            case N::NewClear:
                ++restarts;
                step = S::First;
                Send(command_);
                break;
            case N::ListenLate:
                step = S::Late;
                break;
            case N::Second:
                step = S::Second;
                Send(command_);
                break;
            case N::Repeat:
                step = S::Repeat;
                Send(command_);
                break;
            case N::Decider:
                step = S::Decider;
                Send(command_);
                break;
            case N::Confirm:
            case N::ConfirmAgain:
                step = row->next == N::Confirm ? S::Confirm : S::ConfirmAgain;
                Send(timing_.confirm->command);
                break;
        }
    }
}

}  // namespace

ClearOutcome ClearMemoryExchange(Line& line, uint8_t command, const ClearTiming& timing,
                                 ProgressChannel* progress) {
    return ClearRun(line, command, timing, progress).Run();
}

ClearOutcome ClearMemoryExchange(uint8_t command, const ClearTiming& timing,
                                 ProgressChannel* progress) {
    return ClearMemoryExchange(SerialLine(), command, timing, progress);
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
        case ClearOutcome::NotConfirmed:
            return "Прибор не подтвердил, что память пуста: состояние памяти прибора неизвестно";
        case ClearOutcome::MayBeArmed:
            return "Прибор не ответил на завершающую команду и может ждать второй команды "
                   "очистки: состояние памяти прибора неизвестно";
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
