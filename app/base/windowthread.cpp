#include "base/windowthread.h"

#include <utility>

void WindowThreadCalls::ServeCallsOn(std::thread::id thread, std::function<void()> wake) {
    servingThread_ = thread;
    wake_ = std::move(wake);
}

void WindowThreadCalls::OnWindowThread(const std::function<void()>& f) {
    if (!wake_ || std::this_thread::get_id() == servingThread_) {
        f();
        return;
    }
    std::unique_lock lock(callMutex_);
    call_ = &f;
    called_ = false;
    callFailure_ = nullptr;
    wake_();
    callDone_.wait(lock, [this] { return called_; });
    call_ = nullptr;
    if (std::exception_ptr failure = std::exchange(callFailure_, nullptr))
        std::rethrow_exception(failure);
}

void WindowThreadCalls::ServeCall() {
    std::unique_lock lock(callMutex_);
    if (!call_ || called_) return;
    const std::function<void()>* f = call_;
    lock.unlock();
    std::exception_ptr failure;
    try {
        (*f)();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    called_ = true;
    callFailure_ = failure;
    callDone_.notify_all();
}
