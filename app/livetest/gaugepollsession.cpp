#include "livetest/gaugepollsession.h"

#include <cstdio>

namespace {

// The thread's line: 8N1, the handshake of the adapter setting.
bool OpenThreadPort() {
    PortLock lock = LockPort();
    if (!PortOpen()) return false;
    PortDcbText = LineFormatText(kLineFormat8N1, PortBaud);
    ComSetup(PortDcbText, uint8_t(PortUsbAdapter));
    return true;
}

std::string Numbered(uint32_t number) {
    char text[64];
    std::snprintf(text, sizeof text, "Опрос каналов прибора №%u", number);
    return text;
}

}  // namespace

GaugePollSession::GaugePollSession(GaugePollProfile profile) : profile_(profile) {}

GaugePollSession::~GaugePollSession() {
    Stop();
}

void GaugePollSession::Start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        tick_ = seen_ = 0;
        // The thread's opening of the port counts as a poll: Exclusive waits for it.
        polling_ = true;
    }
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void GaugePollSession::Stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void GaugePollSession::Tick() {
    {
        std::lock_guard lock(mutex_);
        ++tick_;
    }
    wake_.notify_all();
}

void GaugePollSession::RequestNumber(uint8_t number) {
    std::lock_guard lock(mutex_);
    number_ = number;
}

std::vector<GaugePollEvent> GaugePollSession::Take() {
    std::lock_guard lock(mutex_);
    std::vector<GaugePollEvent> out(std::make_move_iterator(queue_.begin()),
                                    std::make_move_iterator(queue_.end()));
    queue_.clear();
    return out;
}

uint32_t GaugePollSession::Served() const {
    std::lock_guard lock(mutex_);
    return served_;
}

GaugePollSession::Pauser::Pauser(GaugePollSession& s) : s_(s) {
    std::unique_lock lock(s_.mutex_);
    ++s_.pauses_;
    s_.wake_.wait(lock, [&] { return !s_.polling_; });
}

GaugePollSession::Pauser::~Pauser() {
    {
        std::lock_guard lock(s_.mutex_);
        --s_.pauses_;
    }
    s_.wake_.notify_all();
}

void GaugePollSession::Queue(GaugePollEvent event) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
}

void GaugePollSession::Run(std::stop_token stop) {
    if (!PortHandle.IsOpen() && PortHandle.State() == PortState::Closed && OpenThreadPort())
        Queue({0, std::nullopt, "Опрос каналов прибора"});
    {
        std::lock_guard lock(mutex_);
        polling_ = false;
    }
    wake_.notify_all();
    for (;;) {
        uint32_t tick = 0;
        std::optional<uint8_t> number;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return tick_ != seen_ && pauses_ == 0; })) return;
            seen_ = tick = tick_;
            number = std::exchange(number_, std::nullopt);
            polling_ = true;
        }
        GaugePollEvent event{tick, std::nullopt, {}};
        if (PortHandle.State() == PortState::Failed) {
            // Reported once; the next tick opens it again.
            PortClose();
            event.status = "Ошибка связи";
        } else if (!PortHandle.IsOpen() && !OpenThreadPort()) {
            event.status = "Ошибка связи";
        } else {
            GaugeReadings r = PollGauge(profile_, number, stop);
            if (r.linkLost) {
                event.status = "Нет связи с прибором";
                PortLock lock = LockPort();
                PortClose();
                OpenThreadPort();
            } else if (r.linkGood) {
                event.status = Numbered(r.number);
            }
            event.readings = std::move(r);
        }
        {
            std::lock_guard lock(mutex_);
            polling_ = false;
            ++served_;
        }
        wake_.notify_all();
        if (event.readings && event.readings->stopped) return;
        Queue(std::move(event));
    }
}
