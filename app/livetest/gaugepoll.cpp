#include "livetest/gaugepoll.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/instruments.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "livetest/pollexchange.h"

using namespace livepoll;

namespace {

// Commands and their time-outs (write, read) in milliseconds.
constexpr uint8_t kNumberWrite = 20;
constexpr uint8_t kNumberRead = 19;
constexpr uint8_t kLocator = 12;
constexpr uint8_t kClock = 't';
constexpr uint8_t kVoltage = 1;
constexpr uint8_t kTemperature = 6;
constexpr uint8_t kPressure = 5;
constexpr uint8_t kPressureTemperature = 7;
constexpr int kNumberWriteMs = 500, kNumberAckMs = 500, kNumberCheckMs = 1000;
constexpr int kShortWriteMs = 500, kLocatorMs = 2000, kClockMs = 1000;
constexpr int kWriteMs = 2000, kReadMs = 2000, kRepeatTemperatureWriteMs = 200;

void Pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

GaugePollProfile GaugePollProfileOf(std::string_view model) {
    GaugePollProfile p;
    const Instrument* row = FindInstrument(model);
    const GaugeLiveTest test = row && row->liveTest ? *row->liveTest : GaugeLiveTest{};
    p.known = row && row->liveTest;
    p.locator = test.locator;
    p.clock = test.clock;
    p.voltage = test.voltage == GaugeVoltage::None   ? GaugePollProfile::Voltage::None
                : test.voltage == GaugeVoltage::Word ? GaugePollProfile::Voltage::Word
                                                     : GaugePollProfile::Voltage::Byte;
    p.pressure = test.pressure;
    return p;
}

std::string GaugeClockText(const uint8_t b[7]) {
    char text[96];
    std::snprintf(text, sizeof text, "   %dч:%dм:%dс    %d/%d/%dг", FromBcd(b[2] & 0x3F),
                  FromBcd(b[1]), FromBcd(b[0]), FromBcd(b[4]), FromBcd(b[5] & 0x1F),
                  FromBcd(b[6]) + 2000);
    return text;
}

GaugeReadings PollGauge(const GaugePollProfile& p, std::optional<uint8_t> numberToProgram,
                        std::stop_token stop) {
    GaugeReadings r;
    PortLock lock = LockPort();
    ComPurge();
    auto stopped = [&] { return r.stopped = stop.stop_requested(); };

    if (numberToProgram) {
        const uint8_t request[2] = {kNumberWrite, *numberToProgram};
        Send(request[0], kNumberWriteMs);
        ComWrite(&request[1], 1, kNumberWriteMs);
        Pause(PollTimings().numberPauseMs);
        uint8_t ack = 0;
        ComRead(&ack, 1, kNumberAckMs);
        Pause(PollTimings().numberPauseMs);
        const std::optional<uint32_t> back = Ask(kNumberRead, 1, kShortWriteMs, kNumberCheckMs);
        char text[16];
        std::snprintf(text, sizeof text, "%3d", int(back.value_or(0)));
        r.numberCheck = back == *numberToProgram ? std::string(text) : std::string(kErrorText);
        if (stopped()) return r;
    }
    if (p.locator) {
        if (auto v = Ask(kLocator, 2, kShortWriteMs, kLocatorMs)) r.locator = uint16_t(*v);
        if (stopped()) return r;
    }
    if (p.clock) {
        uint8_t b[7] = {};
        const bool came = Send(kClock, kShortWriteMs) && ComRead(b, 7, kClockMs) == 7;
        r.clock = came ? GaugeClockText(b) : std::string(kErrorText);
        if (stopped()) return r;
    }
    {
        uint8_t b[4] = {};
        const int n = Send(kNumberRead, kWriteMs) ? ReadSettled(b, 4, kReadMs) : 0;
        r.number = Little(b, n);
        if (stopped()) return r;
    }
    if (p.voltage != GaugePollProfile::Voltage::None) {
        uint8_t b[2] = {};
        const bool word = p.voltage == GaugePollProfile::Voltage::Word;
        int n = 0;
        if (Send(kVoltage, kWriteMs))
            n = word ? ComRead(b, 2, kReadMs) : ReadSettled(b, 2, kReadMs);
        if (word && n == 2) r.voltage = float(Little(b, 2) * 0.01);
        if (!word && n == 1) r.voltage = float(b[0] * 0.1);
        if (stopped()) return r;
    }
    // 6 twice (the second reply is the code); on ГОЗ the first one tells
    // whether the link holds.
    if (auto first = Ask(kTemperature, 2, kWriteMs, kReadMs)) {
        auto second = Ask(kTemperature, 2, kRepeatTemperatureWriteMs, kReadMs);
        r.temperature = uint16_t(second.value_or(*first));
        if (!p.pressure) r.linkGood = second.has_value();
    } else if (!p.pressure) {
        r.linkLost = true;
    }
    if (!p.pressure || stopped()) return r;
    if (auto v = Ask(kPressure, 3, kWriteMs, kReadMs)) r.pressure = *v;
    if (stopped()) return r;
    if (auto first = Ask(kPressureTemperature, 2, kWriteMs, kReadMs)) {
        auto second = Ask(kPressureTemperature, 2, kWriteMs, kReadMs);
        r.pressureTemperature = uint16_t(second.value_or(*first));
        r.linkGood = second.has_value();
    } else {
        r.linkLost = true;
    }
    return r;
}
