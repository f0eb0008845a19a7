#pragma once
// The live test of the gamma tools (ПЕЛ-32, ПЕЛ-32М, ГК); the caption is the
// model's name. Opening reads the instrument's table (17) and number (19) and
// makes a "ГК&KOLIBR" series of each gamma record of the table; while the
// window is shown its poll thread reads the gamma count once per tick of
// TIMEPRT (gammapoll.h) and this window's thread shows it raw, averaged and
// calibrated and plots it; "+" captures a calibration point.
//
// On ПЕЛ-32М with "/pel32m-feu" two more buttons drive the photomultiplier
// board: FEUONOFF switches the photomultiplier on and off, FEU opens the
// counting characteristic window. Both talk only while the poll thread is
// held between two polls, so their bytes never come between a poll's. The
// counting window leaves the photomultiplier off; closing this window
// switches it off too.
//
// A count that did not come whole is no count: "Ошибка", no point, no share
// in the mean.

#include <cstdint>
#include <memory>
#include <string>

#include "base/devicetable.h"
#include "livetest/gammapoll.h"
#include "livetest/liveaccumulation.h"
#include "livetest/livepollsession.h"
#include "livetest/livetestsave.h"
#include "livetest/livetestwindow.h"
#include "ui_pel32.h"

class TPEL32 : public LiveTestWindow, public Ui::TPEL32 {
    Q_OBJECT
  public:
    using Session = LivePollSession<GammaReadings>;

    explicit TPEL32(QWidget* parent = nullptr);
    ~TPEL32() override;

    Session* PollSession() const { return session_.get(); }
    // The next press of FEUONOFF switches the photomultiplier on.
    bool PhotomultiplierOnNext() const { return photomultiplierOnNext_; }

    void STARTSTOPClick();
    void ADDGKClick();
    LiveSaveAction SAVERTPClick();
    void LOADTARClick();
    void SpeedButton1Click();
    void FEUONOFFClick();
    void FEUClick();

    // The table (3, 1, the pressures, 5, 4; no raw-key marker) written, or
    // erased, while the poll thread waits.
    DeviceTableOutcome WriteCalibrationTable();
    DeviceTableOutcome EraseCalibrationTable();

    // The final wait of the memory clear; the pauses around the counting
    // window (the board settles after it switched the photomultiplier off).
    // Settable for tests.
    static inline int ClearFinalMs = 300000;
    static inline int FeuReturnWaitMs = 1000;

  private:
    void ApplyQueued() override;
    void PollEnded() override;
    void Apply(const LivePollEvent<GammaReadings>& event);
    // Runs an exchange of this window's off its thread while the poll thread
    // is held between two polls.
    void BetweenPolls(const std::function<void()>& exchange);
    // Waits on the window's thread, events running.
    void Wait(int ms);

    std::unique_ptr<Session> session_;
    LiveAccumulation accumulation_;
    LiveMean mean_;  // of the counts that came
    bool photomultiplierOnNext_ = true;
    bool starting_ = false;  // "Запуск прибора" ends the test
};

extern TPEL32* PEL32;

// The order of the table this window writes: 3, 1, the pressures, 5, 4.
const DeviceTableOrder& GammaTableOrder();

// The device action's entry: makes the window, shows the photomultiplier
// buttons or hides them, shows it modally and destroys it.
void RunGammaLiveTest(bool photomultiplierButtons);
