#pragma once
// One poll of a gamma tool in its live test. In the binary dialect: 19 the
// number (not used), 1 the voltage (a byte × 0.1 V), 5 the gamma count (3
// bytes); with "/modbus" the count alone, as a ':' frame (feuboard.h). A
// count that did not come whole is no count. No windows here: the poll
// thread runs it.

#include <cstdint>
#include <optional>
#include <stop_token>

struct GammaReadings {
    bool voltageAsked = false;  // the binary dialect asks for the voltage
    std::optional<float> voltage;
    std::optional<uint32_t> count;
    // What the poll session reads: the gamma poll never reports a lost link
    // (the port stays as it is), only a tool that answered nothing.
    uint32_t number = 0;
    bool linkLost = false;
    bool linkGood = false;
    bool silent = false;
    bool stopped = false;
};

// One poll on the open port, holding the port lock throughout; a stop
// request ends it between two exchanges.
GammaReadings PollGamma(std::stop_token stop = {});
