#include "link/deviceexchanges.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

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

ClearOutcome FinalOutcome(uint8_t answer) {
    return answer == kErased ? ClearOutcome::Cleared : ClearOutcome::Failed;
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

ClearOutcome ClearMemoryExchange(uint8_t command, const ClearTiming& timing,
                                 ProgressChannel* progress) {
    auto lock = LockPort();
    const auto broken = [&] { return progress && progress->BreakRequested(); };
    const auto after = [](int ms) { return Clock::now() + std::chrono::milliseconds(ms); };
    // An answer still on its way from an earlier exchange is not this one's.
    ComPurge();
    WriteByte(command, timing.writeMs);
    // The echo, or whatever comes in its place within the echo wait: a byte
    // before the echo is the line's.
    auto echoEnd = after(timing.echoMs);
    bool echoed = false, other = false;
    while (const std::optional<uint8_t> b = ReadByteBefore(echoEnd, progress)) {
        echoed = *b == command;
        if (echoed) break;
        other = true;
    }
    if (broken()) return ClearOutcome::Broken;
    if (!echoed && !other) {
        // Nothing: the instrument may be erasing already (it was waiting for
        // the second half), so the command is not sent again before it says
        // something. The wait can last minutes on a line where nothing
        // answers: the user sees why it goes on, and may break it off.
        const std::string text = progress ? progress->Text() : std::string();
        if (progress) progress->SetText(kNoEchoWaiting);
        const std::optional<uint8_t> b = WaitForClearEnd(after(timing.finalMs), progress);
        if (!b) return broken() ? ClearOutcome::Broken : ClearOutcome::Unanswered;
        if (progress) progress->SetText(text);
        echoed = *b == command;  // the echo, late
    }
    if (!echoed) {
        // A byte in the echo's place and no echo. One byte cannot tell the
        // final answer of an instrument that was waiting for the second half
        // (it erased, or failed to, and is idle now) from a spoilt or stray
        // one while it waits for the second byte; the command once more does:
        // the idle one echoes it and goes on as in any clear, the waiting one
        // takes it as the second half and answers when its erase is over.
        ComPurge();
        WriteByte(command, timing.writeMs);
        echoEnd = after(timing.echoMs);
        const std::optional<uint8_t> b = WaitForClearEnd(after(timing.finalMs), progress);
        if (!b) return broken() ? ClearOutcome::Broken : ClearOutcome::Unanswered;
        if (*b != command) {
            // Unless the echo follows within the echo wait: then the byte
            // ended an erase that was still going when the command went
            // again, and the instrument, idle by then, echoed the command.
            bool echoFollows = false;
            while (const std::optional<uint8_t> e = ReadByteBefore(echoEnd, progress))
                if ((echoFollows = *e == command)) break;
            if (broken()) return ClearOutcome::Broken;
            if (!echoFollows) return FinalOutcome(*b);
        }
    }
    // What follows the echo within its wait is the line's, or the answer of
    // an instrument that erased on the first byte behind a line that echoed
    // it: dropped with the rest, so that the final answer is only what comes
    // after the second byte.
    while (ReadByteBefore(echoEnd, progress)) {
    }
    if (broken()) return ClearOutcome::Broken;
    ComPurge();
    WriteByte(command, timing.writeMs);
    // The command coming back now is an echo of the second byte (the line's),
    // not an answer.
    const auto finalEnd = after(timing.finalMs);
    for (;;) {
        const std::optional<uint8_t> b = WaitForClearEnd(finalEnd, progress);
        if (!b) return broken() ? ClearOutcome::Broken : ClearOutcome::NoFinal;
        if (*b != command) return FinalOutcome(*b);
    }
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
