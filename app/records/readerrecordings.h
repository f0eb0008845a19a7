#pragma once
// The recordings an infrared reader holds: copies of the memories of ЛОФ-И
// and ЛОФ-И2 tools, each at a multiple of 512 in the reader's memory.
//
// A recording at p starts with its length n (u24 little-endian, at most the
// 2,162,688 bytes a tool holds) and is recognised by seven bytes 0x11 at
// p + 3 to p + 9, byte p + 339 = 0 and byte p + 10 = byte p + 49. Its own
// bytes, a tool's memory image in 8-byte records, are the n bytes from
// q = p + 3; the header fields below lie at offsets from q. Bytes the memory
// does not hold read as 0, as in the zero-filled buffer the memory is read
// into.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "records/devicerecord.h"

// The reader's memory buffer, and what one tool's memory may hold.
inline constexpr uint32_t kReaderMemoryBytes = 12582912;
inline constexpr uint32_t kReaderRecordingMaxBytes = 2162688;
inline constexpr uint32_t kReaderRecordingAlign = 512;
// From the recording's start to its own bytes (the length field).
inline constexpr uint32_t kReaderRecordingHeadBytes = 3;

struct ReaderRecording {
    uint32_t start = 0;   // p
    uint32_t length = 0;  // n
    // Not 0 (byte 344): a ЛОФ-И; 0: a ЛОФ-И2 with its start clock.
    bool lofI = false;
    std::array<uint8_t, 8> periods{};        // 9..15 and 17
    std::array<uint8_t, 24> counts{};        // 18..23, 25..31, 33..39, 41..44
    std::array<uint8_t, 256> calibration{};  // 47, runs of 7 from 49 + 8k, 337..339
    std::array<uint8_t, 7> clock{};          // 345..351, BCD as the tools keep it

    // Where the recording's own bytes begin in the memory.
    uint32_t Offset() const { return start + kReaderRecordingHeadBytes; }
};

// Every recording of the memory, in the order of their places. A later
// recording may begin inside an earlier one's bytes: each is found by its
// marks alone.
std::vector<ReaderRecording> FindReaderRecordings(std::span<const uint8_t> memory);

// The n bytes of a recording, zeros past the end of the memory.
std::vector<uint8_t> ReaderRecordingBytes(std::span<const uint8_t> memory,
                                          const ReaderRecording& recording);

// The recording's blocks, model (ЛОФ-И or ЛОФ-И2), record size 8, length and,
// for ЛОФ-И2, the start of its header clock into the record; the dump itself
// is left to the caller.
void TakeReaderRecording(const ReaderRecording& recording, DeviceRecord& record);
