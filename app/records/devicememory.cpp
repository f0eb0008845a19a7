// The memory of an instrument the record dialog keeps, read on its own:
// which exchange reads it, into a buffer of the type's size, and whether
// what came can be kept.
#include <cstdio>
#include <span>

#include "records/depthrecordercurves.h"
#include "records/memoryreads.h"
#include "records/readerrecordings.h"

namespace {

constexpr const char* kNotReadText = "Память прибора %s не читается из прибора";

}  // namespace

bool DeviceMemoryRead::Keepable() const {
    switch (kind) {
        case MemoryRead::Bytes:
        case MemoryRead::Reader:
            return bytes.stage == ByteReadStage::Complete;
        case MemoryRead::DepthRecorder:
            return depth.stage == DepthReadStage::Complete && !erased;
        case MemoryRead::None:
            break;
    }
    return false;
}

std::string DeviceMemoryRead::Message() const {
    switch (kind) {
        case MemoryRead::Bytes:
        case MemoryRead::Reader:
            return ByteReadMessage(bytes);
        case MemoryRead::DepthRecorder:
            return erased ? kMemoryEmptyText : DepthReadMessage(depth);
        case MemoryRead::None:
            break;
    }
    char text[256];
    std::snprintf(text, sizeof text, kNotReadText, model.c_str());
    return text;
}

DeviceMemoryRead ReadMemoryOfDevice(const std::string& model, uint8_t handshake,
                                    ProgressChannel& progress) {
    DeviceMemoryRead r;
    r.model = model;
    const Instrument* row = FindInstrument(model);
    r.kind = row ? row->memoryRead : MemoryRead::None;
    switch (r.kind) {
        case MemoryRead::Bytes:
            r.memory.assign(*row->memorySize, 0);
            r.bytes = ReadByteMemory(*row, r.memory, handshake, progress);
            break;
        case MemoryRead::Reader:
            r.memory.assign(kReaderMemoryBytes, 0);
            r.bytes = ReadReaderMemory(r.memory, handshake, progress);
            break;
        case MemoryRead::DepthRecorder:
            r.memory.assign(kDepthRecorderMemoryBytes, 0);
            r.depth = ReadDepthRecorderMemory(r.memory, handshake, progress);
            r.erased = r.depth.stage == DepthReadStage::Complete &&
                       DepthRecorderHoldsNoSample(std::span(r.memory).first(r.depth.length));
            break;
        case MemoryRead::None:
            break;
    }
    return r;
}
