#pragma once
// The frames of the magnetic defectoscopes ФЕЛ-А, ФЕЛ-НМ-АС, ФЕЛ-ОРП and
// ФЕЛ-ОРП1, walked into plain arrays: the time of each half-sample (of each
// frame for the ОРП models), the temperature and pressure codes while their
// channel is recorded, the probe vectors (resampled onto 100 and 50 points
// for ФЕЛ-А and ФЕЛ-НМ-АС, the 27 values as read for the ОРП models) and H
// of ФЕЛ-НМ-АС. No window and no object of the library's tree is touched.
//
// Every number of a frame and of the dump's header is little-endian: P u24
// at 1, T u16 at 4, TP u16 at 6, the probe values signed 24-bit. The walk
// starts after the 24-byte header and four frames and stops before the last
// whole frame. Seven 0x11 at offset k of a frame's place mark a new start:
// the frames go on 24 bytes after the first 0x11, and the place gives no
// point and no time step.
//
// A half-sample lasts 0.5 s. ФЕЛ-А records interval 1 for its work time and,
// after the delay before interval 2, interval 2 for its own work time, each
// with its channel byte (bit 0 temperature and pressure, bit 1 the big probe,
// bit 2 the small probe); the header's setup holds them. ФЕЛ-НМ-АС records
// every channel, the ОРП models too. A probe vector is stored only for a
// half-sample whose channel is recorded. The time is kept in double
// precision, so a week of frames lands where it belongs.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/instrumentcolumns.h"

struct DefectoscopeShape {
    size_t frameBytes = 0;
    size_t bigProbes = 0;     // read per half-sample
    size_t smallProbes = 0;
    size_t bigChannels = 0;   // stored per vector
    size_t smallChannels = 0;
    size_t halves = 0;        // half-samples per frame
};

// The shape of a model's frames; all 0 for a model that has none of these.
DefectoscopeShape DefectoscopeShapeOf(DefectoscopeFrames frames);

struct DefectoscopeSamples {
    // One entry per half-sample: its index (minutes since the first converted
    // frame) and its running time (minutes, skipped records included).
    std::vector<float> minutes;
    std::vector<float> time;
    // The half-samples whose temperature and pressure were recorded: their
    // index and codes.
    std::vector<float> gaugeMinutes;
    std::vector<uint32_t> pressureCode;
    std::vector<uint16_t> temperatureCode;
    std::vector<uint16_t> pressureTemperatureCode;
    // ФЕЛ-НМ-АС: H of every half-sample (empty for the others).
    std::vector<float> h;
    // The probe vectors as records of a multi-channel series: the index,
    // then bigChannels (smallChannels) floats.
    size_t bigChannels = 0;
    size_t smallChannels = 0;
    std::vector<float> big;
    std::vector<float> small;
    size_t BigCount() const { return bigChannels ? big.size() / (bigChannels + 1) : 0; }
    size_t SmallCount() const { return smallChannels ? small.size() / (smallChannels + 1) : 0; }
};

// The frames the walk skips after the header before the first it converts.
inline constexpr size_t kDefectoscopeLeadFrames = 4;

// Where each frame the walk of dump converts lies (its offset), in order:
// the frame of the n-th converted sample (of its pair of half-samples).
std::vector<uint32_t> DefectoscopeFrameOffsets(std::span<const uint8_t> dump,
                                               DefectoscopeFrames frames);

// Walks dump (RecordDumpLength bytes) of a model with these frames after
// skipRecords records of the recording before it (ФЕЛ-А and ФЕЛ-НМ-АС: each
// moves the time by two half-samples and the work countdown by one).
// progress, when given, is called with a frame's offset every few thousand
// frames. A dump shorter than the header and five frames gives nothing.
DefectoscopeSamples WalkDefectoscopeDump(std::span<const uint8_t> dump, DefectoscopeFrames frames,
                                         uint32_t skipRecords,
                                         const std::function<void(size_t offset)>& progress = {});
