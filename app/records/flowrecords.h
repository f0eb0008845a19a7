#pragma once
// The memories of the flowmeter and the noise meter, walked into plain
// arrays: one entry per measurement record with its time and values. Neither
// tool is calibrated through tables: every value is a code or a fixed scale.
//
// Flowmeter: a 24-byte header, then 6-byte big-endian records (voltage in
// hundredths of a volt, locator, the spinner's signed count of the period,
// shown in revolutions per minute). Four records that begin with 0x11 (bytes
// 0, 6, 12 and 18 of a position) are the header of a further recording: 24
// bytes with no point and no time step.
//
// Noise meter: a 40-byte header, then 11-byte little-endian records (voltage
// in 0.04 V units, locator, four band levels). A record whose first 7 bytes
// are 0x11 begins a further recording: it and the 21 bytes after it give no
// point and no time step.
//
// Only records that lie wholly inside the dump are converted.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "records/recordclock.h"

struct FlowSamples {
    std::vector<float> minutes;  // the record's time, the curves' index
    std::vector<float> voltage;  // volts
    std::vector<uint16_t> locator;
    // Revolutions per minute: count / period × 60; NaN (no point) in an
    // interval whose period is 0.
    std::vector<float> spinner;
    uint32_t separators = 0;
    std::vector<uint32_t> offsets;  // where each record lies in the dump
    // The tool's running-time total after the walk: after each record's time
    // step, the whole part of the total plus the record's time in minutes
    // (held at the largest 32-bit value).
    uint32_t timeTotal = 0;
    size_t size() const { return minutes.size(); }
};

// Whether the flowmeter record position at offset begins a further
// recording; a test that would read past the dump is false.
bool IsFlowSeparator(std::span<const uint8_t> dump, size_t offset);

// periods: the eight interval periods in seconds (clock's schedule);
// timeTotal: the total before the walk. progress, when given, is called with
// a record's offset every few thousand records.
FlowSamples WalkFlowmeterDump(std::span<const uint8_t> dump, std::span<const uint8_t> periods,
                              RecordClock& clock, uint32_t timeTotal,
                              const std::function<void(size_t offset)>& progress = {});

struct NoiseSamples {
    std::vector<float> minutes;
    std::vector<float> voltage;  // volts
    std::vector<uint16_t> locator;
    std::array<std::vector<uint16_t>, 4> bands;  // 200, 600, 1000 and 2000 Hz
    uint32_t separators = 0;
    std::vector<uint32_t> offsets;  // where each record lies in the dump
    size_t size() const { return minutes.size(); }
};

bool IsNoiseSeparator(std::span<const uint8_t> dump, size_t offset);

NoiseSamples WalkNoiseDump(std::span<const uint8_t> dump, RecordClock& clock,
                           const std::function<void(size_t offset)>& progress = {});
