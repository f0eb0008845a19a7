/*
 * Shows the progress of a long transfer and carries the user's break request back to it. Worker
 * and window share a ProgressChannel: the worker stores position and text and raises a version
 * number, and the window's timer redraws when that number has changed. OnWindowThread goes the
 * other way, queuing a call to the window's thread and blocking the worker until ServeCall has run
 * it. RunWithProgress ties these together with a worker thread and a local event loop.
 */
#include "devlink/progressform.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

TProgressForm* ProgressForm = nullptr;

namespace {
// How often the window picks up what a worker thread reported.
constexpr int kRefreshMs = 50;

bool OnGuiThread(const QObject* o) {
    return QThread::currentThread() == o->thread();
}
}  // namespace

void ProgressChannel::SetPosition(int percent) {
    position_.store(std::clamp(percent, 0, 100));
    // Raised after the value is stored, so a window that sees the new version also sees the new
    // position.
    version_.fetch_add(1);
}

void ProgressChannel::SetText(std::string text) {
    {
        std::lock_guard lock(textMutex_);
        text_ = std::move(text);
    }
    version_.fetch_add(1);
}

std::string ProgressChannel::Text() const {
    std::lock_guard lock(textMutex_);
    return text_;
}

void ProgressChannel::OnWindowThread(const std::function<void()>& f) {
    QObject* form = form_;
    if (!form || QThread::currentThread() == form->thread()) {
        f();
        return;
    }
    std::unique_lock lock(callMutex_);
    call_ = &f;
    called_ = false;
    callFailure_ = nullptr;
    QMetaObject::invokeMethod(form, "ServeWindowThreadCall", Qt::QueuedConnection);
    // The window's thread must be processing events here, or the queued call is not served and the
    // worker keeps waiting.
    callDone_.wait(lock, [this] { return called_; });
    call_ = nullptr;
    if (std::exception_ptr failure = std::exchange(callFailure_, nullptr))
        std::rethrow_exception(failure);
}

void ProgressChannel::ServeCall() {
    std::unique_lock lock(callMutex_);
    // A queued request that finds no call, or one already served, does nothing.
    if (!call_ || called_) return;
    const std::function<void()>* f = call_;
    // f runs unlocked; its address stays valid because the caller is blocked until called_ is set.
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

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    channel_->form_ = this;
    setupUi(this);
    connect(ButtonBreak, &QPushButton::clicked, this, &TProgressForm::ButtonBreakClick);
    connect(&refreshTimer_, &QTimer::timeout, this, &TProgressForm::Refresh);
    refreshTimer_.start(kRefreshMs);
}

TProgressForm::~TProgressForm() {
    if (ProgressForm == this) ProgressForm = nullptr;
}

void TProgressForm::SetPosition(int percent) {
    channel_->SetPosition(percent);
    if (OnGuiThread(this)) Refresh();
}

void TProgressForm::SetText(const std::string& text) {
    channel_->SetText(text);
    if (OnGuiThread(this)) Refresh();
}

void TProgressForm::ButtonBreakClick() {
    channel_->RequestBreak();
}

void TProgressForm::closeEvent(QCloseEvent* e) {
    // The window manager's close is refused; the caller's close() hides it.
    // (QDialog's own handler would go through reject(), which does nothing.)
    if (e->spontaneous())
        e->ignore();
    else
        e->accept();
}

void TProgressForm::Refresh() {
    // Read before the values: a change arriving in between raises the version again and brings
    // another redraw.
    const uint64_t v = channel_->Version();
    if (v == shownVersion_) return;
    shownVersion_ = v;
    ProgressBar->setValue(channel_->Position());
    const std::string text = channel_->Text();
    TextProgBar->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool RunWithProgress(QWidget* parent, const std::string& caption,
                     const std::function<void(ProgressChannel&)>& work, bool canBreak) {
    TProgressForm form(parent);
    form.setWindowTitle(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
    form.setWindowModality(Qt::ApplicationModal);
    form.ProgressBar->setRange(0, 100);
    form.ButtonBreak->setVisible(canBreak);
    form.ButtonBreak->setEnabled(canBreak);
    form.show();

    std::shared_ptr<ProgressChannel> channel = form.Channel();
    QEventLoop loop;
    std::exception_ptr failure;
    {
        std::jthread worker([&] {
            try {
                work(*channel);
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued, so even work that returns before exec() starts still ends the loop: the
            // event waits until the loop runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
    }
    // The jthread was joined at the end of the block above, so failure is no longer being written.
    if (failure) std::rethrow_exception(failure);
    return channel->BreakRequested();
}
