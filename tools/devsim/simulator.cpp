/*
 * Runs a LineCore in real time on a pseudo-terminal whose slave end another program opens as its
 * port. Start makes the terminal and a wake-up pipe, then the thread: Run asks the core for its
 * next event, sleeps in ppoll until then or until bytes come in, hands those bytes to the core and
 * writes out what has fallen due. Callers reach the core under mutex_, which the thread lets go
 * while it sleeps. Methods that queue new output also call Wake, so that the length of the sleep
 * is worked out afresh.
 */
#include "devsim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "devsim/linerate.h"

namespace devsim {

Simulator::Simulator(std::unique_ptr<Model> model)
    : core_(std::move(model), [] { return Clock::now(); }) {
    // slave_ is read when the core asks, not here, where it is still -1 because Start has not run.
    core_.SetLineRate([this] { return SlaveLineRate(slave_); });
    // A locked pair refuses every new opening of its terminal.
    core_.SetOnUnplug([this] {
        int lockIt = 1;
        if (master_ >= 0) ioctl(master_, TIOCSPTLCK, &lockIt);
        lineChanged_.notify_all();
    });
}

Simulator::~Simulator() {
    Stop();
}

// A call while the pair is open changes nothing and returns true. When a step after openpty fails,
// Stop closes what was opened so far; descriptors not yet made are -1 and are skipped.
bool Simulator::Start() {
    if (master_ >= 0) return true;
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (ttyname_r(slave_, name, sizeof name) != 0) {
        error_ = std::string("ttyname: ") + std::strerror(errno);
        Stop();
        return false;
    }
    slavePath_ = name;
    // Raw until the program sets the line up: a fresh terminal echoes, which
    // would send every request straight back.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    // A blocking write to a full terminal would hold the thread with mutex_ locked, and its
    // callers with it. Non-blocking, it fails with EAGAIN and Run waits for POLLOUT instead.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Non-blocking at both ends: the draining loop in Run ends once the pipe is empty, and Wake
    // returns at once even if the pipe is full.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        Stop();
        return false;
    }
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    return true;
}

// Not to be called with mutex_ held, as inside a WithModel callback: the thread may need the lock
// to finish its pass, and join would wait for ever. The byte is needed because a stop request does
// not interrupt ppoll, which may have no time-out. Closing comes after join, when the thread no
// longer uses the descriptors.
void Simulator::Stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        char b = 0;
        [[maybe_unused]] ssize_t n = write(wake_[1], &b, 1);
        thread_.join();
    }
    // The slave end is kept open by the simulator itself, so the master does
    // not see a hang-up each time the program closes and reopens the port.
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void Simulator::SetPacing(int baud, int bitsPerByte) {
    std::lock_guard lock(mutex_);
    core_.SetPacing(baud, bitsPerByte);
}

void Simulator::SetEcho(bool on) {
    std::lock_guard lock(mutex_);
    core_.SetEcho(on);
}

void Simulator::SetListening(Listening listening) {
    std::lock_guard lock(mutex_);
    core_.SetListening(listening);
}

void Simulator::SetLineFaults(uint64_t seed, LineFaultMix mix) {
    std::lock_guard lock(mutex_);
    core_.SetLineFaults(seed, std::move(mix));
}

void Simulator::SetLineFaults(std::vector<LineFault> plan) {
    std::lock_guard lock(mutex_);
    core_.SetLineFaults(std::move(plan));
}

void Simulator::StopLineFaults() {
    std::lock_guard lock(mutex_);
    core_.StopLineFaults();
}

std::optional<uint64_t> Simulator::LineFaultSeed() const {
    std::lock_guard lock(mutex_);
    return core_.LineFaultSeed();
}

std::vector<AppliedLineFault> Simulator::AppliedLineFaults() const {
    std::lock_guard lock(mutex_);
    return core_.AppliedLineFaults();
}

std::string Simulator::LineFaultReport() const {
    std::lock_guard lock(mutex_);
    return core_.LineFaultReport();
}

// Makes Run ask for the next event again; without it the thread would sleep on for a time worked
// out before the new output was queued. A byte written just before ppoll starts stays in the pipe
// and ends that ppoll at once, so no wake-up is lost.
void Simulator::Wake() {
    char b = 0;
    [[maybe_unused]] ssize_t n = write(wake_[1], &b, 1);
}

void Simulator::SendUnasked(std::vector<uint8_t> bytes, int startMs, int gapMs) {
    {
        std::lock_guard lock(mutex_);
        core_.SendUnasked(std::move(bytes), startMs, gapMs);
    }
    Wake();
}

void Simulator::Unprompted(const std::function<Reply(Model&)>& f) {
    {
        std::lock_guard lock(mutex_);
        core_.Unprompted(f);
    }
    Wake();
}

void Simulator::AddFault(Fault fault) {
    std::lock_guard lock(mutex_);
    core_.AddFault(std::move(fault));
}

void Simulator::ClearFaults() {
    std::lock_guard lock(mutex_);
    core_.ClearFaults();
}

void Simulator::Release() {
    {
        std::lock_guard lock(mutex_);
        core_.Release();
    }
    Wake();
}

void Simulator::Unplug() {
    std::lock_guard lock(mutex_);
    core_.Unplug();
}

Simulator::LineState Simulator::Line() const {
    std::lock_guard lock(mutex_);
    return {core_.BytesReceived(), core_.BytesSent(), core_.Answered()};
}

// The total runs from the start: with 8 bytes already received, a caller that writes 8 more waits
// for 16. A condition that already holds returns true even when the deadline has passed.
bool Simulator::WaitReceived(uint64_t total, Clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return lineChanged_.wait_until(lock, deadline, [&] { return core_.BytesReceived() >= total; });
}

// Also true while nothing has come in yet, so after writing a request call WaitReceived first.
bool Simulator::WaitAnswered(Clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return lineChanged_.wait_until(lock, deadline, [&] { return core_.Answered(); });
}

std::vector<uint8_t> Simulator::Received() const {
    std::lock_guard lock(mutex_);
    return core_.Received();
}

std::vector<Simulator::Clock::time_point> Simulator::ReceivedTimes() const {
    std::lock_guard lock(mutex_);
    return core_.ReceivedTimes();
}

void Simulator::ClearReceived() {
    std::lock_guard lock(mutex_);
    core_.ClearReceived();
}

size_t Simulator::RepliesSent() const {
    std::lock_guard lock(mutex_);
    return core_.RepliesSent();
}

std::chrono::nanoseconds Simulator::AveragePacingLateness() const {
    std::lock_guard lock(mutex_);
    return core_.AveragePacingLateness();
}

Simulator::PacingTally Simulator::Tally() const {
    std::lock_guard lock(mutex_);
    return core_.Tally();
}

void Simulator::ResetTally() {
    std::lock_guard lock(mutex_);
    core_.ResetTally();
}

// Needs mutex_ held. The callback tells the core how many bytes the terminal took: 0 when it is
// full, -1 when writing failed for good. Waiters are notified even if nothing went out, since
// bytes may have been received in the same pass.
bool Simulator::SendDueLocked() {
    const bool sent = core_.SendDue(Clock::now(), [&](const std::vector<uint8_t>& bytes) -> long {
        for (;;) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n >= 0) return long(n);
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return 0;
            return -1;  // the terminal is gone
        }
    });
    lineChanged_.notify_all();
    return sent;
}

void Simulator::Run(std::stop_token stop) {
    // Paced answers are timed to microseconds; the default slack of 50 us on
    // every wake-up would be charged to the program under test.
    prctl(PR_SET_TIMERSLACK, 1UL);
    bool blocked = false;  // the terminal's input queue is full
    while (!stop.stop_requested()) {
        std::optional<Clock::time_point> next;
        {
            std::lock_guard lock(mutex_);
            next = core_.NextEvent(blocked);
        }
        // POLLOUT is asked for only while blocked; a terminal with room would otherwise end every
        // ppoll at once and the loop would spin.
        pollfd fds[2] = {{master_, short(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {wake_[0], POLLIN, 0}};
        timespec ts{};
        timespec* timeout = nullptr;
        if (next) {
            // An event already past gives zero, because ppoll refuses a negative time and the loop
            // would end. 1500000000 ns becomes 1 s and 500000000 ns; with no event the time-out
            // stays null and only a descriptor ends the sleep.
            auto left = std::max<Clock::duration>(*next - Clock::now(), Clock::duration::zero());
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = ns / 1000000000;
            ts.tv_nsec = ns % 1000000000;
            timeout = &ts;
        }
        int r = ppoll(fds, 2, timeout, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            char drain[16];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLOUT) blocked = false;
        // Held to the end of the pass, so that receiving, Tick and sending are one step to the
        // callers.
        std::lock_guard lock(mutex_);
        if (fds[0].revents & POLLIN) {
            uint8_t buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            // The echo the bytes draw goes out below, before the lock is
            // let go and the writer can see them counted.
            if (n > 0) core_.OnBytes(buf, size_t(n), Clock::now());
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while we hold the slave end; never spin if it does.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        core_.Tick(Clock::now());
        if (!blocked) blocked = !SendDueLocked();
    }
}

}  // namespace devsim
