#pragma once
// "Чтение из прибора" of the instruments the record dialog reads itself: the
// single-byte protocol's memories, the infrared reader and the depth
// recorders. Each takes the instrument's memory into the record in hand
// (read before the place was chosen, or read then behind the progress
// window), writes the record file at the place chosen (path, to which the
// result prefix "filenew&" is added), asks about several recordings and
// saves them part by part, or converts the whole record, through the window
// that runs it (host). The record in hand keeps the blocks read, its dump is
// freed at the end.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/instruments.h"
#include "records/bytememoryread.h"
#include "records/depthrecorderread.h"
#include "records/recordhost.h"

// The memory of the instrument named by model as one read left it. The main
// window reads it before it asks for a place, so that a memory that cannot
// be kept (no link, nothing recorded, a read cut short, a type whose memory
// is not read) is told with no place chosen and no folder made for it; the
// record dialog then keeps it at the place chosen.
struct DeviceMemoryRead {
    std::string model;
    MemoryRead kind = MemoryRead::None;  // None: the type's memory is not read
    ByteReadResult bytes;                // MemoryRead::Bytes and Reader
    DepthReadResult depth;               // MemoryRead::DepthRecorder
    // The buffer the read filled, of the type's size; its first bytes, as
    // many as the length told, are the memory.
    std::vector<uint8_t> memory;
    // A depth recorder whose memory came whole but holds no sample (its
    // length holds no whole sample, or every sample is erased).
    bool erased = false;

    // Every byte came and they hold something to keep.
    bool Keepable() const;
    // Why the memory is not kept, for the user; empty when it is, and after
    // "Прервать".
    std::string Message() const;
};

// Reads the memory of model on a worker: the port taken and let go, the
// status texts and position reported through progress, "Прервать" heard
// within one block. handshake: the port's flag. A type whose memory is not
// read is not talked to.
DeviceMemoryRead ReadMemoryOfDevice(const std::string& model, uint8_t handshake,
                                    ProgressChannel& progress);

// True: the dialog closes (always, as every outcome has been told). read:
// the memory read before the place was chosen, kept here; null: the memory
// of DeviceModelName is read here first, behind the host's progress window.
bool ReadDeviceMemory(RecordHost& host, std::string& path, DeviceMemoryRead* read = nullptr);
// The infrared reader and the depth recorders, which ReadDeviceMemory hands
// on with their memory read.
bool ReadInfraredReader(RecordHost& host, std::string& path, DeviceMemoryRead& read);
bool ReadDepthRecorder(RecordHost& host, std::string& path, DeviceMemoryRead& read);

// The recordings of the record in hand (RecordDumpLength bytes) one after
// another, cut at the row's separators, each the record in hand while its
// nested dialog saves it; beforePart, when given, runs with the part in hand
// before its dialog. The record in hand is left as the last dialog left
// it, with its dump freed.
void SplitIntoParts(const Instrument& row, RecordHost& host,
                    const std::function<void()>& beforePart = {});
