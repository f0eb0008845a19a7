#include "programming/defectoscopeport.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/progresschannel.h"

namespace {
// A read waits in slices this long, so that a break is heard within one.
constexpr int kReadSliceMs = 50;
}  // namespace

DefectoscopePort::DefectoscopePort(uint8_t handshake) : lock_(LockPort()) {
    if (PortHandle.IsOpen()) return;
    ready_ = PortOpenLazily(kLineFormat8N1, handshake);
    if (!ready_) PortClose();
}

DefectoscopePort::~DefectoscopePort() {
    if (ready_) PortClose();
}

bool DefectoscopeSend(const void* data, size_t count, int timeoutMs) {
    return ComWrite(data, count, timeoutMs) == int(count);
}

size_t DefectoscopeReceive(uint8_t* buffer, size_t count, int timeoutMs,
                           const ProgressChannel* progress) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < count && !(progress && progress->BreakRequested())) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        const int n =
            ComRead(buffer + got, count - got, int(std::min<long long>(left, kReadSliceMs)));
        if (n > 0) got += size_t(n);
    }
    return got;
}

void DefectoscopePause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* DefectoscopeFailureText(DefectoscopeExchangeResult result) {
    if (result == DefectoscopeExchangeResult::NoPort)
        return "Ошибка: нет связи с прибором (порт занят или не открывается)";
    return "Ошибка";
}
