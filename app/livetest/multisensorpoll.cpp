#include "livetest/multisensorpoll.h"

#include "link/comport.h"
#include "livetest/gaugepoll.h"
#include "livetest/pollexchange.h"

using namespace livepoll;

namespace {

constexpr uint8_t kClock = 116, kNumber = 19, kVoltage = 1, kTemperature = 6, kPressure = 5,
                  kGamma = 26, kResistivity = 27, kLocator = 12, kPressureTemperature = 7;
constexpr int kWriteMs = 2000, kReadMs = 2000;

}  // namespace

std::optional<float> DielectricRatio(const MultiSensorReadings::Dielectric& d) {
    if (d.reference == 0) return std::nullopt;
    return float(double(d.measured) / double(d.reference));
}

MultiSensorReadings PollMultiSensor(std::stop_token stop) {
    MultiSensorReadings r;
    PortLock lock = LockPort();
    ComPurge();
    auto stopped = [&] { return r.stopped = stop.stop_requested(); };
    {
        uint8_t b[7] = {};
        if (AskInto(kClock, b, 7, kWriteMs, kReadMs)) r.clock = GaugeClockText(b);
        if (stopped()) return r;
    }
    r.number = Ask(kNumber, 1, kWriteMs, kReadMs).value_or(0);
    if (stopped()) return r;
    if (auto v = Ask(kVoltage, 1, kWriteMs, kReadMs)) r.voltage = float(*v * 0.1);
    if (stopped()) return r;
    if (auto v = Ask(kTemperature, 2, kWriteMs, kReadMs)) r.temperature = uint16_t(*v);
    if (stopped()) return r;
    r.pressure = Ask(kPressure, 3, kWriteMs, kReadMs);
    if (stopped()) return r;
    r.gamma = Ask(kGamma, 3, kWriteMs, kReadMs);
    if (stopped()) return r;
    {
        uint8_t b[8] = {};
        if (AskInto(kResistivity, b, 8, kWriteMs, kReadMs))
            r.dielectric = MultiSensorReadings::Dielectric{uint16_t(Little(b, 2)), Little(b + 2, 3),
                                                           Little(b + 5, 3)};
        if (stopped()) return r;
    }
    if (auto v = Ask(kLocator, 2, kWriteMs, kReadMs)) r.locator = int16_t(uint16_t(*v));
    if (stopped()) return r;
    if (auto v = Ask(kPressureTemperature, 2, kWriteMs, kReadMs))
        r.pressureTemperature = uint16_t(*v);
    r.linkGood = r.pressureTemperature.has_value();
    r.linkLost = !r.linkGood;
    return r;
}
