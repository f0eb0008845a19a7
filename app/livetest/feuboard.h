#pragma once
// The photomultiplier board of the gamma tools: its DAC record (the code that
// sets the high voltage and the volts-per-unit coefficient), its pulse
// counter, its on/off switch and its comparator threshold.
//
// The board speaks two dialects on the one port. By default every operation
// is a single command byte with a fixed-length binary reply. With "/modbus"
// on the command line the three operations that have a text form (the count,
// the DAC record read and write) go as ':' frames instead: ':' , two hex
// digits of the command, upper-case hex payload, two hex digits of the
// checksum, no terminator. The switch and the comparator are single bytes in
// both dialects. Callers choose the dialect with FeuAsciiDialect() at every
// use.
//
// None of the exchanges below opens the port, except the comparator's (which
// must move the line to its own rate); each holds the port lock for its whole
// conversation, so a poll thread's bytes never come between its steps.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The board's high-voltage setting.
struct FeuDacRecord {
    uint16_t code = 0;
    float coefficient = 0.0f;  // volts per DAC unit ("Кцап")
    bool operator==(const FeuDacRecord&) const = default;
};

// Photomultiplier voltage of a record: code × coefficient.
double FeuVoltage(const FeuDacRecord& record);
// The DAC code for a voltage: U / coefficient truncated toward zero (0 for a
// coefficient of 0 or a result outside 0..65535, clamped).
uint16_t FeuCodeForVoltage(double volts, float coefficient);
// Comparator threshold: volts = code × 2.048 / 4095; code = trunc(U × 4095 / 2.048).
double ComparatorVoltage(uint16_t code);
uint16_t ComparatorCode(double volts);

// The 6-byte layout shared by the command-26 reply and the command-25 block:
// code high, code low, the coefficient's float32 bytes little-endian.
using FeuDacBytes = std::array<uint8_t, 6>;
FeuDacBytes PackFeuDacRecord(const FeuDacRecord& record);
FeuDacRecord UnpackFeuDacRecord(std::span<const uint8_t, 6> bytes);

// ---- The ':' frames -------------------------------------------------------

// Frame commands.
inline constexpr std::string_view kFeuFrameReadDac = "01";
inline constexpr std::string_view kFeuFrameWriteDac = "02";
inline constexpr std::string_view kFeuFrameReadCounts = "03";
// Digits of the payloads.
inline constexpr size_t kFeuCountDigits = 6;
inline constexpr size_t kFeuDacDigits = 12;  // code 4, coefficient 8
// Time-outs of every frame, writing and reading.
inline constexpr int kFeuFrameWriteMs = 2000;
inline constexpr int kFeuFrameReadMs = 2000;

// The checksum of a frame's command and payload characters:
// (256 − Σ character codes) mod 256.
uint8_t FeuFrameChecksum(std::string_view commandAndPayload);
// A whole frame: ':' + command + payload + two checksum digits.
std::string FeuFrame(std::string_view command, std::string_view payload);
// The 12 payload digits of a record: 4 of the code, then the coefficient's
// four bytes in memory order, each as two digits.
std::string FeuDacPayload(const FeuDacRecord& record);
// The payload of a reply to command: nothing unless the reply is exactly a
// frame of that command with payloadDigits upper-case hex digits and a
// matching checksum.
std::optional<std::string_view> FeuFramePayload(std::string_view reply, std::string_view command,
                                                size_t payloadDigits);
// The replies' values, checked as above.
std::optional<uint32_t> ParseFeuCountsReply(std::string_view reply);
std::optional<FeuDacRecord> ParseFeuDacReply(std::string_view reply);

// The three frame routines, on the port the caller opened. Each sets failed
// first, sends nothing when the port is not open, and on failure leaves
// "Ошибка связи" in statusText (when given; "" on success).
// ":039D" → 11 characters; the count, 0 on failure.
uint32_t GammaAsciiReadCounts(std::string* statusText, bool& failed);
// ":019F" → 17 characters; code and coefficient keep their values on failure.
void GammaAsciiReadDac(uint16_t& code, float& coefficient, std::string* statusText, bool& failed);
// ":02" + payload + checksum; success when all 17 characters went out. No reply is read.
void GammaAsciiWriteDac(uint16_t code, float coefficient, std::string* statusText, bool& failed);

// "/modbus" on the command line: the count and the DAC record go as frames.
bool FeuAsciiDialect();

// ---- The single bytes -----------------------------------------------------

inline constexpr uint8_t kFeuReadCounts = 5;
inline constexpr uint8_t kFeuWriteDac = 25;
inline constexpr uint8_t kFeuReadDac = 26;
inline constexpr uint8_t kFeuWriteComparator = 27;
inline constexpr uint8_t kFeuReadComparator = 28;
inline constexpr uint8_t kFeuOn = 32;
inline constexpr uint8_t kFeuOff = 33;

// A request and its reply.
struct FeuReadTiming {
    int writeMs;
    int readMs;
};
// The two-step writes: the command and its echo, the block and the final byte.
struct FeuWriteTiming {
    int commandWriteMs;
    int echoReadMs;
    int blockWriteMs;
    int finalReadMs;
};

// The time-outs of each place the board is talked to.
inline constexpr FeuReadTiming kGammaPollCountTiming{2000, 2000};  // the live test's tick
inline constexpr FeuReadTiming kSweepSampleTiming{2000, 2000};     // a sweep's reading
inline constexpr FeuReadTiming kSweepStartDacTiming{1000, 1000};   // the record a sweep saves
inline constexpr FeuReadTiming kWorkingVoltageReadTiming{1000, 1000};
inline constexpr FeuReadTiming kDacDialogReadTiming{1000, 1000};
inline constexpr FeuWriteTiming kSweepStepWriteTiming{1000, 1000, 1000, 1500};
inline constexpr FeuWriteTiming kSweepEndWriteTiming{1000, 1000, 1000, 15000};
inline constexpr FeuWriteTiming kWorkingVoltageWriteTiming{2000, 2000, 1000, 15000};
inline constexpr FeuWriteTiming kDacDialogWriteTiming{2000, 2000, 1000, 10000};
inline constexpr FeuReadTiming kComparatorReadTiming{1000, 1000};
inline constexpr FeuWriteTiming kComparatorWriteTiming{1000, 3000, 1000, 3000};
inline constexpr int kFeuSwitchWriteMs = 1000;  // 32 and 33 everywhere

// How a two-step write ended.
enum class FeuWriteOutcome {
    Written,  // the final byte came and was 0
    NoEcho,  // no port, or the command was not echoed: no block was sent ("Ошибка связи")
    NotConfirmed,  // the block went, the final byte was missing or not 0 ("Ошибка записи")
};

// 5 → the count, little-endian 24 bits; nothing unless all 3 bytes came.
std::optional<uint32_t> FeuReadCountsBinary(const FeuReadTiming& timing);
// 26 → the record; nothing unless all 6 bytes came, so that a short reply
// never passes for a record that could be written back.
std::optional<FeuDacRecord> FeuReadDacBinary(const FeuReadTiming& timing);
// 25 → echo 25; 25 + the 6 record bytes → final byte.
FeuWriteOutcome FeuWriteDacBinary(const FeuDacRecord& record, const FeuWriteTiming& timing);
// 32 (on) or 33 (off), no reply; whether the byte went out.
bool FeuSwitch(bool on);

// The comparator lives at 460800 baud with RTS/CTS: each exchange closes the
// port, reopens it so, talks, and reopens it with PortBaud and
// PortUsbAdapter afterwards.
inline constexpr int kComparatorBaud = 460800;
// The line format text the comparator's reopening applies (RTS/CTS on).
std::string ComparatorLineFormat();
// 28 → up to 6 bytes; the code only when exactly 2 came (high byte first).
std::optional<uint16_t> FeuReadComparator();
// 27 → echo 27; 27, code high, code low → final byte.
FeuWriteOutcome FeuWriteComparator(uint16_t code);
