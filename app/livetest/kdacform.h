#pragma once
// "Расчёт Кцап": calibrates the photomultiplier board's DAC coefficient
// (volts per DAC unit) against a voltmeter. "Чтение" shows the board's DAC
// code, "Запись" sets a typed code, and "Сохранить Кцап" stores the
// coefficient measured volts / code with the code, tells the outcome and
// closes. The dialog reads the board when it opens and switches the
// photomultiplier off when it closes.
//
// The coefficient it reads and computes is the counting characteristic
// window's, handed in by reference; that window runs no sweep while the
// dialog is open.

#include <QDialog>

#include "livetest/ui_kdacform.h"

class TKDACFORM : public QDialog, public Ui::TKDACFORM {
    Q_OBJECT
  public:
    TKDACFORM(float& dacCoefficient, QWidget* parent = nullptr);
    ~TKDACFORM() override;

    // The board exchanges of the buttons, under the progress window.
    void SpeedButton2Click();
    void SpeedButton1Click();
    void SpeedButton3Click();

  protected:
    void done(int result) override;

  private:
    void FormDeactivate();

    float& dacCoefficient_;
    bool deactivated_ = false;
};
