#include "livetest/pollexchange.h"

#include "link/comport.h"

GaugePollTimings& PollTimings() {
    static GaugePollTimings timings;
    return timings;
}

namespace livepoll {

bool Send(uint8_t command, int writeMs) {
    return ComWrite(&command, 1, writeMs) == 1;
}

int ReadSettled(uint8_t* buffer, int count, int timeoutMs) {
    if (count <= 0 || ComRead(buffer, 1, timeoutMs) != 1) return 0;
    int n = 1;
    while (n < count && ComRead(buffer + n, 1, PollTimings().settleMs) == 1) ++n;
    return n;
}

uint32_t Little(const uint8_t* b, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
}

std::optional<uint32_t> Ask(uint8_t command, int bytes, int writeMs, int readMs) {
    uint8_t b[4] = {};
    if (!AskInto(command, b, bytes, writeMs, readMs)) return std::nullopt;
    return Little(b, bytes);
}

bool AskInto(uint8_t command, uint8_t* buffer, int bytes, int writeMs, int readMs) {
    if (!Send(command, writeMs)) return false;
    return ComRead(buffer, size_t(bytes), readMs) == bytes;
}

}  // namespace livepoll
