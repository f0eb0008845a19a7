#include "livetest/flowpoll.h"

#include "link/comport.h"
#include "livetest/pollexchange.h"

using namespace livepoll;

namespace {

constexpr uint8_t kNumber = 19, kVoltage = 1, kSpinner = 25, kLocator = 12;
constexpr int kNumberWriteMs = 500, kNumberReadMs = 1000;
constexpr int kWriteMs = 100, kReadMs = 2000;

}  // namespace

FlowmeterReadings PollFlowmeter(std::stop_token stop) {
    FlowmeterReadings r;
    PortLock lock = LockPort();
    ComPurge();
    auto stopped = [&] { return r.stopped = stop.stop_requested(); };
    {
        uint8_t b[4] = {};
        const int n = Send(kNumber, kNumberWriteMs) ? ReadSettled(b, 4, kNumberReadMs) : 0;
        r.number = Little(b, n);
        if (stopped()) return r;
    }
    if (auto v = Ask(kVoltage, 2, kWriteMs, kReadMs)) r.voltage = float(*v * 0.01);
    if (stopped()) return r;
    if (auto v = Ask(kSpinner, 2, kWriteMs, kReadMs)) r.spinner = int16_t(uint16_t(*v));
    if (stopped()) return r;
    if (auto v = Ask(kLocator, 2, kWriteMs, kReadMs)) r.locator = uint16_t(*v);
    r.linkGood = r.locator.has_value();
    r.linkLost = !r.linkGood;
    return r;
}
