#pragma once
// How a worker thread reports to whoever shows its progress, and hears that
// the user asked it to stop. The progress window shows a channel; exchanges
// that run long take one without knowing about any window.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

// What a worker and the progress window share; every member may be called from
// any thread.
class ProgressChannel {
  public:
    // Percent 0..100 (clamped).
    void SetPosition(int percent);
    void SetText(std::string text);
    int Position() const { return position_.load(); }
    std::string Text() const;
    // A line under the text on what a long wait means to the user; empty
    // for none.
    void SetNote(std::string note);
    std::string Note() const;

    // Set once by "Прервать"; never reset.
    void RequestBreak() { stop_.request_stop(); }
    bool BreakRequested() const { return stop_.stop_requested(); }
    // The same flag as a token, for waits that take one.
    std::stop_token StopToken() const { return stop_.get_token(); }

    // Grows with every change, so the window redraws only when needed.
    uint64_t Version() const { return version_.load(); }

  private:
    // Sets one of the texts below under their lock, and tells the change.
    void Store(std::string& field, std::string value);

    std::atomic<int> position_{0};
    std::atomic<uint64_t> version_{0};
    std::stop_source stop_;
    mutable std::mutex textMutex_;
    std::string text_;
    std::string note_;
};
