#pragma once
// The memory of ДОНК-5.2, replayed second by second into plain arrays.
//
// The tool writes a stream, each channel at its own period, following a
// schedule of eight intervals (7 bytes an entry: duration in seconds as u24
// big-endian, then the periods of the pressure, temperature, locator and
// voltage samples; 0 = not recorded). Interval i holds L(i) = 5 (D / pP) +
// 2 (D / pT) + 2 (D / pL) + D / pU bytes. In second s of an interval each
// channel whose period divides s takes its sample: pressure 5 bytes (P24 and
// the pressure-sensor temperature T16), temperature 2, locator 2, voltage 1,
// all big-endian. Every start writes eight 0x11 and a 313-byte header, after
// which the schedule starts again at interval 0, second 0, while the time
// runs on. Where the data hold seven 0x11 or seven 0xFF the tool wrote a
// 0x00 after them; the replay drops that byte wherever it checks for one (at
// every header byte and at the start of every second) before reading on.
//
// An excerpt starts inside its recording: the bytes of its interval already
// gone, the interval, that interval's length and the second within it say
// where the schedule stands at its first byte.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "records/gaugerecords.h"

// The excerpt values: where a record's first byte lies in its schedule.
struct Donk52ReplayStart {
    uint32_t intervalBytes = 0;
    uint32_t interval = 0;
    uint32_t intervalLength = 0xFFFFFFFF;
    uint32_t second = 0;
};

struct Donk52Samples {
    std::vector<float> minutes;  // one a second, from 0
    // The pressure samples: time, P and pressure-sensor temperature codes.
    std::vector<float> pressureMinutes;
    std::vector<uint32_t> pressureCode;
    std::vector<uint16_t> pressureTemperatureCode;
    std::vector<float> temperatureMinutes;
    std::vector<uint16_t> temperatureCode;
    std::vector<float> locatorMinutes;
    std::vector<uint16_t> locator;
    std::vector<float> voltageMinutes;
    std::vector<float> voltage;  // volts
    uint32_t markers = 0;        // starts met
    uint32_t stuffing = 0;       // stuffing bytes dropped
    // The excerpt values as the replay leaves them: the interval and the
    // second are used at the first start only and then cleared, the
    // interval's bytes at the first change of interval.
    Donk52ReplayStart excerpt;
};

// Replays dump (left as it is) with schedule (the 56 bytes of the record's
// schedule block) from the excerpt's position. A sample that the dump cuts
// short gives nothing and ends the replay.
Donk52Samples WalkDonk52Dump(std::span<const uint8_t> dump, std::span<const uint8_t> schedule,
                             Donk52ReplayStart excerpt);

// Calibrated values of the samples; NaN where a sample gives none, a vector
// empty when its table is missing. temperature follows temperatureCode,
// pressureTemperature and pressure follow the pressure samples.
GaugeValues CalibrateDonk52(const Donk52Samples& samples, const GaugeTables& tables);
