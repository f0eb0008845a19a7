#pragma once
// What the memory reads of the record dialog share around their exchange:
// the dialog's status line following the worker, the pause that shows a
// final status, and the recordings of a memory saved part by part.

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <functional>

#include "base/instruments.h"
#include "link/progresschannel.h"
#include "records/savedatsetup.h"

// Shows the read's status and position in the dialog while the worker runs.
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
            dialog_.PERCENTSAVE->setText(QString::fromStdString(c->Text()));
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

// Lets the window live for ms while a status is shown.
inline void PauseShowing(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The recordings of RecordDump (RecordDumpLength bytes) one after another,
// cut at the row's separators, each through its nested dialog; beforePart,
// when given, runs with the part in hand before its dialog.
void SplitIntoParts(const Instrument& row, TSAVEDATSETUP& dialog,
                    const std::function<void()>& beforePart = {});

// Frees RecordDump; RecordDumpLength 0.
void FreeRecordDump();
