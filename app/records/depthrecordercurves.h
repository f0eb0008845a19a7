#pragma once
// The curves of a depth recorder's memory: one pulse count per sample, turned
// into depth and speed against time, and the depth-and-speed viewer that
// shows them.
//
// The dump: a 16-byte header, then one 32-bit little-endian word per sample
// whose bits 8 to 31 hold the pulse count as a signed 24-bit number. A last
// word the dump does not hold whole is dropped.

#include <cstdint>
#include <span>
#include <vector>

#include "records/devicerecord.h"

class RecordViewerWindow;

struct DepthRecorderPoint {
    float minutes = 0;
    float metres = 0;
    float metresPerHour = 0;  // 0 for the first sample, which has no previous depth
};

inline constexpr uint32_t kDepthRecorderHeaderBytes = 16;

// The signed pulse count of a sample word.
inline int32_t DepthRecorderPulses(uint32_t word) {
    return static_cast<int32_t>(word) >> 8;
}

// A sample word as an erased memory holds it: no count was ever written
// there.
inline constexpr uint32_t kDepthRecorderErasedWord = 0xFFFFFFFF;

// Whether the dump holds no sample to show: not one whole sample word, or
// only erased ones. A recorder's memory read right after its clear is so.
bool DepthRecorderHoldsNoSample(std::span<const uint8_t> dump);

// pulseStep: centimetres per pulse; periodSeconds: the time between samples.
std::vector<DepthRecorderPoint> DepthRecorderPoints(std::span<const uint8_t> dump, float pulseStep,
                                                    float periodSeconds);

// A depth-and-speed viewer (the family DepthRecorder of the viewer registry)
// for the record, with "Глубина", "Скорость" and "TIME" made from its dump,
// fitted and shown; the record's title captions it. Null only when no viewer
// of the family is registered. The caller stores the record copy in it.
RecordViewerWindow* BuildDepthRecorderCurves(const DeviceRecord& record, float pulseStep,
                                             float periodSeconds);
