#pragma once
// One poll of a gauge in its live test: the single-byte commands of the
// model in their order, each reply decoded. No windows here: the poll thread
// runs it and hands the readings to the window's thread.
//
// Per model (exact names): the number request when one is pending (20 n,
// then 19 to check), 12 the locator (ДОНК-5, ДОНК-3, ДОНК-5.2), 't' the
// clock (ЛОФ-И2), 19 the number, 1 the voltage (a byte × 0.1, a word × 0.01
// on КЕБ3 and КЕБ3-150, none on КЕБ4), 6 twice the temperature, and except on
// ГОЗ 5 the pressure and 7 twice the pressure-sensor temperature.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "livetest/pollexchange.h"

struct GaugePollProfile {
    bool known = false;  // a gauge the live test polls
    bool locator = false;
    bool clock = false;
    enum class Voltage { None, Byte, Word } voltage = Voltage::Byte;
    bool pressure = true;  // 5 and 7; without them 6 tells whether the link holds
};
GaugePollProfile GaugePollProfileOf(std::string_view model);

inline constexpr const char* kMissingText = "XXXX";
inline constexpr const char* kErrorText = "Ошибка";

struct GaugeReadings {
    std::optional<std::string> numberCheck;  // "%3d" or "Ошибка", after a request
    std::optional<uint16_t> locator;
    std::optional<std::string> clock;  // the clock text or "Ошибка" (ЛОФ-И2)
    uint32_t number = 0;               // 0 when nothing came
    std::optional<float> voltage;      // volts
    std::optional<uint16_t> temperature;
    std::optional<uint32_t> pressure;
    std::optional<uint16_t> pressureTemperature;
    bool linkLost = false;  // the link's first reply (7, ГОЗ 6) did not come
    bool linkGood = false;  // both replies of 7 (ГОЗ 6) came
    bool stopped = false;   // the stop came between two exchanges
};

// The clock text "   %dч:%dм:%dс    %d/%d/%dг" of the 7 BCD bytes of 't'.
std::string GaugeClockText(const uint8_t bcd[7]);

// One poll on the open port, holding the port lock throughout. A stop
// request ends it between two exchanges.
GaugeReadings PollGauge(const GaugePollProfile& profile, std::optional<uint8_t> numberToProgram,
                        std::stop_token stop = {});
