#pragma once
// Work on a worker thread that hands its results to a window: the calls it
// runs on the thread that shows the window, and the channel such work gets.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "link/progresschannel.h"

// Calls a worker runs on the window's thread; every member may be called
// from any thread.
class WindowThreadCalls {
  public:
    // Runs f on the window's thread and waits for it to return, for work
    // that hands a worker's results over piece by piece (makes a window,
    // appends to its series). Everything the worker wrote before the call is
    // seen by f, and what f wrote by the worker after it. An exception f
    // throws is thrown again here. On that thread itself, and when nobody
    // serves the calls, f runs at once.
    void OnWindowThread(const std::function<void()>& f);

    // For whoever shows the window, before any worker starts: its thread,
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
};

// What work run behind a window gets: the progress, text and break its
// exchanges report through, and the calls on the window's thread.
class WindowChannel : public ProgressChannel, public WindowThreadCalls {};
