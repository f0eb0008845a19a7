#pragma once
// The record dialog as the window that runs a memory read, a file load or a
// part save (RecordHost): its messages and questions, its status line and
// bar, the progress window of an exchange, long work off its thread, and the
// nested dialog of one recording of a split memory.

#include <QTimer>
#include <atomic>
#include <functional>

#include "base/windowthread.h"
#include "link/progresschannel.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordhost.h"

// Puts text in the dialog's status line; while a status is held there (see
// HoldStatus) the text waits, and the last one that waited shows when the
// hold ends.
void ShowDialogStatus(TSAVEDATSETUP& dialog, const QString& text);
// Keeps the status line as it is for ms: the caller goes on at once, and
// what is put there meanwhile shows afterwards. The window stays as it is,
// taking input as ever; no event is handled here.
void HoldStatus(TSAVEDATSETUP& dialog, int ms);

// Shows a worker's status and position in the dialog while it runs.
class StatusMirror {
  public:
    explicit StatusMirror(TSAVEDATSETUP& dialog) : dialog_(dialog) {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Show(); });
        timer_.start();
    }
    void Watch(ProgressChannel* channel) { channel_.store(channel); }
    void Show() {
        if (ProgressChannel* c = channel_.load()) {
            ShowDialogStatus(dialog_, QString::fromStdString(c->Text()));
            dialog_.PBSAVEBASE->setValue(c->Position());
        }
    }
    void Stop() {
        timer_.stop();
        channel_.store(nullptr);
    }

  private:
    TSAVEDATSETUP& dialog_;
    QTimer timer_;
    std::atomic<ProgressChannel*> channel_{nullptr};
};

// Runs work on a worker while the dialog's status line and bar show what it
// reports (text and position, as they change; what it leaves last stays),
// and serves the work's OnWindowThread calls; the user's own input is held
// off meanwhile, and every window keeps painting. Returns once work has
// returned; an exception it throws is thrown again here.
void RunInDialog(TSAVEDATSETUP& dialog, const std::function<void(WindowChannel&)>& work);

// The nested dialog of one part: the first RecordDumpLength bytes of the
// record in hand. Sets DialogMode to kind, points SAVEDATSETUP at the nested
// dialog while it is shown, puts back the first calibration byte its
// start-up clears (so a part file holds the table the instrument gave), and
// then points SAVEDATSETUP back at the dialog it named before. "Закрыть"
// saves nothing; the caller goes on with the next part either way.
void ShowPartDialog(uint8_t kind, QWidget* parent);

class DialogHost : public RecordHost {
  public:
    explicit DialogHost(TSAVEDATSETUP& dialog) : dialog_(dialog) {}

    void Warn(const std::string& text) override;
    void Fail(const std::string& text) override;
    bool Ask(const std::string& question) override;
    std::optional<float> AskNumber(const std::string& caption,
                                   const std::string& proposal) override;
    void ShowStatus(const std::string& text) override;
    void ShowPosition(int percent) override;
    void Linger(int ms) override { HoldStatus(dialog_, ms); }
    void Exchange(const std::string& caption,
                  const std::function<void(ProgressChannel&)>& work) override;
    void Run(const std::function<void(WindowChannel&)>& work) override {
        RunInDialog(dialog_, work);
    }
    void SavePart(uint8_t kind) override { ShowPartDialog(kind, &dialog_); }

  private:
    TSAVEDATSETUP& dialog_;
};
