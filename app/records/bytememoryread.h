#pragma once
// The exchange of a memory read over the single-byte protocol, without
// windows: the replies before the dump, command 4 with its length and the
// stream in blocks, and the calibration table after a complete read. It runs
// on a worker thread, holds the port lock from the first command to the last,
// reports its status texts and position through a ProgressChannel and stops
// within one block (or one slice of the long wait for the length) once
// "Прервать" is pressed.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/instruments.h"

class ProgressChannel;

// Time-outs of the exchange, in milliseconds.
inline constexpr int kByteCommandWriteMs = 100;
inline constexpr int kByteReplyReadMs = 1000;
inline constexpr int kByteLengthReadMs = 300000;  // the instrument prepares its memory first
inline constexpr int kByteBlockReadMs = 1000;
inline constexpr int kByteCalibrationWriteMs = 500;
inline constexpr int kByteCalibrationReadMs = 3000;
inline constexpr int kByteCounterWriteMs = 1000;
// The long wait for the length is spent in reads this long, so that
// "Прервать" is heard between them.
inline constexpr int kByteLengthSliceMs = 100;
inline constexpr uint32_t kByteBlockBytes = 250;
inline constexpr uint8_t kByteStreamCommand = 4;
inline constexpr uint8_t kReaderStreamCommand = 'r';
inline constexpr uint8_t kByteCalibrationCommand = 17;
inline constexpr uint8_t kFlowMarkerWriteCommand = 23;
inline constexpr uint8_t kFlowTimeWriteCommand = 21;

// How long a final status stays before the next step; settable for tests.
inline int ByteReadStatusShowMs = 1000;

// Status texts of the read.
inline constexpr const char* kStatusNoLink = "Ошибка связи";
inline constexpr const char* kStatusPreparing = "Подготовка к чтению ...";
inline constexpr const char* kStatusProgress = "Из прибора прочитано %u из %u";
inline constexpr const char* kStatusDone = "Чтение окончено";
inline constexpr const char* kStatusReadError = "Ошибка чтения";
inline constexpr const char* kStatusCalibration = "Чтение калибровки прибора . . .";
inline constexpr const char* kStatusCalibrationDone = "Калибровка прочитана";
// What the user is told of an instrument whose memory holds nothing, by
// every read.
inline constexpr const char* kMemoryEmptyText = "Память прибора пуста";

enum class ByteReadStage {
    NoLink,         // the port could not be opened
    Reply,          // a reply before the dump came short
    Length,         // the length came short
    LengthRefused,  // the length is larger than the buffer
    Empty,          // the length is 0
    Stream,         // the stream stopped before the length
    Stopped,        // "Прервать"
    Complete,       // every byte of the length came
};

struct ByteReadResult {
    ByteReadStage stage = ByteReadStage::NoLink;
    // The reply that came short: its command, the bytes expected and got;
    // for a refused length, expected is the buffer.
    uint8_t command = 0;
    uint32_t expected = 0;
    uint32_t got = 0;
    uint32_t length = 0;    // as announced
    uint32_t received = 0;  // dump bytes read
    std::array<uint8_t, 8> periods{};
    std::array<uint8_t, 25> counts{};
    std::array<uint8_t, 14> setup{};
    bool periodsRead = false, countsRead = false, setupRead = false;
    uint16_t flowMarker = 0;
    uint32_t flowTime = 0;
    // Command 17 after a complete read (rows with calibration): the table,
    // cleared before it was asked, and how many of its bytes came.
    bool calibrationAsked = false;
    std::array<uint8_t, 256> calibration{};
    int calibrationBytes = 0;
    // The last status text.
    std::string status;
};

// Reads the memory of the row's instrument into dump (the caller has sized
// it to the row's buffer and zeroed it). handshake: the port's flag.
ByteReadResult ReadByteMemory(const Instrument& row, std::vector<uint8_t>& dump, uint8_t handshake,
                              ProgressChannel& progress);

// The infrared reader's memory: 'r', the length and the stream as above,
// into memory (sized to the reader's buffer and zeroed by the caller).
ByteReadResult ReadReaderMemory(std::vector<uint8_t>& memory, uint8_t handshake,
                                ProgressChannel& progress);

// The flowmeter's counter write-back: command 23 and the marker (2 bytes),
// command 21 and the time sum limited to 0xFFFFFF (3 bytes), little-endian,
// no reply read. Sent only when the instrument's marker is below the settled
// one; false when nothing was sent.
bool WriteFlowmeterCounters(uint16_t instrumentMarker, uint16_t marker, uint32_t instrumentTime,
                            uint32_t timeTotal, uint8_t handshake);

// Opens the port for the single-byte protocol, 8N1 at the port's rate; a
// port already open is set to that line format. The caller holds the port.
bool OpenByteLink(uint8_t handshake);

// Reads the bytes of to within timeoutMs in slices, so that a break request ends
// the wait early; the bytes read. Holds no lock: the caller has the port.
uint32_t ReadListening(std::span<uint8_t> to, int timeoutMs, ProgressChannel& progress);

// The reason of a failed read, for the user; empty when complete.
std::string ByteReadMessage(const ByteReadResult& r);
