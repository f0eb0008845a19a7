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
    // The final answer was 0: it came after the second byte, or after the
    // command sent once more to an instrument that then took it for the
    // second half.
    Cleared,
    Failed,  // the final answer (as above) was another byte
    // Echoed and asked again, then no final answer within the wait: the
    // erase was started and may have ended or not.
    NoFinal,
    // No echo and no final answer: the instrument may have erased, be
    // erasing still, or not have heard; what its memory holds is not known.
    Unanswered,
    // A wait was broken off: not known either.
    Broken,
};

// The two-step memory clear: command, echo, command again, final answer.
// What is left on the line is purged first. An outcome is told only from
// bytes no other outcome could have made:
// - the final answer is only what comes after the second byte went out: what
//   came before it (the echo wait is listened out) is purged before it is
//   written, and the command coming back after it is an echo, passed over;
// - the command byte is the echo, within the echo wait or after it, as long
//   as the second byte has not gone out: the instrument waits for that byte;
// - any other byte in the echo's place, with no echo behind it within the
//   echo wait, may be the final answer of an instrument that was already
//   waiting for the second half of a clear (a stray command byte before), or
//   a spoilt echo or a stray while the instrument waits for the second byte.
//   The command is sent once more and what comes tells: the echo (the
//   instrument was idle, and the clear goes on), or the final answer of the
//   instrument that took it as the second half, unless the echo follows
//   within the echo wait (then that byte ended an erase still going when
//   the command went again).
// Without any answer the command is not sent again, since the instrument may
// be erasing already; whatever it says is listened for as long as a final
// answer after the second byte. Every wait can be broken off through
// progress; the final waits tell the user how long they may still last.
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
