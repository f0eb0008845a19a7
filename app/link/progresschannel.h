#pragma once
// How a worker thread reports to whoever shows its progress, and hears that
// the user asked it to stop. The progress window shows a channel; exchanges
// that run long take one without knowing about any window.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

// What a worker and the progress window share; every member may be called from
// any thread.
class ProgressChannel {
  public:
    // Percent 0..100 (clamped).
    void SetPosition(int percent);
    void SetText(std::string text);
    int Position() const { return position_.load(); }
    std::string Text() const;

    // Set once by "Прервать"; never reset.
    void RequestBreak() { stop_.request_stop(); }
    bool BreakRequested() const { return stop_.stop_requested(); }
    // The same flag as a token, for waits that take one.
    std::stop_token StopToken() const { return stop_.get_token(); }

    // Grows with every change, so the window redraws only when needed.
    uint64_t Version() const { return version_.load(); }

    // Runs f on the thread that shows the progress and waits for it to
    // return, for work that hands a worker's results over piece by piece
    // (makes a window, appends to its series). Everything the worker wrote
    // before the call is seen by f, and what f wrote by the worker after it.
    // An exception f throws is thrown again here. On that thread itself, and
    // for a channel nobody serves, f runs at once.
    void OnWindowThread(const std::function<void()>& f);

    // For whoever shows the channel, before any worker starts: its thread,
    // and how to have that thread call ServeCall soon.
    void ServeCallsOn(std::thread::id thread, std::function<void()> wake);
    // Runs the call waiting in OnWindowThread, if any; on the serving thread.
    void ServeCall();

  private:
    std::thread::id servingThread_;
    std::function<void()> wake_;
    std::mutex callMutex_;
    std::condition_variable callDone_;
    const std::function<void()>* call_ = nullptr;
    bool called_ = false;
    std::exception_ptr callFailure_;

    std::atomic<int> position_{0};
    std::atomic<uint64_t> version_{0};
    std::stop_source stop_;
    mutable std::mutex textMutex_;
    std::string text_;
};
