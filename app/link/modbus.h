#pragma once
// The Modbus RTU master: read (0x03) and write (0x10) of holding registers of
// a slave on the port, which the caller has opened and set to 8E1 without
// handshake. Each request holds the port lock across all of its tries.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class Line;

// CRC-16/MODBUS (start 0xFFFF, reflected polynomial 0xA001), sent low byte first.
uint16_t ModbusCrc16(const uint8_t* data, size_t count);
inline uint16_t ModbusCrc16(std::span<const uint8_t> data) {
    return ModbusCrc16(data.data(), data.size());
}

// How long each try waits for the answer. A variable only so that tests can
// run the failure paths quickly; the program never changes it.
inline int ModbusReplyTimeoutMs = 300;
// The two try counts callers pass: few for identification and polling, many
// for the memory window and the command register. Settable for tests.
inline int ModbusTriesFew = 3;
inline int ModbusTriesMany = 300;

// The answer of a read holds 2q + 5 bytes in a 256-byte frame.
inline constexpr uint16_t kModbusMaxReadRegisters = 125;
// The request of a write holds 9 + n bytes in a 256-byte frame.
inline constexpr size_t kModbusMaxWriteBytes = 247;

// Reads count registers from first. Returns 0 on success with the 2·count
// data bytes (high byte first) in data; 1 when no try succeeded, with the raw
// answer of the last try in data (empty after silence). A count of 0 or above
// 125 is refused without sending. The counters, when given, are set to the
// tries that failed by a wrong answer length and by a bad CRC.
// The request goes over line (the serial port where none is given).
uint8_t ModbusReadRegisters(uint8_t slave, uint16_t first, uint16_t count,
                            std::vector<uint8_t>& data, int tries, int* timeoutCount = nullptr,
                            int* crcErrorCount = nullptr);
uint8_t ModbusReadRegisters(Line& line, uint8_t slave, uint16_t first, uint16_t count,
                            std::vector<uint8_t>& data, int tries, int* timeoutCount = nullptr,
                            int* crcErrorCount = nullptr);

// Writes count registers from first with the given data bytes. Returns 0
// when a try was acknowledged by the slave's 8-byte echo (address, function,
// first register, count and a correct CRC), 1 otherwise. More than 247 data
// bytes are refused without sending. The counter, when given, is set to the
// number of failed tries.
uint8_t ModbusWriteRegisters(uint8_t slave, uint16_t first, uint16_t count,
                             std::span<const uint8_t> data, int tries, int* failureCount = nullptr);
uint8_t ModbusWriteRegisters(Line& line, uint8_t slave, uint16_t first, uint16_t count,
                             std::span<const uint8_t> data, int tries, int* failureCount = nullptr);
