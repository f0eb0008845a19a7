/*
 * Runs the life of a live test: starting the poll session and timers when the window is shown, and
 * ending them once, whichever way it closes. Two timers split the work: TIMEPRT asks the session
 * for a poll and repaints, while a faster one applies what the poll thread has queued. The
 * unsaved_ counts grow with each captured point, shrink as points are saved, replaced or erased,
 * and decide whether closing asks first. Outcomes and poll statuses share one status bar, where an
 * outcome holds its place until the user acts or the poll status changes. SetUpLiveTest has to
 * come before the window is shown.
 */
#include "livetest/livetestwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <iterator>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/surveyflags.h"
#include "livetest/klbtabletext.h"
#include "livetest/liveplot.h"
#include "livetest/livetexts.h"
#include "livetest/startinstrument.h"

namespace {

// How often the window's thread takes what the poll thread queued.
constexpr int kHandOverMs = 20;

}  // namespace

LiveTestOpening ReadLiveTestOpening(const char* caption) {
    LiveTestOpening o;
    // Off the window's thread.
    RunWithProgress(
        nullptr, caption,
        [&](ProgressChannel&) {
            // The lock is held from opening to closing, so no other holder of it can use the port
            // between the two reads. Each result is stored apart, so a number can arrive without a
            // table.
            PortLock lock = LockPort();
            if (OpenLiveTestCommandPort()) {
                o.table = ReadDeviceCalibrationTable();
                o.number = ReadDeviceNumber();
            }
            PortClose();
        },
        false);
    // A number that did not come leaves the earlier DeviceNumber standing.
    if (o.number) DeviceNumber = *o.number;
    return o;
}

LiveTestWindow::LiveTestWindow(QWidget* parent) : QDialog(parent) {}

// The derived window has ended the test in its own destructor.
LiveTestWindow::~LiveTestWindow() = default;

void LiveTestWindow::SetUpLiveTest(int tickMs, std::unique_ptr<LivePlot> plot,
                                   LivePollControl* session, QStatusBar* status,
                                   QPlainTextEdit* klbMemo) {
    // The plot is owned from here on, while the session, status bar and memo are plain pointers
    // that must outlive their use here. The timers are made but not started.
    plot_ = std::move(plot);
    session_ = session;
    status_ = status;
    klbMemo_ = klbMemo;
    if (klbMemo_) klbMemo_->setFont(TableTextFont());
    // The thread's readings are fetched by a timer of this thread; nothing
    // of the thread's reaches the window any other way.
    handOver_ = new QTimer(this);
    handOver_->setInterval(kHandOverMs);
    connect(handOver_, &QTimer::timeout, this, [this] { ApplyPollEvents(); });
    TIMEPRT = new QTimer(this);
    TIMEPRT->setInterval(tickMs);
    connect(TIMEPRT, &QTimer::timeout, this, [this] { TIMEPRTTimer(); });
}

void LiveTestWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window again after it was hidden finds active_ set and does not start the
    // session twice; after the test has ended tornDown_ prevents a restart.
    if (!active_ && !tornDown_) FormActivate();
}

void LiveTestWindow::closeEvent(QCloseEvent* event) {
    if (!AgreeToClose()) {
        event->ignore();
        return;
    }
    // Ended before the base call, which goes through reject() to done(): there tornDown_ makes
    // AgreeToClose agree and FormDeactivate return at once, so the user is not asked twice.
    FormDeactivate();
    QDialog::closeEvent(event);
}

// Esc and "Запуск прибора" end it without a close event.
void LiveTestWindow::done(int result) {
    // Returning without the base call keeps the dialog open when the user answers "Нет".
    if (!AgreeToClose()) return;
    FormDeactivate();
    QDialog::done(result);
}

size_t LiveTestWindow::UnsavedPoints() const {
    size_t n = 0;
    for (const auto& [name, points] : unsaved_) n += points;
    return n;
}

void LiveTestWindow::CalibrationsSaved() {
    unsaved_.clear();
}

void LiveTestWindow::CalibrationsReplaced(const std::vector<std::string>& sensors) {
    // The counts are kept by series name, so the suffix is added to the sensor; a sensor without
    // captured points is simply not found.
    for (const std::string& sensor : sensors) unsaved_.erase(sensor + std::string(kKolibrSuffix));
}

void LiveTestWindow::CalibrationsErased() {
    unsaved_.clear();
}

bool LiveTestWindow::AgreeToClose() {
    // A test already ended has nothing left to lose.
    if (tornDown_ || UnsavedPoints() == 0) return true;
    const std::string question =
        "Точки калибровки не сохранены ни в файл, ни в прибор (несохранённых точек: " +
        std::to_string(UnsavedPoints()) + "). Закрыть окно без сохранения ?";
    if (!Io().askYesNo(this, "Предупреждение", question, YesNoDefault::No)) return false;
    // Agreeing to the loss settles it, so a further call before the test ends does not repeat the
    // question.
    unsaved_.clear();
    return true;
}

void LiveTestWindow::ShowTableWrite(const DeviceTableOutcome& out, const DeviceTableOrder& order) {
    if (out.refused) {
        ShowOutcome(kTableErrorText);
        ShowWarning(this, out.status);
        return;
    }
    ShowOutcome(out.status);
    // A write that was not verified may not have reached the instrument, so its points stay
    // counted as unsaved.
    if (!out.verified) return;
    // Drops the series this order writes and keeps the rest. erase() hands back the next entry, as
    // the iterator to the erased one is no longer valid.
    for (auto it = unsaved_.begin(); it != unsaved_.end();)
        it = TableOrderWrites(order, it->first) ? unsaved_.erase(it) : std::next(it);
}

void LiveTestWindow::FormActivate() {
    active_ = true;
    TIMEPRT->start();
    handOver_->start();
    session_->Start();
}

void LiveTestWindow::FormDeactivate() {
    if (tornDown_) return;
    // Set before anything is stopped, so that a tick, a hand-over or a second call arriving during
    // the teardown returns at once.
    tornDown_ = true;
    active_ = false;
    TIMEPRT->stop();
    handOver_->stop();
    ReleaseOutcome();
    // The thread is gone before anything it reaches is.
    session_->Stop();
    // The derived window's two steps have fixed places: PollEnded still finds the port open, and
    // ReleaseLiveTest still finds the plot but no calibration series.
    PollEnded();
    PortClose();
    DeleteCalibrationSeries();
    unsaved_.clear();
    ReleaseLiveTest();
    plot_.reset();
}

void LiveTestWindow::TIMEPRTTimer() {
    if (tornDown_) return;
    // Asks for a poll and does not wait for the answer; the repaint shows the readings applied so
    // far.
    session_->Tick();
    FormPaint();
}

void LiveTestWindow::FormPaint() {
    // The plot is absent before SetUpLiveTest and after the teardown.
    if (!plot_) return;
    if (klbMemo_) klbMemo_->setPlainText(QString::fromStdString(FormatKlbTable()));
    plot_->Paint();
}

void LiveTestWindow::ApplyPollEvents() {
    if (tornDown_) return;
    ApplyQueued();
}

void LiveTestWindow::ShowOutcome(const std::string& text) {
    status_->showMessage(QString::fromStdString(text));
    // After the teardown the text is shown but not held, since nothing would remove the
    // application's event filter again.
    if (tornDown_) return;
    if (!outcomeHeld_) qApp->installEventFilter(this);
    outcomeHeld_ = true;
}

void LiveTestWindow::ShowPollStatus(const std::string& text) {
    const bool changed = text != pollStatus_;
    // Remembered even while an outcome hides it, so that eventFilter can bring back the current
    // status. A status repeated each tick leaves the outcome in place; a different one replaces
    // it.
    pollStatus_ = text;
    if (outcomeHeld_) {
        if (!changed) return;
        ReleaseOutcome();
    }
    status_->showMessage(QString::fromStdString(text));
}

void LiveTestWindow::ReleaseOutcome() {
    if (!outcomeHeld_) return;
    outcomeHeld_ = false;
    qApp->removeEventFilter(this);
}

bool LiveTestWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press of a mouse button or a key in this window (its own dialogs
    // are windows of their own) is the user's next action.
    const QEvent::Type type = event->type();
    // The filter sits on the application and sees the events of all its widgets, hence the check
    // that the widget belongs here.
    if (outcomeHeld_ && (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            ReleaseOutcome();
            if (!pollStatus_.empty()) status_->showMessage(QString::fromStdString(pollStatus_));
        }
    }
    // The press is not swallowed: it still reaches the button or field it was meant for.
    return QDialog::eventFilter(watched, event);
}

bool LiveTestWindow::CapturePoint(const std::string& name, std::optional<double> code,
                                  const QString& value, uint32_t capacity, bool sorted) {
    const std::optional<double> v = Typed(value);
    if (!code || !v) {
        ShowWarning(this, "Точка калибровки не добавлена: среднее и величина должны быть числами");
        return false;
    }
    DATAFLOAT* series = FindNamedAs<DATAFLOAT>(name);
    // An existing series keeps the room it was made with; capacity counts at its first point.
    if (!series) series = new_DATAFLOAT(name, capacity, nullptr);
    const float f = float(*v);
    // The mean code becomes the record's index and the typed value its data, so sorting puts the
    // points in order of code.
    series->SetData(&f, float(*code));
    if (sorted) series->Sorting(nullptr);
    // Counted under the full series name; a first point creates the entry at 0 and makes it 1.
    ++unsaved_[name];
    return true;
}
