#pragma once
// What a simulated instrument is: its Modbus register bank or its table of
// single-byte commands, and hooks through which a model computes registers
// and answers. Each model registers a factory under its name; a simulator
// gets a fresh model object, so runs never share state.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// Holding registers 0x0000..0xFFFF; only defined ones can be read or written.
class RegisterBank {
  public:
    RegisterBank();
    // Defines count registers from first with the given value.
    void Define(uint16_t first, size_t count, uint16_t value = 0);
    // Defines registers from first holding values.
    void Define(uint16_t first, std::span<const uint16_t> values);
    // Defines registers from first holding bytes as big-endian words (an odd
    // last byte is the high byte of a word whose low byte is 0).
    void DefineBytes(uint16_t first, std::span<const uint8_t> bytes);
    bool IsDefined(uint32_t first, size_t count) const;
    uint16_t Get(uint16_t reg) const { return values_[reg]; }
    void Set(uint16_t reg, uint16_t value) { values_[reg] = value; }
    std::vector<uint16_t> Get(uint16_t first, size_t count) const;

  private:
    std::vector<uint16_t> values_;
    std::vector<bool> defined_;
};

class Model;

// An answer: its bytes (none for silence) and how long the instrument thinks
// before it starts sending.
struct Reply {
    std::vector<uint8_t> bytes;
    int delayMs = 0;
    // An instrument that answers at once and then works before the rest:
    // after the first pauseAfter bytes it pauses pauseMs (0: no pause).
    size_t pauseAfter = 0;
    int pauseMs = 0;
    // The bare outcome byte of a long action (the end of an erase): no
    // reading can tell it from one the line spoilt, so a test of what the
    // program makes of the bytes before it may have the line spare it
    // (LineFaultMix::spareOutcomes).
    bool outcome = false;
};

// One command of the single-byte protocol: the bytes that follow the command
// byte before the instrument answers, and the handler that builds the answer
// from them. Models give each command its fixed reply length.
struct Command {
    size_t argumentBytes = 0;
    std::function<Reply(Model& model, std::span<const uint8_t> arguments)> handler;
    // The only line rate the command is understood at (0: any); at another
    // rate its byte is noise to the instrument.
    int lineBaud = 0;
};

// One command of the colon-framed ASCII some boards speak beside the single
// bytes: ':' , two hex digits of the command, payloadDigits hex digits, two
// checksum digits ((256 - the sum of the command and payload characters) mod
// 256), no terminator. A frame with a wrong checksum or a non-hex character
// goes unanswered.
struct FrameCommand {
    size_t payloadDigits = 0;
    std::function<Reply(Model& model, std::string_view payload)> handler;
};

// Modbus exception codes.
inline constexpr uint8_t kIllegalFunction = 0x01;
inline constexpr uint8_t kIllegalDataAddress = 0x02;
inline constexpr uint8_t kIllegalDataValue = 0x03;

class Model {
  public:
    explicit Model(std::string name) : name_(std::move(name)) {}
    virtual ~Model() = default;
    const std::string& Name() const { return name_; }

    // Modbus RTU slave (at slaveAddress) when true; single-byte commands otherwise.
    bool modbus = false;
    uint8_t slaveAddress = 1;
    // The only line rate the instrument understands; what arrives while the
    // program's port is set to another rate is noise to it. 0: any rate.
    int lineBaud = 0;
    RegisterBank registers;
    // Called before defined registers are read and after they are written;
    // a hook may return an exception code (not 0) to refuse the request.
    std::function<uint8_t(Model&, uint16_t first, uint16_t count)> beforeRead;
    std::function<uint8_t(Model&, uint16_t first, uint16_t count)> afterWrite;
    // What the line of a Modbus instrument sends back for bytes that make no
    // frame for it (a single-byte probe, say): a stray byte of an adapter or
    // a glitch. Unset: nothing.
    std::function<Reply(Model& model, std::span<const uint8_t> noise)> onNoise;

    std::map<uint8_t, Command> commands;
    // Set while the instrument waits for the second half of a two-step
    // command: the next byte that arrives, whatever it is, goes here instead
    // of the command table (and the hook is dropped before it is called).
    std::function<Reply(Model& model, uint8_t byte)> nextByte;
    // By their two command digits; none: ':' is an ordinary command byte.
    std::map<std::string, FrameCommand> frameCommands;
    // A command with no arguments whose answer is always the same bytes.
    void AddFixedReply(uint8_t code, std::vector<uint8_t> reply);

    // The instrument's memory, for models that keep records.
    std::vector<uint8_t> memory;

    // The time of whatever drives the instrument (the steady clock, or the
    // virtual clock of a virtual line); handlers read it through Now().
    using Clock = std::chrono::steady_clock;
    std::function<Clock::time_point()> clock;
    Clock::time_point Now() const { return clock ? clock() : Clock::now(); }
    // Until when the instrument is busy with work of its own (an erase): the
    // bytes that arrive meanwhile meet its listening (see linecore.h).
    Clock::time_point busyUntil{};

  private:
    std::string name_;
};

using ModelFactory = std::function<std::unique_ptr<Model>()>;

// Registers a model under its name (replacing one of the same name).
void RegisterModel(const std::string& name, ModelFactory factory);
// A fresh model of that name; nullptr when none is registered.
std::unique_ptr<Model> MakeModel(std::string_view name);
std::vector<std::string> ModelNames();

// Frames of the Modbus RTU protocol, for the slave and for tests.
uint16_t Crc16(std::span<const uint8_t> bytes);
// Appends the CRC, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);
bool CrcMatches(std::span<const uint8_t> frame);

// The colon frames: the checksum of the command and payload characters, and
// a whole frame.
uint8_t FrameChecksum(std::string_view commandAndPayload);
std::string ColonFrame(std::string_view command, std::string_view payload);

}  // namespace devsim
