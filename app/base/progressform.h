#pragma once
// "Чтение данных": the modeless progress window of long transfers, with a
// bar, a line of text, a note under it when the work gives one (what a long
// wait means) and "Прервать".
//
// Two ways to use it:
// - work split into steps on the window's thread (a print's pages): show it
//   and set ProgressBar/TextProgBar (or SetPosition/SetText) between the
//   steps, which run from the window's own event loop; stop when
//   BreakRequested() is true, delete the window;
// - with the exchange on a worker thread: RunWithProgress below, where the
//   worker reports through a WindowChannel and polls its break flag, and the
//   window's thread stays free to paint and take the click.

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/windowthread.h"
#include "base/ui_progressform.h"

class TProgressForm : public QDialog, public Ui::TProgressForm {
    Q_OBJECT
  public:
    explicit TProgressForm(QWidget* parent = nullptr);
    ~TProgressForm() override;

    // True once "Прервать" was pressed; the window itself never resets it.
    bool BreakRequested() const { return channel_->BreakRequested(); }
    std::shared_ptr<WindowChannel> Channel() const { return channel_; }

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
    // Every line of the text and the note shows whole: the window grows to
    // its longest line.
    void FitTexts();

    std::shared_ptr<WindowChannel> channel_ = std::make_shared<WindowChannel>();
    QTimer refreshTimer_;
    uint64_t shownVersion_ = 0;
};

// The form a caller made; cleared when that form is destroyed. Nothing in
// the program reads it; it names that window for whoever looks from outside,
// as the tests do.
extern TProgressForm* ProgressForm;

// Runs work on a worker thread while a progress window (caption as given,
// modal to the application so no second exchange can start meanwhile) shows
// what the worker reports; the window's thread keeps processing events, so
// every window keeps painting. work must not touch widgets or ask the user
// anything: it reports through the channel and leaves its results in what it
// captured, or hands them over through the channel's OnWindowThread.
// Without canBreak the window has no "Прервать". Returns once work has
// returned, with the window gone; true when "Прервать" was pressed. An
// exception thrown by work is thrown again here.
bool RunWithProgress(QWidget* parent, const std::string& caption,
                     const std::function<void(WindowChannel&)>& work, bool canBreak = true);

// The same on a form the caller made and set up (caption, buttons, modality),
// which work may change through the channel's OnWindowThread meanwhile; the
// form is shown here and hidden when work has returned.
bool RunWithProgressOn(TProgressForm& form, const std::function<void(WindowChannel&)>& work);

// The one wait for a worker on the window's thread: runs work on a worker
// thread and returns once it has returned, the window's thread handling
// events meanwhile (whoever calls shows the progress and holds the user's
// input off). An exception thrown by work is thrown again here.
void RunOnWorker(const std::function<void()>& work);
