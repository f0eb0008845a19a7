#pragma once
// The live test of the gamma tools (ПЕЛ-32, ПЕЛ-32М, ГК); the caption is the
// model's name. Opening reads the instrument's table (17) and number (19) and
// makes a calibration series of each record of the table (the one written
// here holds temperatures, pressures and dielectric before "ГК"). While the
// window is shown its poll thread reads the gamma count once per tick of
// TIMEPRT (gammapoll.h) and this window's thread shows it raw, averaged and
// calibrated and plots it; "+" captures a calibration point.
//
// A table written from here gives back byte for byte, in its place, every
// record whose series the window left as it was or does not hold, whatever
// its form (pressure tables keyed by raw codes behind their marker
// included), and builds only the series changed since
// (BuildDeviceTableKeeping).
//
// On ПЕЛ-32М with "/pel32m-feu" two more buttons drive the photomultiplier
// board: FEUONOFF switches the photomultiplier on and off, FEU opens the
// counting characteristic window. Both talk only while the poll thread is
// held between two polls, so their bytes never come between a poll's. The
// counting window leaves the photomultiplier off; closing this window
// switches it off too.
//
// While the counting window is open this window is a state, not a waiting
// call: it is hidden (its modal run goes on), its tick stopped, its poll
// thread held and its buttons disabled. The counting window's end, however
// it was closed, shows this window again; once the board has settled the
// poll thread, the tick and the buttons go on where they stopped.
//
// A count that did not come whole is no count: "Ошибка", no point, no share
// in the mean.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "livetest/cntrfeu.h"
#include "livetest/gammapoll.h"
#include "livetest/liveaccumulation.h"
#include "livetest/livepollsession.h"
#include "livetest/livetestsave.h"
#include "livetest/livetestwindow.h"
#include "livetest/ui_pel32.h"

class QAbstractButton;

class TPEL32 : public LiveTestWindow, public Ui::TPEL32 {
    Q_OBJECT
  public:
    using Session = LivePollSession<GammaReadings>;

    explicit TPEL32(QWidget* parent = nullptr);
    ~TPEL32() override;

    Session* PollSession() const { return session_.get(); }
    // The next press of FEUONOFF switches the photomultiplier on.
    bool PhotomultiplierOnNext() const { return photomultiplierOnNext_; }
    // From FEU until this window is back after the counting window.
    bool CountingOpen() const { return counting_; }
    // The counting window while it is open.
    TCNTRFEU* CountingWindow() const { return countingWindow_; }
    // The poll thread is held for the counting window.
    bool PollSuspended() const { return countingPause_.has_value(); }

    void STARTSTOPClick();
    void ADDGKClick();
    LiveSaveAction SAVERTPClick();
    void LOADTARClick();
    void SpeedButton1Click();
    void FEUONOFFClick();
    void FEUClick();

    // The table (3, 1, the pressures, 5, 4; no raw-key marker of its own)
    // written over the one the instrument holds, or erased, while the poll
    // thread waits.
    DeviceTableOutcome WriteCalibrationTable();
    DeviceTableOutcome EraseCalibrationTable();

    // The final wait of the memory clear; the pause after the counting
    // window before this one polls again (the board settles after it
    // switched the photomultiplier off). Settable for tests.
    static inline int ClearFinalMs = 300000;
    static inline int FeuReturnWaitMs = 1000;

  private:
    void ApplyQueued() override;
    void PollEnded() override;
    void Apply(const LivePollEvent<GammaReadings>& event);
    // Runs an exchange of this window's off its thread while the poll thread
    // is held between two polls.
    void BetweenPolls(const std::function<void()>& exchange);
    // The counting window has ended (finished or destroyed): shown again.
    void CountingEnded();
    // The board has settled: the poll, the tick and the buttons go on.
    void ReturnFromCounting();
    // Ends the counting state at once, the counting window first.
    void DropCounting();

    // The table the instrument holds, as read at the opening or as last
    // written or erased here.
    HeldDeviceTable instrumentTable_;
    std::unique_ptr<Session> session_;
    LiveAccumulation accumulation_;
    LiveMean mean_;  // of the counts that came
    bool photomultiplierOnNext_ = true;
    bool starting_ = false;  // "Запуск прибора" ends the test

    // The counting state: the window, the poll thread's hold, the buttons
    // disabled for it, and the pause before the return.
    bool counting_ = false;
    bool returning_ = false;  // shown again, waiting for the board to settle
    QPointer<TCNTRFEU> countingWindow_;
    std::optional<Session::Pauser> countingPause_;
    std::vector<QPointer<QAbstractButton>> disabledForCounting_;
    QTimer* countingReturn_ = nullptr;
};

// The order of the table this window writes: 3, 1, the pressures, 5, 4.
const DeviceTableOrder& GammaTableOrder();

// The device action's entry: makes the window, shows the photomultiplier
// buttons or hides them, shows it modally and destroys it.
void RunGammaLiveTest(bool photomultiplierButtons);
