#pragma once
// Simulated instruments as the far ends of the port layer's pseudo-terminals
// (see PortFarEnd): a write returns once the instrument has the bytes, and a
// read that is still short ends as soon as the instrument has answered all
// it received and every byte of it has been read. A test then waits for what
// the instrument does, not for a time-out, so its time-outs can keep the
// slack a busy machine needs without making the test slower. A paths with no
// simulator behind it behaves as the port layer alone.

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "devsim/simulator.h"
#include "link/comport.h"

class SimulatedLines final : public PortFarEnd {
  public:
    static SimulatedLines& Get() {
        static SimulatedLines lines;
        return lines;
    }

    // The simulator (started) serves its terminal as a far end until Remove.
    // A terminal given to a new simulator (its old one stopped) is served by
    // the new one.
    void Add(devsim::Simulator& sim) {
        auto port = LockPort();
        std::lock_guard lock(mutex_);
        const devsim::Simulator::LineState s = sim.Line();
        lines_[DeviceOf(sim.SlavePath())] = Line{&sim, s.received, 0, s.sent, 0};
        SetPortFarEnd(this);
    }
    void Remove(devsim::Simulator& sim) {
        auto port = LockPort();
        std::lock_guard lock(mutex_);
        for (auto it = lines_.begin(); it != lines_.end(); ++it)
            if (it->second.sim == &sim) {
                lines_.erase(it);
                break;
            }
        if (lines_.empty()) SetPortFarEnd(nullptr);
    }

    void Written(int fd, size_t count, std::chrono::steady_clock::time_point deadline) override {
        devsim::Simulator* sim = nullptr;
        uint64_t total = 0;
        {
            std::lock_guard lock(mutex_);
            auto it = lines_.find(DeviceOf(fd));
            if (it == lines_.end()) return;
            it->second.written += count;
            sim = it->second.sim;
            total = it->second.receivedBase + it->second.written;
        }
        sim->WaitReceived(total, deadline);
    }
    void Purging(int fd) override {
        std::lock_guard lock(mutex_);
        auto it = lines_.find(DeviceOf(fd));
        if (it == lines_.end()) return;
        // Counted before the flush: an answer sent meanwhile may be dropped
        // by it, and is then waited for in vain rather than taken as read.
        it->second.sentAtPurge = it->second.sim->Line().sent;
        it->second.readSincePurge = 0;
    }
    void Read(int fd, size_t count) override {
        std::lock_guard lock(mutex_);
        auto it = lines_.find(DeviceOf(fd));
        if (it != lines_.end()) it->second.readSincePurge += count;
    }
    bool Quiet(int fd) override {
        std::lock_guard lock(mutex_);
        auto it = lines_.find(DeviceOf(fd));
        if (it == lines_.end()) return false;
        const Line& l = it->second;
        const devsim::Simulator::LineState s = l.sim->Line();
        return s.answered && s.received >= l.receivedBase + l.written &&
               s.sent - l.sentAtPurge <= l.readSincePurge;
    }

  private:
    // A terminal's device number: unique among the terminals that exist,
    // and each simulator keeps its own in existence while it runs.
    static dev_t DeviceOf(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_rdev : 0;
    }
    static dev_t DeviceOf(int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 ? st.st_rdev : 0;
    }

    struct Line {
        devsim::Simulator* sim;
        uint64_t receivedBase;  // taken before it was added
        uint64_t written;
        uint64_t sentAtPurge;
        uint64_t readSincePurge;
    };
    std::mutex mutex_;
    std::map<dev_t, Line> lines_;
};

// Serves one simulator's terminal as a far end for the object's lifetime.
class FarEnd {
  public:
    explicit FarEnd(devsim::Simulator& sim) : sim_(&sim) { SimulatedLines::Get().Add(sim); }
    ~FarEnd() { Detach(); }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;
    // From here on the port layer alone: reads wait out their time-outs.
    void Detach() {
        if (sim_) SimulatedLines::Get().Remove(*sim_);
        sim_ = nullptr;
    }

  private:
    devsim::Simulator* sim_;
};
