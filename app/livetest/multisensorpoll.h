#pragma once
// One poll of the multi-sensor tool ТЕВО-42 in its live test: nine commands
// back to back, each written and read within 2000 ms, a reply good only with
// exactly its bytes:
//   116 the clock (7 BCD bytes), 19 the number (1), 1 the voltage in tenths
//   of a volt (1), 6 the temperature (u16), 5 the pressure (u24), 26 the
//   gamma count (u24), 27 resistivity (u16) with the dielectric reference
//   and measured counts (u24 each), 12 the locator (s16), 7 the
//   pressure-sensor temperature (u16), whose short reply is the tool lost.
// A short reply is a missing reading: nothing of its bytes is taken.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

struct MultiSensorReadings {
    std::optional<std::string> clock;  // the clock text
    uint32_t number = 0;               // 0 when nothing came
    std::optional<float> voltage;      // volts
    std::optional<uint16_t> temperature;
    std::optional<uint32_t> pressure;
    std::optional<uint32_t> gamma;
    struct Dielectric {
        uint16_t resistivity = 0;
        uint32_t reference = 0;
        uint32_t measured = 0;
    };
    std::optional<Dielectric> dielectric;  // command 27
    std::optional<int16_t> locator;
    std::optional<uint16_t> pressureTemperature;
    bool linkLost = false;  // 7 did not come whole
    bool linkGood = false;
    bool stopped = false;
};

// One poll on the open port, holding the port lock throughout; a stop
// request ends it between two exchanges.
MultiSensorReadings PollMultiSensor(std::stop_token stop = {});

// The dielectric ratio measured / reference; nothing when the reference is 0.
std::optional<float> DielectricRatio(const MultiSensorReadings::Dielectric& d);
