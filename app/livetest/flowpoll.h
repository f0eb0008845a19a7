#pragma once
// One poll of the spinner flowmeter in its live test: 19 the number (up to
// 4 bytes), 1 the voltage (a word × 0.01 V), 25 the spinner count (signed
// word) and 12 the locator (word), whose missing reply is the link lost.
// No windows here: the poll thread runs it.

#include <cstdint>
#include <optional>
#include <stop_token>

struct FlowmeterReadings {
    uint32_t number = 0;  // 0 when nothing came
    std::optional<float> voltage;
    std::optional<int16_t> spinner;
    std::optional<uint16_t> locator;
    bool linkLost = false;  // the locator did not come
    bool linkGood = false;
    bool stopped = false;
};

// One poll on the open port, holding the port lock throughout; a stop
// request ends it between two exchanges.
FlowmeterReadings PollFlowmeter(std::stop_token stop = {});
