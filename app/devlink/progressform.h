#pragma once
// "Чтение данных": the modeless progress window of long transfers, with a
// bar, a line of text and "Прервать".
//
// Two ways to use it:
// - on the window's thread: show it, set ProgressBar/TextProgBar (or
//   SetPosition/SetText) in the loop, let events run, stop when
//   BreakRequested() is true, delete the window;
// - with the exchange on a worker thread: RunWithProgress below, where the
//   worker reports through a ProgressChannel and polls its break flag, and the
//   window's thread stays free to paint and take the click.

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "ui_progressform.h"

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

    // Runs f on the thread of the progress window and waits for it to
    // return, for work that hands a worker's results over piece by piece
    // (makes a window, appends to its series). Everything the worker wrote
    // before the call is seen by f, and what f wrote by the worker after it.
    // An exception f throws is thrown again here. On the window's thread,
    // and for a channel without a window, f runs at once.
    void OnWindowThread(const std::function<void()>& f);

  private:
    friend class TProgressForm;
    // Runs the call waiting in OnWindowThread; on the window's thread.
    void ServeCall();

    QObject* form_ = nullptr;  // set by the form, before any worker starts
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

class TProgressForm : public QDialog, public Ui::TProgressForm {
    Q_OBJECT
  public:
    explicit TProgressForm(QWidget* parent = nullptr);
    ~TProgressForm() override;

    // True once "Прервать" was pressed; the window itself never resets it.
    bool BreakRequested() const { return channel_->BreakRequested(); }
    std::shared_ptr<ProgressChannel> Channel() const { return channel_; }

    // From any thread; on the window's thread the window shows the value at
    // once, from another thread within one refresh period.
    void SetPosition(int percent);
    void SetText(const std::string& text);

  public slots:
    void ButtonBreakClick();

  private slots:
    // Invoked by name from a worker, so that nothing the worker allocates
    // is handed to this thread outside the channel's own lock.
    void ServeWindowThreadCall() { channel_->ServeCall(); }

  protected:
    // Neither Esc nor the window manager closes it: only its caller does.
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

  private:
    void Refresh();

    std::shared_ptr<ProgressChannel> channel_ = std::make_shared<ProgressChannel>();
    QTimer refreshTimer_;
    uint64_t shownVersion_ = 0;
};

// The form a caller made, for code that reaches it by name; cleared when that
// form is destroyed.
extern TProgressForm* ProgressForm;

// Runs work on a worker thread while a progress window (caption as given,
// modal to the application so no second exchange can start meanwhile) shows
// what the worker reports; the window's thread keeps processing events, so
// every window keeps painting. work must not touch widgets or ask the user
// anything: it reports through the channel and leaves its results in what it
// captured, or hands them over through ProgressChannel::OnWindowThread.
// Without canBreak the window has no "Прервать". Returns once work
// has returned, with the window gone; true when "Прервать" was pressed. An
// exception thrown by work is thrown again here.
bool RunWithProgress(QWidget* parent, const std::string& caption,
                     const std::function<void(ProgressChannel&)>& work, bool canBreak = true);
