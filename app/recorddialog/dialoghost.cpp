#include "recorddialog/dialoghost.h"

#include <QApplication>
#include <QEvent>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "base/numberdialog.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "records/recordglobals.h"

namespace {

// Swallows what the user types and clicks, and the window manager's close,
// while it lives; what the program sends itself passes.
class UserInputHold : public QObject {
  public:
    UserInputHold() { qApp->installEventFilter(this); }
    ~UserInputHold() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (!e->spontaneous()) return false;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }
};

// The status line's hold: a child of the dialog while it lasts, so that
// every host of the dialog sees it and it goes with the dialog.
class StatusHold : public QObject {
  public:
    StatusHold(TSAVEDATSETUP& dialog, int ms) : QObject(&dialog), dialog_(dialog) {
        setObjectName(kName);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { End(); });
        timer_.start(ms);
    }
    static StatusHold* Of(TSAVEDATSETUP& dialog) {
        return static_cast<StatusHold*>(
            dialog.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    void Extend(int ms) {
        if (timer_.remainingTime() < ms) timer_.start(ms);
    }
    void Wait(const QString& text) { waiting_ = text; }

  private:
    static constexpr const char* kName = "StatusHold";
    void End() {
        if (waiting_) dialog_.PERCENTSAVE->setText(*waiting_);
        deleteLater();
        setObjectName({});
    }
    TSAVEDATSETUP& dialog_;
    QTimer timer_;
    std::optional<QString> waiting_;
};

}  // namespace

void ShowDialogStatus(TSAVEDATSETUP& dialog, const QString& text) {
    if (StatusHold* hold = StatusHold::Of(dialog))
        hold->Wait(text);
    else
        dialog.PERCENTSAVE->setText(text);
}

void HoldStatus(TSAVEDATSETUP& dialog, int ms) {
    if (ms <= 0) return;
    if (StatusHold* hold = StatusHold::Of(dialog))
        hold->Extend(ms);
    else
        new StatusHold(dialog, ms);
}

void RunInDialog(TSAVEDATSETUP& dialog, const std::function<void(WindowChannel&)>& work) {
    WindowChannel channel;
    uint64_t shown = 0;
    // The position first: a report sets its text before its position, so
    // the text read after it is of that report or a later one.
    auto show = [&] {
        const uint64_t version = channel.Version();
        if (version == shown) return;
        shown = version;
        const int position = channel.Position();
        ShowDialogStatus(dialog, QString::fromStdString(channel.Text()));
        dialog.PBSAVEBASE->setValue(position);
    };
    // What the work reported before it hands something over is shown before
    // the hand-over runs, so a short work's last report is seen too. The
    // worker waits for each hand-over, so none is left queued afterwards.
    channel.ServeCallsOn(std::this_thread::get_id(), [&] {
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
                show();
                channel.ServeCall();
            },
            Qt::QueuedConnection);
    });
    QTimer refresh;
    refresh.setInterval(100);
    QObject::connect(&refresh, &QTimer::timeout, show);
    refresh.start();
    struct Finish {
        std::function<void()> f;
        ~Finish() { f(); }
    } finish{[&] {
        refresh.stop();
        show();
        channel.ServeCallsOn({}, nullptr);
    }};
    UserInputHold hold;
    RunOnWorker([&] { work(channel); });
}

void ShowPartDialog(uint8_t kind, QWidget* parent) {
    DialogMode = kind;
    TSAVEDATSETUP* const outer = SAVEDATSETUP;
    const uint8_t first = RecordInHand.DeviceCalibrationBlock[0];
    auto nested = std::make_unique<TSAVEDATSETUP>(kind, parent);
    RecordInHand.DeviceCalibrationBlock[0] = first;
    SAVEDATSETUP = nested.get();
    nested->ShowModal();
    nested.reset();
    SAVEDATSETUP = outer;
}

void DialogHost::Warn(const std::string& text) {
    ShowWarning(&dialog_, text);
}

void DialogHost::Fail(const std::string& text) {
    ShowError(&dialog_, text);
}

bool DialogHost::Ask(const std::string& question) {
    return Io().askYesNo(&dialog_, "Предупреждение", question, YesNoDefault::Yes);
}

std::optional<float> DialogHost::AskNumber(const std::string& caption,
                                           const std::string& proposal) {
    return ::AskNumber(&dialog_, caption, proposal);
}

void DialogHost::ShowStatus(const std::string& text) {
    ShowDialogStatus(dialog_, QString::fromStdString(text));
}

void DialogHost::ShowPosition(int percent) {
    dialog_.PBSAVEBASE->setValue(percent);
}

void DialogHost::Exchange(const std::string& caption,
                          const std::function<void(ProgressChannel&)>& work) {
    StatusMirror mirror(dialog_);
    RunWithProgress(&dialog_, caption, [&](ProgressChannel& channel) {
        mirror.Watch(&channel);
        work(channel);
    });
    mirror.Stop();
}
