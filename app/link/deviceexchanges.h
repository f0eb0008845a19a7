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

// How long the line stays silent before the clear takes it as quiet.
inline constexpr int kClearQuietMs = 50;

enum class ClearOutcome {
    // The final answer after a second half was 0 (and, where the family has
    // a confirming read, the memory then announced empty).
    Cleared,
    // Two clears in a row each ended in a final answer other than 0.
    Failed,
    // Armed, and no final answer within the whole wait: the erase was
    // started and may have ended or not.
    NoFinal,
    // No echo and no final answer: the instrument may have erased, be
    // erasing still, or not have heard; what its memory holds is not known.
    Unanswered,
    // What came contradicted itself through every new start.
    Contradictory,
    // A final 0 the confirming read did not bear out (the memory announced
    // not empty, or no answer to the read): not known either.
    NotConfirmed,
    // Cleared or failed as far as the clear could tell, but no closing 'V'
    // drew the answer an idle instrument gives it: the instrument may still
    // wait for a second half, and what its memory holds is not known.
    MayBeArmed,
    // A wait was broken off: not known either.
    Broken,
};

// The read that confirms a final 0, where the family has one: the command
// that announces the memory's length (lengthBytes, all 0 when the memory
// is empty) ahead of its stream. It also drops an armed first half.
// A memory announced not empty streams behind its length: the clear reads
// it to its end (or until the line falls quiet), as the memory read does,
// so that none of it is left for the next exchange.
struct ClearConfirm {
    uint8_t command = 4;
    int lengthBytes = 3;
    bool bigEndian = false;  // the length's byte order (else little-endian)
};

// The two-step memory clear: command, echo, command again, final answer;
// written in deviceexchanges.cpp as one table of steps and evidence, every
// verdict a row. Before each byte it sends, the exchange lets the line fall
// quiet (quietMs with nothing), so that what an earlier answer or the line
// left is not read as an answer to it; it reads each answer until the line
// is quiet again, and decides from all of it. An outcome is told only from
// bytes no other outcome could have made under one fault of the line:
// - the echo (the command, wherever it stands last) arms the instrument: the
//   second half goes as soon as the line is quiet behind it;
// - one byte where an echo may stand (in the echo's place, or later, or
//   after a repeat) is the end of an erase or a spoilt echo: the command
//   again tells which;
// - nothing within the echo wait: the instrument may be erasing, so nothing
//   is sent before it speaks;
// - after the second half, copies of the command are the line's (or the
//   instrument's echo, when nothing else comes: it was not armed, and the
//   second half goes again); one other byte is the final answer;
// - a final 0 is confirmed by the family's read of its memory length, where
//   it has one (confirm): the memory announced empty;
// - several bytes where one answer goes contradict each other: the clear
//   starts over, at most twice;
// - a failure is told only when a new clear fails as well;
// - the whole clear, whatever it asks, ends within its echo wait, a final
//   wait for an erase under way when it began and one for its own, and the
//   confirming read; a failure's new clear has an echo wait and one final
//   wait more; at most kClearMostSent bytes go; the progress window counts
//   down that one bound from the start;
// - when the last byte it sent was the command, it ends with a byte that
//   drops a first half ('V'), so that no instrument is left armed; an armed
//   instrument takes it silently, an idle one that tells its name answers
//   it with its name (dropAnswered: a text of several bytes; a lone byte
//   names nobody). The 'V' goes again, up to kClearDrops in all, until
//   one is answered; where none is, an instrument that answers 'V' may be
//   armed still, and a cleared or failed clear is told MayBeArmed. One that
//   never answers 'V' is sent every one of them, and the last one's echo
//   waited for: it stays armed only if every 'V' was lost. A copy of the
//   command after a 'V' is the echo of a 'V' spoilt into the command (it
//   armed the instrument): another 'V' goes, within kClearMostSent, or
//   else a cleared or failed clear is told MayBeArmed.
// A final answer the line forges exactly on an instrument with no
// confirming read (a 0x00 of the line where the final answer goes, or a
// failing erase's answer spoilt into 0) cannot be told from a true one.
// Every wait can be broken off through progress.
struct ClearTiming {
    int writeMs;
    int echoMs;
    int finalMs;
    int quietMs = kClearQuietMs;
    // The confirming read's wait for the length, each of its two tries.
    int confirmMs = 2000;
    std::optional<ClearConfirm> confirm{};
    // The instrument answers 'V' with its name when it is idle (an armed one
    // takes it as a wrong second half, silently).
    bool dropAnswered = false;
};
// The most bytes a clear sends, the closing 'V' and the confirming reads
// included.
inline constexpr int kClearMostSent = 12;
// The byte that ends a clear whose last byte was the command: no
// instrument takes it as a second half.
inline constexpr uint8_t kClearDropByte = 'V';
// The most closing 'V's: the clear's own bytes stop three short of
// kClearMostSent, so that all of them fit.
inline constexpr int kClearDrops = 3;
class Line;
ClearOutcome ClearMemoryExchange(Line& line, uint8_t command, const ClearTiming& timing,
                                 ProgressChannel* progress = nullptr);
// The same on the program's serial port (SerialLine()).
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
