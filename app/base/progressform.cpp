#include "base/progressform.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLayout>
#include <QThread>
#include <algorithm>
#include <exception>
#include <thread>

#include "base/textfit.h"

TProgressForm* ProgressForm = nullptr;

namespace {
// How often the window picks up what a worker thread reported.
constexpr int kRefreshMs = 50;

bool OnGuiThread(const QObject* o) {
    return QThread::currentThread() == o->thread();
}
}  // namespace

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setupUi(this);
    KeepCaptionWhole(*this);
    TextNote->hide();
    channel_->ServeCallsOn(std::this_thread::get_id(), [this] {
        QMetaObject::invokeMethod(this, "ServeWindowThreadCall", Qt::QueuedConnection);
    });
    connect(ButtonBreak, &QPushButton::clicked, this, &TProgressForm::ButtonBreakClick);
    connect(&refreshTimer_, &QTimer::timeout, this, &TProgressForm::Refresh);
    refreshTimer_.start(kRefreshMs);
}

TProgressForm::~TProgressForm() {
    // No worker is left to call; the channel may outlive the window.
    channel_->ServeCallsOn({}, nullptr);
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
    const uint64_t v = channel_->Version();
    if (v == shownVersion_) return;
    shownVersion_ = v;
    ProgressBar->setValue(channel_->Position());
    const std::string text = channel_->Text();
    TextProgBar->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    const std::string note = channel_->Note();
    TextNote->setText(QString::fromUtf8(note.data(), qsizetype(note.size())));
    TextNote->setVisible(!note.empty());
    FitTexts();
}

void TProgressForm::FitTexts() {
    // A least size set on the window (its caption's width) stands in for its
    // layout's, which would otherwise follow the texts: grow to the layout's
    // need by hand, never shrink, so that a countdown does not make it jump.
    layout()->activate();
    const QSize need = minimumSize().expandedTo(layout()->totalMinimumSize());
    if (need != minimumSize()) setMinimumSize(need);
    if (width() < need.width() || height() < need.height()) resize(size().expandedTo(need));
}

void RunOnWorker(const std::function<void()>& work) {
    QEventLoop loop;
    std::exception_ptr failure;
    {
        std::jthread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
    }
    if (failure) std::rethrow_exception(failure);
}

bool RunWithProgressOn(TProgressForm& form, const std::function<void(WindowChannel&)>& work) {
    form.show();
    std::shared_ptr<WindowChannel> channel = form.Channel();
    struct Hide {
        TProgressForm& form;
        ~Hide() { form.hide(); }
    } hide{form};
    RunOnWorker([&] { work(*channel); });
    return channel->BreakRequested();
}

bool RunWithProgress(QWidget* parent, const std::string& caption,
                     const std::function<void(WindowChannel&)>& work, bool canBreak) {
    TProgressForm form(parent);
    form.setWindowTitle(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
    form.setWindowModality(Qt::ApplicationModal);
    form.ProgressBar->setRange(0, 100);
    form.ButtonBreak->setVisible(canBreak);
    form.ButtonBreak->setEnabled(canBreak);
    return RunWithProgressOn(form, work);
}
