#include "livetest/gammapoll.h"

#include "link/comport.h"
#include "livetest/feuboard.h"
#include "livetest/pollexchange.h"

namespace {

constexpr uint8_t kNumber = 19, kVoltage = 1;
// Every byte of the binary poll, and every reply.
constexpr int kWriteMs = 2000, kReadMs = 2000;

}  // namespace

GammaReadings PollGamma(std::stop_token stop) {
    GammaReadings r;
    PortLock lock = LockPort();
    auto stopped = [&] { return r.stopped = stop.stop_requested(); };
    if (FeuAsciiDialect()) {
        bool failed = true;
        const uint32_t count = GammaAsciiReadCounts(nullptr, failed);
        if (!failed) r.count = count;
        r.silent = failed;
        return r;
    }
    r.voltageAsked = true;
    const bool numberCame = livepoll::Ask(kNumber, 1, kWriteMs, kReadMs).has_value();
    if (stopped()) return r;
    if (auto v = livepoll::Ask(kVoltage, 1, kWriteMs, kReadMs)) r.voltage = float(*v) * 0.1f;
    if (stopped()) return r;
    r.count = FeuReadCountsBinary(kGammaPollCountTiming);
    r.silent = !numberCame && !r.voltage && !r.count;
    return r;
}
