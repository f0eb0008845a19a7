#include "recorddialog/dialoghost.h"

#include <QApplication>
#include <QEvent>
#include <exception>
#include <memory>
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

}  // namespace

void RunInDialog(TSAVEDATSETUP& dialog, const std::function<void(ProgressChannel&)>& work) {
    ProgressChannel channel;
    QEventLoop loop;
    uint64_t shown = 0;
    // The position first: a report sets its text before its position, so
    // the text read after it is of that report or a later one.
    auto show = [&] {
        const uint64_t version = channel.Version();
        if (version == shown) return;
        shown = version;
        const int position = channel.Position();
        dialog.PERCENTSAVE->setText(QString::fromStdString(channel.Text()));
        dialog.PBSAVEBASE->setValue(position);
    };
    // What the work reported before it hands something over is shown before
    // the hand-over runs, so a short work's last report is seen too.
    channel.ServeCallsOn(std::this_thread::get_id(), [&] {
        QMetaObject::invokeMethod(
            &loop,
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
    std::exception_ptr failure;
    {
        UserInputHold hold;
        std::jthread worker([&] {
            try {
                work(channel);
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
    }
    refresh.stop();
    show();
    channel.ServeCallsOn({}, nullptr);
    if (failure) std::rethrow_exception(failure);
}

void ShowPartDialog(uint8_t kind, QWidget* parent) {
    DialogMode = kind;
    OuterRecordDialog = SAVEDATSETUP;
    const uint8_t first = RecordInHand.DeviceCalibrationBlock[0];
    auto nested = std::make_unique<TSAVEDATSETUP>(kind, parent);
    RecordInHand.DeviceCalibrationBlock[0] = first;
    SAVEDATSETUP = nested.get();
    nested->ShowModal();
    TSAVEDATSETUP* outer = OuterRecordDialog;
    nested.reset();
    SAVEDATSETUP = outer;
    OuterRecordDialog = outer;
}

void DialogHost::Warn(const std::string& text) {
    ShowWarning(&dialog_, text);
}

void DialogHost::Fail(const std::string& text) {
    ShowError(&dialog_, text);
}

bool DialogHost::Ask(const std::string& question) {
    return Io().askYesNo(&dialog_, "Предупреждение", question);
}

std::optional<float> DialogHost::AskNumber(const std::string& caption,
                                           const std::string& proposal) {
    return ::AskNumber(&dialog_, caption, proposal);
}

void DialogHost::ShowStatus(const std::string& text) {
    dialog_.PERCENTSAVE->setText(QString::fromStdString(text));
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
