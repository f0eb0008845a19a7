#pragma once
// The memory read of a depth recorder (ПРИВЯЗЧИК, БИХ), without windows: the
// wake-up and its pulse step, a second wake-up and 0xAA, the length and the
// dump in blocks of 400 bytes. It runs on a worker thread, holds the port
// lock from the first byte to the last, reports its status texts through a
// ProgressChannel and stops within one block once "Прервать" is pressed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ProgressChannel;

// Time-outs of the exchange, in milliseconds (the wake-up's own are those of
// the recorder's other exchanges).
inline constexpr int kDepthCommandWriteMs = 500;
inline constexpr int kDepthAnswerMs = 100;
inline constexpr int kDepthLengthReadMs = 60000;
inline constexpr int kDepthBlockReadMs = 3000;
inline constexpr uint32_t kDepthBlockBytes = 400;
inline constexpr uint8_t kDepthStepCommand = 'S';
inline constexpr uint8_t kDepthReadCommand = 0xAA;
// What a recorder's memory holds at most.
inline constexpr uint32_t kDepthRecorderMemoryBytes = 2162688;

inline constexpr const char* kStatusBlockError = "Ошибка";

enum class DepthReadStage {
    NoLink,         // the port could not be opened
    WakeUp,         // the second wake-up got no '"'
    Echo,           // 0xAA came not back
    Length,         // the length came short
    LengthRefused,  // the length is larger than the recorder's memory
    Stream,         // the dump stopped before the length
    Stopped,        // "Прервать"
    Complete,       // every byte of the length came (none for a length of 0)
};

struct DepthReadResult {
    DepthReadStage stage = DepthReadStage::NoLink;
    // The step byte (tenths of a centimetre per pulse), when the first
    // wake-up and 'S' gave it.
    std::optional<uint8_t> stepByte;
    // The byte that came where '"' or 0xAA was due, if any.
    std::optional<uint8_t> answer;
    uint32_t lengthBytesGot = 0;
    uint32_t length = 0;
    uint32_t received = 0;
    std::string status;  // the last status text
};

// Reads the recorder's memory into dump (sized and zeroed by the caller; a
// longer length is refused).
DepthReadResult ReadDepthRecorderMemory(std::vector<uint8_t>& dump, uint8_t handshake,
                                        ProgressChannel& progress);

// The reason of a failed read, for the user, naming the step that failed;
// empty when complete.
std::string DepthReadMessage(const DepthReadResult& r);
