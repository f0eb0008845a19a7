#pragma once
// "Проверка и калибровка ТЕВО-42А": the live test of the multi-sensor tool.
// Opening reads the instrument's calibration table (17) and number (19) and
// makes its series, gamma, dielectric and resistivity included; while the
// window is shown its poll thread polls the tool's nine channels once per
// tick of TIMEPRT (multisensorpoll.h) and this window's thread shows the raw
// and converted values, plots the raw codes and averages seven of them
// between "Старт" and "Стоп"; the "+" buttons capture calibration points, the
// dielectric's at the ratio of the measured to the reference mean.
//
// A short reply is a missing reading: "Ошибка" in its fields, no point, no
// share in the means. A series the instrument's table cannot hold faithfully
// (a dielectric calibration at ratios, gamma counts above 65535) is refused
// with its name, and nothing is sent.

#include <cstdint>
#include <memory>
#include <string>

#include "base/devicetable.h"
#include "livetest/liveaccumulation.h"
#include "livetest/livepollsession.h"
#include "livetest/livetestsave.h"
#include "livetest/livetestwindow.h"
#include "livetest/multisensorpoll.h"
#include "livetest/ui_testtev42a.h"

class LivePlot;

class TRTPTEV42A : public LiveTestWindow, public Ui::TRTPTEV42A {
    Q_OBJECT
  public:
    using Session = LivePollSession<MultiSensorReadings>;

    explicit TRTPTEV42A(QWidget* parent = nullptr);
    ~TRTPTEV42A() override;

    // The pressure tables the conversions take (those of the instrument's
    // table, or of the last ".klb" file loaded).
    size_t PressureTableCount() const { return pressureTables_; }
    // The pressure rows' start and step, as typed into "Колибровка давления".
    const std::string& StartPressureText() const { return pressureSteps_.start; }
    const std::string& PressureStepText() const { return pressureSteps_.step; }

    Session* PollSession() const { return session_.get(); }

    void STARTSTOPClick();
    void ADDTClick();
    void ADDPClick();
    void ADDTPClick();
    void ADDGKClick();
    void ADDREZClick();
    void ADDMESClick();
    void Panel1ContextPopup();
    LiveSaveAction SAVERTPClick();
    void LOADTARClick();
    void SpeedButton1Click();

    // The table (7, 3, 1, the pressures, 5, 4, 6) built over the one the
    // instrument holds (BuildDeviceTableKeeping) and written byte by byte,
    // or erased, while the poll thread waits; a refused series is named to
    // the user and nothing is sent.
    DeviceTableOutcome WriteCalibrationTable();
    DeviceTableOutcome EraseCalibrationTable();

    static inline int ClearFinalMs = 300000;

  private:
    void ApplyQueued() override;
    void ReleaseLiveTest() override;
    void Apply(const LivePollEvent<MultiSensorReadings>& event);
    bool Capture(const std::string& series, std::optional<double> code, const QLineEdit* value);

    std::unique_ptr<Session> session_;
    LiveAccumulation accumulation_;
    LiveMean meanGK_, meanREZ_, meanDOP_, meanMES_, meanT_, meanTP_, meanP_;
    size_t pressureTables_ = 0;
    PressureSteps pressureSteps_;
    // The table the instrument holds: read at the opening, then as last
    // written or erased here.
    HeldDeviceTable instrumentTable_;
};

// The order of the table this window writes: 7, 3, 1, the pressures, 5, 4, 6.
const DeviceTableOrder& MultiSensorTableOrder();

// The device action's entry: makes the window, shows it modally and destroys it.
void RunMultiSensorLiveTest();
