/*
 * Builds Modbus RTU request frames and judges the answers, repeating a request until an answer is
 * accepted or the tries run out. The overloads without a Line hand SerialLine() to those that take
 * one. SealFrame puts the CRC on outgoing frames; a read checks the answer's length and then its
 * CRC, while a write compares the answer byte for byte with an acknowledgement built beforehand.
 */
#include "link/modbus.h"

#include <array>
#include <cstring>

#include "link/comport.h"
#include "link/line.h"

namespace {

constexpr uint8_t kReadFunction = 0x03;
constexpr uint8_t kWriteFunction = 0x10;
constexpr size_t kWriteAnswerLength = 8;

// Entry i is the CRC register after the eight bits of i have been shifted out, so ModbusCrc16 can
// take a byte per step. For i = 1 the register runs 0xA001, 0xF001, 0xD801 and so on to 0xC0C1.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : crc >> 1;
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Appends the CRC of the first n bytes after them; returns the new length.
size_t SealFrame(uint8_t* frame, size_t n) {
    uint16_t crc = ModbusCrc16(frame, n);
    // The CRC goes low byte first, the reverse of PutWord's order for addresses and counts.
    frame[n] = uint8_t(crc);
    frame[n + 1] = uint8_t(crc >> 8);
    return n + 2;
}

bool CrcMatches(const uint8_t* frame, size_t length) {
    // Keeps length - 2 from wrapping around, as size_t is unsigned.
    if (length < 3) return false;
    uint16_t crc = ModbusCrc16(frame, length - 2);
    return frame[length - 2] == uint8_t(crc) && frame[length - 1] == uint8_t(crc >> 8);
}

void Reset(int* counter) {
    if (counter) *counter = 0;
}
void Count(int* counter) {
    if (counter) ++*counter;
}

}  // namespace

uint16_t ModbusCrc16(const uint8_t* data, size_t count) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint8_t ModbusReadRegisters(uint8_t slave, uint16_t first, uint16_t count,
                            std::vector<uint8_t>& data, int tries, int* timeoutCount,
                            int* crcErrorCount) {
    return ModbusReadRegisters(SerialLine(), slave, first, count, data, tries, timeoutCount,
                               crcErrorCount);
}

uint8_t ModbusReadRegisters(Line& line, uint8_t slave, uint16_t first, uint16_t count,
                            std::vector<uint8_t>& data, int tries, int* timeoutCount,
                            int* crcErrorCount) {
    Reset(timeoutCount);
    Reset(crcErrorCount);
    data.clear();
    // 0 registers would take a 5-byte exception answer for success; more
    // than 125 do not fit an answer frame.
    if (count == 0 || count > kModbusMaxReadRegisters) return 1;

    std::array<uint8_t, 8> request{};
    request[0] = slave;
    request[1] = kReadFunction;
    PutWord(&request[2], first);
    PutWord(&request[4], count);
    SealFrame(request.data(), 6);
    // Address, function and byte count, two bytes per register, two of CRC: 10 registers make 25
    // bytes.
    const size_t expected = 2 * size_t(count) + 5;

    auto lock = LockPort();
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Drops a late answer to the previous try, which would otherwise be read as the start of
        // this one.
        line.Purge();
        data.resize(expected);
        int sent = line.Write(request.data(), request.size(), 0);
        // A request that did not go out whole is not waited on; got = 0 then counts as a timeout.
        int got = sent == int(request.size())
                      ? line.Read(data.data(), expected, ModbusReplyTimeoutMs)
                      : 0;
        data.resize(size_t(got));
        if (size_t(got) != expected) {
            Count(timeoutCount);
            continue;
        }
        if (!CrcMatches(data.data(), expected)) {
            Count(crcErrorCount);
            continue;
        }
        // Cuts the CRC, then the three header bytes, leaving 2 * count data bytes.
        data.erase(data.end() - 2, data.end());
        data.erase(data.begin(), data.begin() + 3);
        return 0;
    }
    return 1;
}

uint8_t ModbusWriteRegisters(uint8_t slave, uint16_t first, uint16_t count,
                             std::span<const uint8_t> data, int tries, int* failureCount) {
    return ModbusWriteRegisters(SerialLine(), slave, first, count, data, tries, failureCount);
}

uint8_t ModbusWriteRegisters(Line& line, uint8_t slave, uint16_t first, uint16_t count,
                             std::span<const uint8_t> data, int tries, int* failureCount) {
    Reset(failureCount);
    // Seven header bytes, 247 of data and two of CRC fill the 256-byte request exactly; more would
    // overrun it.
    if (data.size() > kModbusMaxWriteBytes) return 1;

    std::array<uint8_t, 256> request{};
    request[0] = slave;
    request[1] = kWriteFunction;
    PutWord(&request[2], first);
    PutWord(&request[4], count);
    request[6] = uint8_t(data.size());
    if (!data.empty()) std::memcpy(&request[7], data.data(), data.size());
    const size_t length = SealFrame(request.data(), 7 + data.size());

    // The acknowledgement echoes the first six bytes of the request.
    std::array<uint8_t, kWriteAnswerLength> expected{};
    std::memcpy(expected.data(), request.data(), 6);
    // The echo needs its own CRC, since the request's also covers the byte count and the data.
    SealFrame(expected.data(), 6);

    auto lock = LockPort();
    for (int attempt = 0; attempt < tries; ++attempt) {
        line.Purge();
        std::array<uint8_t, kWriteAnswerLength> answer{};
        int sent = line.Write(request.data(), length, 0);
        int got = sent == int(length)
                      ? line.Read(answer.data(), answer.size(), ModbusReplyTimeoutMs)
                      : 0;
        if (size_t(got) == answer.size() && answer == expected) return 0;
        Count(failureCount);
    }
    return 1;
}
