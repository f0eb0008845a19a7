#pragma once
// The single-byte conversations of the device actions, on a port the caller
// has opened: memory clear, the older gauges' clock, the depth recorder and
// the dielectric meter's number. No windows here; the long waits can be run
// on a worker thread and broken off through a ProgressChannel.
//
// Each function holds the port lock for its whole conversation.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class ProgressChannel;

// Waits of the conversations, in milliseconds, as the instruments need them.
// Variables only so that tests can run the silent paths quickly.
struct DeviceActionTimeouts {
    int simpleClearFinalMs = 120000;  // the simple recorders' erase
    int defectoscopeClearFinalMs = 300000;
    int depthRecorderClearMs = 60000;  // the depth recorder's erase
    int clockSettleMs = 2000;          // before the gauges' clock is read
    int depthRecorderPauseMs = 1000;   // between the step and the depth
};
DeviceActionTimeouts& ActionTimeouts();

// Reads one byte within timeoutMs, in slices so that a break request ends the
// wait early; the elapsed share of the wait is reported as the position.
std::optional<uint8_t> ReadOneByte(int timeoutMs, ProgressChannel* progress = nullptr);

enum class ClearOutcome {
    Cleared,  // the final byte was 0
    Failed,   // another final byte
    // Echoed and asked again, then no final byte within the wait: the erase
    // was started and may have ended or not.
    NoFinal,
    // No echo and no final byte: the instrument may have erased, be erasing
    // still, or not have heard; what its memory holds is not known.
    Unanswered,
    // The wait for the final byte was broken off: not known either.
    Broken,
};

// The two-step memory clear: command, echo, command again, final byte. What
// is left on the line is purged first. Each byte is taken for what it can
// only be:
// - the command byte is the echo, even after the echo wait, as long as the
//   second byte has not gone out: the instrument waits for that byte, which
//   completes the clear asked for and starts no other;
// - a 0 within the echo wait that no echo follows is the final answer of an
//   instrument that was already waiting for the second half of a clear (a
//   stray command byte before) and took the first byte for it: it erased,
//   and nothing more is sent, which would only start another clear; a 0
//   that the echo follows was the line's;
// - any other byte before the echo wait ends is a stray, passed over; later
//   it is the final answer of a failed erase.
// Without an echo the command is not sent again, since the instrument may be
// erasing already; its final answer is listened for as long as after the
// second byte. The final wait is read in slices, so that progress breaks it
// off, and tells the user how long it may still last.
struct ClearTiming {
    int writeMs;
    int echoMs;
    int finalMs;
};
ClearOutcome ClearMemoryExchange(uint8_t command, const ClearTiming& timing,
                                 ProgressChannel* progress = nullptr);

// The clear of the simple recorders (the infrared reader, the dielectric
// meter): every write and the echo within 500 ms; finalMs from the
// timeouts above.
ClearTiming SimpleClearTiming();
// The clear of the defectoscopes and of the instruments the live tests
// start: a quicker write, a longer echo wait and a far longer erase.
ClearTiming DefectoscopeClearTiming(int finalMs = ActionTimeouts().defectoscopeClearFinalMs);

// What the user is told of a clear. The instruments' texts for a clear done
// and a failed one differ by family; the other outcomes read the same.
struct ClearTexts {
    const char* cleared;
    const char* failed;
};
inline constexpr ClearTexts kSimpleClearTexts{"Память стерта", "Ошибка очистки памяти"};
inline constexpr ClearTexts kDefectoscopeClearTexts{"Память очищена", "Ошибка в очистке памяти"};
std::string ClearOutcomeText(ClearOutcome outcome, const ClearTexts& texts);

// The older gauges' clock as 't' answers it: fields decoded from BCD.
struct GaugeClock {
    int hour, minute, second, day, month, year;
};
std::optional<GaugeClock> ReadGaugeClock();
// Writes the time with 'T' and seven BCD bytes, pausing between bytes as the
// instrument needs; the acknowledgement byte, nothing when none came.
std::optional<uint8_t> WriteGaugeClock(const std::tm& local);

// BCD of 0..99 (higher values keep only the low digits' byte).
uint8_t ToBcd(int value);
int FromBcd(uint8_t bcd);

// Depth recorder: "dept" wakes it for one command, answered by '"'.
bool DepthRecorderWakeUp();
// The quantisation step in 0.1 cm, nothing when the recorder did not tell.
std::optional<uint8_t> ReadQuantisationStep();
// Wakes the recorder and sends the step; false when it did not wake.
bool SendQuantisationStep(uint8_t tenthsOfCm);
enum class DepthClearOutcome { NoAnswer, Cleared, Failed };
// Wakes the recorder, sends the depth as a step count in three bytes with
// 'Q' and waits for the erase.
DepthClearOutcome SendDepthAndClear(uint32_t steps, ProgressChannel* progress = nullptr);
// Wakes the recorder and clears it with 'U', keeping its depth.
DepthClearOutcome ClearDepthRecorder(ProgressChannel* progress = nullptr);

// Dielectric meter: its number (0 when nothing came) and the write of one.
// The first read of a session waits longer than the check after a write.
inline constexpr int kDielectricFirstReadMs = 300;
inline constexpr int kDielectricCheckReadMs = 100;
uint8_t ReadDielectricNumber(int answerMs);
void WriteDielectricNumber(uint8_t number);
