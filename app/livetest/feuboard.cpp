#include "livetest/feuboard.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/globals.h"
#include "link/comport.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr const char* kLinkError = "Ошибка связи";

// The value of an upper-case hex digit, -1 for anything else.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendHex(std::string& out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) out += kHexDigits[(value >> (4 * i)) & 0xF];
}

// Digits already checked by FeuFramePayload.
uint32_t HexNumber(std::string_view digits) {
    uint32_t v = 0;
    for (char c : digits) v = v << 4 | uint32_t(HexValue(c));
    return v;
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void Report(std::string* statusText, bool& failed, bool ok) {
    failed = !ok;
    if (statusText) *statusText = ok ? "" : kLinkError;
}

bool WriteAll(const void* data, size_t count, int timeoutMs) {
    return ComWrite(data, count, timeoutMs) == int(count);
}

// A request frame and its reply of a fixed length, under the caller's lock.
std::optional<std::string> FrameExchange(std::string_view request, size_t replyLength) {
    if (!PortHandle.IsOpen()) return std::nullopt;
    if (!WriteAll(request.data(), request.size(), kFeuFrameWriteMs)) return std::nullopt;
    std::string reply(replyLength, '\0');
    if (ComRead(reply.data(), replyLength, kFeuFrameReadMs) != int(replyLength))
        return std::nullopt;
    return reply;
}

bool SendByte(uint8_t b, int writeMs) {
    return WriteAll(&b, 1, writeMs);
}

// One byte within timeoutMs.
std::optional<uint8_t> ReadByte(int timeoutMs) {
    uint8_t b = 0;
    if (ComRead(&b, 1, timeoutMs) != 1) return std::nullopt;
    return b;
}

// The two-step write: command, echo, block (beginning with the command), final byte 0.
FeuWriteOutcome TwoStepWrite(uint8_t command, std::span<const uint8_t> data,
                             const FeuWriteTiming& timing) {
    if (!PortHandle.IsOpen()) return FeuWriteOutcome::NoEcho;
    if (!SendByte(command, timing.commandWriteMs)) return FeuWriteOutcome::NoEcho;
    if (ReadByte(timing.echoReadMs) != command) return FeuWriteOutcome::NoEcho;
    std::vector<uint8_t> block{command};
    block.insert(block.end(), data.begin(), data.end());
    if (!WriteAll(block.data(), block.size(), timing.blockWriteMs))
        return FeuWriteOutcome::NotConfirmed;
    return ReadByte(timing.finalReadMs) == 0 ? FeuWriteOutcome::Written
                                             : FeuWriteOutcome::NotConfirmed;
}

// Closes the port and opens it again with a line format and handshake; whether it opened.
bool ReopenPort(int baud, uint8_t handshake) {
    PortClose();
    if (!PortOpen()) return false;
    PortDcbText = LineFormatText(kLineFormat8N1, baud);
    ComSetup(PortDcbText, handshake);
    return true;
}

// Moves the port to the comparator's rate for the life of the object and
// back to the instrument's afterwards.
class ComparatorLine {
  public:
    ComparatorLine() : lock_(LockPort()), open_(ReopenPort(kComparatorBaud, 1)) {}
    ~ComparatorLine() { ReopenPort(PortBaud, uint8_t(PortUsbAdapter)); }
    ComparatorLine(const ComparatorLine&) = delete;
    ComparatorLine& operator=(const ComparatorLine&) = delete;
    bool Open() const { return open_; }

  private:
    PortLock lock_;
    bool open_;
};

}  // namespace

double FeuVoltage(const FeuDacRecord& record) {
    return double(record.code) * double(record.coefficient);
}

uint16_t FeuCodeForVoltage(double volts, float coefficient) {
    if (coefficient == 0.0f || !std::isfinite(volts)) return 0;
    const double code = std::trunc(volts / double(coefficient));
    if (!(code > 0)) return 0;
    return code >= 65535 ? 65535 : uint16_t(code);
}

double ComparatorVoltage(uint16_t code) {
    return double(code) * 2.048 / 4095;
}

uint16_t ComparatorCode(double volts) {
    const double code = std::trunc(volts * 4095 / 2.048);
    if (!(code > 0)) return 0;
    return code >= 65535 ? 65535 : uint16_t(code);
}

FeuDacBytes PackFeuDacRecord(const FeuDacRecord& record) {
    const uint32_t bits = FloatBits(record.coefficient);
    return {uint8_t(record.code >> 8), uint8_t(record.code), uint8_t(bits),
            uint8_t(bits >> 8),        uint8_t(bits >> 16),  uint8_t(bits >> 24)};
}

FeuDacRecord UnpackFeuDacRecord(std::span<const uint8_t, 6> b) {
    const uint32_t bits =
        uint32_t(b[2]) | uint32_t(b[3]) << 8 | uint32_t(b[4]) << 16 | uint32_t(b[5]) << 24;
    return {uint16_t(b[0] << 8 | b[1]), BitsFloat(bits)};
}

uint8_t FeuFrameChecksum(std::string_view commandAndPayload) {
    unsigned sum = 0;
    for (char c : commandAndPayload) sum += uint8_t(c);
    return uint8_t((256 - sum % 256) % 256);
}

std::string FeuFrame(std::string_view command, std::string_view payload) {
    std::string body(command);
    body += payload;
    std::string frame = ":" + body;
    AppendHex(frame, FeuFrameChecksum(body), 2);
    return frame;
}

std::string FeuDacPayload(const FeuDacRecord& record) {
    std::string payload;
    AppendHex(payload, record.code, 4);
    const uint32_t bits = FloatBits(record.coefficient);
    for (int i = 0; i < 4; ++i) AppendHex(payload, (bits >> (8 * i)) & 0xFF, 2);
    return payload;
}

std::optional<std::string_view> FeuFramePayload(std::string_view reply, std::string_view command,
                                                size_t payloadDigits) {
    const size_t length = 1 + command.size() + payloadDigits + 2;
    if (reply.size() != length || reply[0] != ':' || reply.substr(1, command.size()) != command)
        return std::nullopt;
    const std::string_view body = reply.substr(1, command.size() + payloadDigits);
    const std::string_view checksum = reply.substr(length - 2);
    for (char c : reply.substr(1)) {
        if (HexValue(c) < 0) return std::nullopt;
    }
    if (HexNumber(checksum) != FeuFrameChecksum(body)) return std::nullopt;
    return body.substr(command.size());
}

std::optional<uint32_t> ParseFeuCountsReply(std::string_view reply) {
    const auto payload = FeuFramePayload(reply, kFeuFrameReadCounts, kFeuCountDigits);
    if (!payload) return std::nullopt;
    return HexNumber(*payload);
}

std::optional<FeuDacRecord> ParseFeuDacReply(std::string_view reply) {
    const auto payload = FeuFramePayload(reply, kFeuFrameReadDac, kFeuDacDigits);
    if (!payload) return std::nullopt;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= HexNumber(payload->substr(4 + 2 * size_t(i), 2)) << (8 * i);
    return FeuDacRecord{uint16_t(HexNumber(payload->substr(0, 4))), BitsFloat(bits)};
}

uint32_t GammaAsciiReadCounts(std::string* statusText, bool& failed) {
    failed = true;
    auto lock = LockPort();
    const auto reply =
        FrameExchange(FeuFrame(kFeuFrameReadCounts, ""), 1 + 2 + kFeuCountDigits + 2);
    const auto count = reply ? ParseFeuCountsReply(*reply) : std::nullopt;
    Report(statusText, failed, count.has_value());
    return count.value_or(0);
}

void GammaAsciiReadDac(uint16_t& code, float& coefficient, std::string* statusText, bool& failed) {
    failed = true;
    auto lock = LockPort();
    const auto reply = FrameExchange(FeuFrame(kFeuFrameReadDac, ""), 1 + 2 + kFeuDacDigits + 2);
    const auto record = reply ? ParseFeuDacReply(*reply) : std::nullopt;
    if (record) {
        code = record->code;
        coefficient = record->coefficient;
    }
    Report(statusText, failed, record.has_value());
}

void GammaAsciiWriteDac(uint16_t code, float coefficient, std::string* statusText, bool& failed) {
    failed = true;
    auto lock = LockPort();
    const std::string frame = FeuFrame(kFeuFrameWriteDac, FeuDacPayload({code, coefficient}));
    const bool ok = PortHandle.IsOpen() && WriteAll(frame.data(), frame.size(), kFeuFrameWriteMs);
    Report(statusText, failed, ok);
}

bool FeuAsciiDialect() {
    return HasOption("/modbus");
}

std::optional<uint32_t> FeuReadCountsBinary(const FeuReadTiming& timing) {
    auto lock = LockPort();
    if (!PortHandle.IsOpen() || !SendByte(kFeuReadCounts, timing.writeMs)) return std::nullopt;
    uint8_t b[3] = {};
    if (ComRead(b, 3, timing.readMs) != 3) return std::nullopt;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
}

std::optional<FeuDacRecord> FeuReadDacBinary(const FeuReadTiming& timing) {
    auto lock = LockPort();
    if (!PortHandle.IsOpen() || !SendByte(kFeuReadDac, timing.writeMs)) return std::nullopt;
    FeuDacBytes b{};
    if (ComRead(b.data(), b.size(), timing.readMs) != int(b.size())) return std::nullopt;
    return UnpackFeuDacRecord(b);
}

FeuWriteOutcome FeuWriteDacBinary(const FeuDacRecord& record, const FeuWriteTiming& timing) {
    auto lock = LockPort();
    return TwoStepWrite(kFeuWriteDac, PackFeuDacRecord(record), timing);
}

bool FeuSwitch(bool on) {
    auto lock = LockPort();
    return PortHandle.IsOpen() && SendByte(on ? kFeuOn : kFeuOff, kFeuSwitchWriteMs);
}

std::string ComparatorLineFormat() {
    return LineFormatText(kLineFormat8N1, kComparatorBaud);
}

std::optional<uint16_t> FeuReadComparator() {
    ComparatorLine line;
    if (!line.Open() || !SendByte(kFeuReadComparator, kComparatorReadTiming.writeMs))
        return std::nullopt;
    // The board may say more; only a reply of exactly two bytes is a code.
    uint8_t b[6] = {};
    if (ComRead(b, sizeof b, kComparatorReadTiming.readMs) != 2) return std::nullopt;
    return uint16_t(b[0] << 8 | b[1]);
}

FeuWriteOutcome FeuWriteComparator(uint16_t code) {
    ComparatorLine line;
    if (!line.Open()) return FeuWriteOutcome::NoEcho;
    const uint8_t data[2] = {uint8_t(code >> 8), uint8_t(code)};
    return TwoStepWrite(kFeuWriteComparator, data, kComparatorWriteTiming);
}
