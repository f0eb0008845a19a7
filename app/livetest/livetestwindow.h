#pragma once
// The life every live-test window leads. Opening reads the instrument's
// table and number (ReadLiveTestOpening); showing the window starts its poll
// thread and its timer TIMEPRT, whose every tick asks the thread for one poll
// and repaints; a timer of the window's thread takes what the thread queued
// and shows it. Closing the window, done() and the destructor end the test
// once: the timers stop, the thread is joined, the port is closed, the
// calibration series and the plot are deleted. A window hides and shows
// itself around its own dialogs without ending the test.
//
// The points the "+" buttons capture live only in the window until they are
// saved to a ".klb" file or written into the instrument: closing the window
// (its close box, Esc, "Запуск прибора") asks first while any is neither,
// with "Нет" on Enter.

#include <QDialog>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "livetest/livepollsession.h"

class LivePlot;
class QPlainTextEdit;

// What a live-test window reads when it opens: the in-device table (17) and
// the number (19, also kept in DeviceNumber), the port closed afterwards;
// each nothing when it did not come. The progress window carries caption.
struct LiveTestOpening {
    std::optional<std::array<uint8_t, 256>> table;
    std::optional<uint8_t> number;
};
LiveTestOpening ReadLiveTestOpening(const char* caption);

class LiveTestWindow : public QDialog {
  public:
    QTimer* TIMEPRT = nullptr;  // the tick, started when the window is shown

    LivePlot* Plot() const { return plot_.get(); }
    // Ticks the poll thread served whose outcome has been shown.
    uint32_t TicksApplied() const { return applied_; }

    void FormActivate();
    void FormDeactivate();
    void TIMEPRTTimer();
    // The calibration memo (when the window has one) and the plot.
    void FormPaint();
    // Takes what the poll thread queued and shows it.
    void ApplyPollEvents();

    // The outcome of what the user asked for (a table written or erased),
    // kept in the status bar until the user acts again in this window: the
    // poll's status of each tick does not replace it, a change of the link's
    // state does.
    void ShowOutcome(const std::string& text);

    // The table buttons' outcome. A table refused before it was sent says
    // "Ошибка" in the status bar and why in a message box, where a long
    // reason is read whole; a verified write saves the captured points of
    // the series the order writes.
    void ShowTableWrite(const DeviceTableOutcome& out, const DeviceTableOrder& order);

    // Captured points neither saved to a file nor written into the
    // instrument.
    size_t UnsavedPoints() const;
    // The same per calibration series name.
    const std::map<std::string, size_t>& UnsavedBySeries() const { return unsaved_; }
    // Every series was saved to a file.
    void CalibrationsSaved();
    // The series of those sensors were replaced by a file's, or every
    // series was erased: their captured points are gone.
    void CalibrationsReplaced(const std::vector<std::string>& sensors);
    void CalibrationsErased();
    // True when the window may end its test: no unsaved point, or the user
    // answered "Да" to losing them.
    bool AgreeToClose();

  protected:
    explicit LiveTestWindow(QWidget* parent);
    ~LiveTestWindow() override;
    // The derived window's parts, once its controls exist: the timer's
    // period, its plot, its poll session (kept by the derived window), the
    // status bar the thread's texts go to and the calibration memo.
    void SetUpLiveTest(int tickMs, std::unique_ptr<LivePlot> plot, LivePollControl* session,
                       QStatusBar* status, QPlainTextEdit* klbMemo);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

    // Shows what the poll thread queued; ShownEvent does the common part.
    virtual void ApplyQueued() = 0;
    // After the thread has ended and before the port is closed.
    virtual void PollEnded() {}
    // After the calibration series are deleted, before the plot goes.
    virtual void ReleaseLiveTest() {}

    // The status of an event shown and its tick counted; its readings, if any.
    template <class Readings>
    const Readings* ShownEvent(const LivePollEvent<Readings>& e) {
        if (!e.status.empty()) ShowPollStatus(e.status);
        if (e.tick) ++applied_;
        return e.readings ? &*e.readings : nullptr;
    }
    // "+": the typed reference (value) at the mean (code) joins the
    // calibration series name, made with room of capacity bytes when it is
    // missing; the series is sorted by code unless the window keeps the order
    // of the presses. False, with a warning, when either is not a number.
    static constexpr uint32_t kCaptureSeriesBytes = 1600;
    bool CapturePoint(const std::string& name, std::optional<double> code, const QString& value,
                      uint32_t capacity = kCaptureSeriesBytes, bool sorted = true);

    bool TornDown() const { return tornDown_; }
    void ResetTicks() { applied_ = 0; }

    std::unique_ptr<LivePlot> plot_;

  private:
    void ShowPollStatus(const std::string& text);
    void ReleaseOutcome();

    LivePollControl* session_ = nullptr;
    QStatusBar* status_ = nullptr;
    QPlainTextEdit* klbMemo_ = nullptr;
    QTimer* handOver_ = nullptr;
    uint32_t applied_ = 0;
    bool active_ = false;
    bool tornDown_ = false;
    std::string pollStatus_;  // the poll's last status
    bool outcomeHeld_ = false;
    std::map<std::string, size_t> unsaved_;  // captured points per series name
};
