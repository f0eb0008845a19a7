#pragma once
// "Проверка и калибровка расходомера": the live test of the spinner
// flowmeter. Opening reads the instrument's number; while the window is shown
// its poll thread asks for the number, voltage, spinner count and locator
// once per tick of TIMEPRT, and this window's thread shows them, plots the
// spinner and the locator and averages the spinner between "Старт" and
// "Стоп"; "+" appends (mean, typed value) to "Вертушка&KOLIBR" in the order
// of the presses. The save button writes the temperature and pressure
// calibrations a loaded ".klb" brought in (the spinner's has no place in the
// instrument's table) over the instrument's own, whose other records it
// gives back as they were.
//
// A reply that did not come is no reading: "XXXX", no point, no share in
// the mean.

#include <cstdint>
#include <memory>

#include "base/devicetable.h"
#include "livetest/flowpoll.h"
#include "livetest/liveaccumulation.h"
#include "livetest/livepollsession.h"
#include "livetest/livetestsave.h"
#include "livetest/livetestwindow.h"
#include "livetest/ui_testvur.h"

class LivePlot;

class TRTPVUR : public LiveTestWindow, public Ui::TRTPVUR {
    Q_OBJECT
  public:
    using Session = LivePollSession<FlowmeterReadings>;

    explicit TRTPVUR(QWidget* parent = nullptr);
    ~TRTPVUR() override;

    Session* PollSession() const { return session_.get(); }

    void STARTSTOPClick();
    void ADDPClick();
    LiveSaveAction SAVERTPClick();
    void LOADTARClick();
    void SpeedButton1Click();

    // The table of the temperature and pressure calibrations (pressure keys
    // in tenths of a degree) built over the one the instrument holds
    // (BuildDeviceTableKeeping) and written while the poll thread waits;
    // the erase also forgets every calibration series and empties PHVUR.
    DeviceTableOutcome WriteCalibrationTable();
    DeviceTableOutcome EraseCalibrationTable();

    // The final wait of the memory clear; settable for tests.
    static inline int ClearFinalMs = 300000;

  private:
    void ApplyQueued() override;
    void Apply(const LivePollEvent<FlowmeterReadings>& event);

    std::unique_ptr<Session> session_;
    LiveAccumulation accumulation_;
    LiveMean mean_;  // of the spinner counts that came
    // The table the instrument holds: read at the opening, then as last
    // written or erased here.
    HeldDeviceTable instrumentTable_;
};

// The device action's entry: makes the window, shows it modally and destroys it.
void RunFlowmeterLiveTest();
