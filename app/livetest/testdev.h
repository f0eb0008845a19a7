#pragma once
// "Проверка и калибровка прибора": the live test of the gauges. Opening reads
// the instrument's calibration table (17) and number (19) and makes its
// calibration series; while the window is shown its poll thread polls the
// instrument once per tick of TIMEPRT and this window's thread writes the
// raw, averaged and calibrated values, extends the live plot and averages
// the codes between "Старт" and "Стоп"; the "+" buttons capture calibration
// points; "Сохранить данные/колибровки" and "Загрузить калибровки" save and
// load them (livetestsave.h). "Запуск прибора" ends the polling, clears the memory when asked to
// and opens the schedule dialog, then closes the window.
//
// A reply that did not come is no code: its field shows "XXXX", its channel
// gets no point on the plot and nothing is added to its mean.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "livetest/gaugecontrols.h"
#include "livetest/gaugepoll.h"
#include "livetest/gaugepollsession.h"
#include "livetest/liveaccumulation.h"
#include "livetest/livetestsave.h"
#include "livetest/livetestwindow.h"
#include "livetest/ui_testdev.h"

class LivePlot;

class TTESTDEV : public LiveTestWindow, public Ui::TTESTDEV {
    Q_OBJECT
  public:
    explicit TTESTDEV(QWidget* parent = nullptr);
    ~TTESTDEV() override;

    // The pressure tables the conversions take (those of the instrument's
    // table, or of the last ".klb" file loaded).
    size_t PressureTableCount() const { return pressureTables_; }
    // The pressure rows' start and step, as typed into "Колибровка давления".
    const std::string& StartPressureText() const { return pressureSteps_.start; }
    const std::string& PressureStepText() const { return pressureSteps_.step; }

    GaugePollSession* Session() const { return session_.get(); }
    // Ticks accumulated since "Старт".
    uint32_t AccumulatedTicks() const { return accumulation_.Ticks(); }
    void STARTSTOPClick();
    void ADDTClick();
    void ADDPClick();
    void ADDTPClick();
    void Panel1ContextPopup();
    void ProgrammingNumberDeviceClick();
    void SpeedButton1Click();
    LiveSaveAction SAVERTPClick();
    void LOADTARClick();

    // The calibration table built from the series over the one the
    // instrument holds (BuildDeviceTableKeeping) written into the
    // instrument, or erased there, while the poll thread waits between two
    // polls; the outcome stays in the status bar. A verified erase also
    // forgets the pressure tables and empties the calibrated values.
    DeviceTableOutcome WriteCalibrationTable();
    DeviceTableOutcome EraseCalibrationTable();

    // The final wait of the memory clear; settable for tests.
    static inline int ClearFinalMs = 300000;

  private:
    void ApplyQueued() override;
    void ReleaseLiveTest() override;
    void Apply(const GaugePollEvent& event);
    // Adds (mean code, reference value) to the series, refusing texts that
    // are not numbers; false when refused.
    bool Capture(const std::string& series, const QLabel* mean, const QLineEdit* value);

    GaugePollProfile profile_;
    std::unique_ptr<GaugePollSession> session_;
    LiveAccumulation accumulation_;
    LiveMean meanT_, meanP_, meanTP_;
    size_t pressureTables_ = 0;
    PressureSteps pressureSteps_;
    // The table the instrument holds: read at the opening, then as last
    // written or erased here.
    HeldDeviceTable instrumentTable_;
};

void ApplyGaugeControls(QWidget& window, const GaugeControls& controls);

// The device action's entry: makes the window, applies the model's controls,
// shows it modally and destroys it.
void RunGaugeLiveTest(const GaugeControls& controls);
