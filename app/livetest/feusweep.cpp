#include "livetest/feusweep.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "livetest/feuboard.h"

namespace {

constexpr const char* kLinkError = "Ошибка связи";

std::string VoltageText(int volts) {
    char text[64];
    std::snprintf(text, sizeof text, "Напряжение ФЭУ=%dВ", volts);
    return text;
}

void Status(const FeuSweepReport& report, const std::string& text) {
    if (report.status) report.status(text);
}

// The working record before the sweep; nothing when it did not come whole.
std::optional<FeuDacRecord> SaveWorkingRecord(bool ascii) {
    if (!ascii) {
        std::optional<FeuDacRecord> saved = FeuReadDacBinary(kSweepStartDacTiming);
        if (saved) FeuSwitch(true);
        return saved;
    }
    FeuDacRecord saved;
    bool failed = true;
    GammaAsciiReadDac(saved.code, saved.coefficient, nullptr, failed);
    if (failed) return std::nullopt;
    return saved;
}

// Sets a step's voltage; true when the board took it.
bool SetVoltage(bool ascii, int volts, uint16_t code, float coefficient,
                const FeuSweepReport& report) {
    if (!ascii) {
        const FeuWriteOutcome outcome =
            FeuWriteDacBinary({code, coefficient}, kSweepStepWriteTiming);
        // A missing echo sent no block: this step's setting is skipped.
        if (outcome == FeuWriteOutcome::NoEcho) return false;
        if (outcome != FeuWriteOutcome::Written) {
            Status(report, kLinkError);
            return false;
        }
    } else {
        bool failed = true;
        GammaAsciiWriteDac(code, coefficient, nullptr, failed);
        if (failed) {
            Status(report, kLinkError);
            return false;
        }
    }
    if (report.voltageSet) report.voltageSet(volts);
    return true;
}

std::optional<uint32_t> ReadCount(bool ascii) {
    if (!ascii) return FeuReadCountsBinary(kSweepSampleTiming);
    bool failed = true;
    const uint32_t count = GammaAsciiReadCounts(nullptr, failed);
    if (failed) return std::nullopt;
    return count;
}

void Restore(bool ascii, const FeuDacRecord& saved, const FeuSweepReport& report) {
    bool written = false;
    if (!ascii) {
        written = FeuWriteDacBinary(saved, kSweepEndWriteTiming) == FeuWriteOutcome::Written;
    } else {
        bool failed = true;
        GammaAsciiWriteDac(saved.code, saved.coefficient, nullptr, failed);
        written = !failed;
    }
    // The voltage the restored record gives.
    Status(report, written ? VoltageText(int(std::trunc(FeuVoltage(saved)))) : kLinkError);
}

}  // namespace

FeuSweepWaits& SweepWaits() {
    static FeuSweepWaits waits;
    return waits;
}

FeuSweepEnd RunFeuSweep(const FeuSweepParams& params, float coefficient,
                        const FeuSweepControl& control, const FeuSweepReport& report) {
    const bool ascii = FeuAsciiDialect();
    const FeuSweepWaits waits = SweepWaits();
    const std::optional<FeuDacRecord> saved = SaveWorkingRecord(ascii);
    if (!saved) {
        // Nothing that was not read whole is ever written back.
        Status(report, kLinkError);
        return FeuSweepEnd::NotStarted;
    }
    // In the ':' dialect each step's code goes with the coefficient read.
    const float stepCoefficient = ascii ? saved->coefficient : coefficient;
    bool first = true;
    std::optional<uint32_t> previous;
    int volts = params.u1;
    for (; volts <= params.u2 && !control.stopped(); volts += params.du) {
        const uint16_t code = FeuCodeForVoltage(volts, coefficient);
        if (SetVoltage(ascii, volts, code, stepCoefficient, report) && first)
            control.wait(waits.settleMs);
        if (ascii) ReadCount(true);  // the count of the old voltage
        control.wait(waits.stepMs);
        uint64_t sum = 0;
        int taken = 0;
        for (int i = 0; i < params.readings && !control.stopped(); ++i) {
            const std::optional<uint32_t> count = ReadCount(ascii);
            if (ascii) control.wait(waits.asciiReadingMs);
            if (count) {
                previous = count;
            } else {
                Status(report, kLinkError);
            }
            // A failed reading counts the previous one again (none before
            // the sweep's first success: nothing is counted).
            if (previous) {
                sum += *previous;
                ++taken;
            }
        }
        // A step stopped early is the mean of the readings it took.
        if (taken > 0 && report.point) report.point(float(volts), float(sum / uint64_t(taken)));
        first = false;
    }
    const bool completed = volts > params.u2;
    FeuSwitch(false);
    Restore(ascii, *saved, report);
    return completed ? FeuSweepEnd::Completed : FeuSweepEnd::Stopped;
}

FeuSweeper::FeuSweeper() : thread_([this](std::stop_token stop) { Loop(stop); }) {}

FeuSweeper::~FeuSweeper() {
    thread_.request_stop();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool FeuSweeper::Start(const FeuSweepParams& params, float coefficient) {
    {
        std::lock_guard lock(mutex_);
        if (busy_.load()) return false;
        busy_ = true;
        stop_ = false;
        requested_ = true;
        params_ = params;
        coefficient_ = coefficient;
    }
    wake_.notify_all();
    return true;
}

void FeuSweeper::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void FeuSweeper::Tell(FeuSweepEvent event) {
    std::lock_guard lock(eventsMutex_);
    events_.push_back(std::move(event));
}

std::vector<FeuSweepEvent> FeuSweeper::Take() {
    std::lock_guard lock(eventsMutex_);
    return std::exchange(events_, {});
}

void FeuSweeper::Loop(std::stop_token stop) {
    FeuSweepReport report;
    report.voltageSet = [this](int volts) {
        Tell({.kind = FeuSweepEvent::VoltageSet, .volts = volts});
    };
    report.status = [this](const std::string& text) {
        Tell({.kind = FeuSweepEvent::Status, .text = text});
    };
    report.point = [this](float u, float mean) {
        Tell({.kind = FeuSweepEvent::Point, .u = u, .mean = mean});
    };
    while (!stop.stop_requested()) {
        FeuSweepParams params;
        float coefficient = 0;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return requested_; })) return;
            requested_ = false;
            params = params_;
            coefficient = coefficient_;
        }
        FeuSweepControl control;
        control.stopped = [&] { return stop.stop_requested() || stop_.load(); };
        control.wait = [&](int ms) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, stop, std::chrono::milliseconds(ms), [&] { return stop_.load(); });
        };
        const FeuSweepEnd end = RunFeuSweep(params, coefficient, control, report);
        // Under the lock, so that a Start made once the end has been taken
        // finds the thread free.
        std::lock_guard lock(mutex_);
        Tell({.kind = FeuSweepEvent::Finished, .end = end});
        busy_ = false;
    }
}
