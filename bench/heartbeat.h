#pragma once
// How long the window's thread goes without serving its event loop while a
// piece of work runs on it: the longest gap between the ticks of a 1 ms
// timer, counting the stretch before the first tick and after the last, and
// how much of that gap the window's thread itself spent on the processor
// (its own CPU time, CLOCK_THREAD_CPUTIME_ID): a long gap of little CPU is
// the thread waiting (on a lock, the disk, another thread), a long gap of
// as much CPU is work done on it. The gaps can be told apart by phase (say,
// reading and then showing), as the caller's phase function tells at each
// tick.
//
// FirstPaint tells when the window the work opens has finished its first
// paint, so that a benchmark covers the user's whole wait: from the command
// to the picture.

#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

class Heartbeat {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Heartbeat(std::function<int()> phase = {}) : phase_(std::move(phase)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Note(Clock::now()); });
    }

    void Start() {
        worst_.fill(0);
        worstCpu_.fill(0);
        last_ = Clock::now();
        lastCpu_ = ThreadCpuMs();
        timer_.start();
    }
    // The longest gap of the run, in milliseconds.
    double Stop() {
        Note(Clock::now());
        timer_.stop();
        return worst_[Longest()];
    }
    // The longest gap of a phase (0 or 1) in the last run.
    double WorstMs(int phase) const { return worst_[size_t(phase)]; }
    // The window thread's own CPU time inside that gap.
    double WorstCpuMs(int phase) const { return worstCpu_[size_t(phase)]; }
    // The window thread's own CPU time inside the longest gap of the run.
    double LongestGapCpuMs() const { return worstCpu_[Longest()]; }

    // The calling thread's own CPU time, in milliseconds.
    static double ThreadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

  private:
    size_t Longest() const { return worst_[1] > worst_[0] ? 1 : 0; }
    void Note(Clock::time_point now) {
        const double cpu = ThreadCpuMs();
        const size_t p = phase_ ? size_t(std::clamp(phase_(), 0, 1)) : 0;
        const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
        if (gap > worst_[p]) {
            worst_[p] = gap;
            worstCpu_[p] = cpu - lastCpu_;
        }
        last_ = now;
        lastCpu_ = cpu;
    }

    std::function<int()> phase_;
    QTimer timer_;
    Clock::time_point last_;
    double lastCpu_ = 0;
    std::array<double, 2> worst_{};
    std::array<double, 2> worstCpu_{};
};

// Watches, from its making, for the first paint of a widget whose window
// the caller's test picks (say, a viewer the load opens); Wait serves the
// event loop until that paint has been handled whole.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(std::function<bool(QWidget*)> picks) : picks_(std::move(picks)) {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    // True once the paint was handled; false when none came within
    // patienceMs (the work opened no such window).
    bool Wait(int patienceMs = 60000) {
        if (done_) return true;
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(patienceMs, &loop, &QEventLoop::quit);
        loop.exec();
        loop_ = nullptr;
        return done_;
    }
    bool Painted() const { return done_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || seen_ || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!picks_(w->window())) return false;
        seen_ = true;
        // Queued: it runs once the paint in hand (and the rest of its
        // batch) has been delivered.
        QMetaObject::invokeMethod(
            this,
            [this] {
                done_ = true;
                if (loop_) loop_->quit();
            },
            Qt::QueuedConnection);
        return false;
    }

  private:
    std::function<bool(QWidget*)> picks_;
    QEventLoop* loop_ = nullptr;
    bool seen_ = false;
    bool done_ = false;
};

// The worst gap over a benchmark's runs and the window thread's CPU inside
// it, as its counters.
struct GapCounters {
    double gap = 0, cpu = 0;
    void Take(double runGap, double runCpu) {
        if (runGap < gap) return;
        gap = runGap;
        cpu = runCpu;
    }
    void Take(const Heartbeat& beat, int phase) { Take(beat.WorstMs(phase), beat.WorstCpuMs(phase)); }
    void Report(benchmark::State& state, const std::string& name = "longest_gap") const {
        state.counters[name + "_ms"] = gap;
        state.counters[name + "_cpu_ms"] = cpu;
    }
};
