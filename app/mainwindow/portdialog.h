#pragma once
// The port dialog "Настройка связи": the user picks the port, the USB adapter
// flag and the rate when no instrument was found. "Применить" keeps the
// choice in TuneComChoice; the device search copies it into the port
// settings with TakeChoice after the dialog closes.
//
// Enter takes what the user has just changed: while the port, the adapter
// flag or the rate differs from what the dialog was filled with,
// "Применить" is the default button; otherwise "Закрыть" is.

#include <QDialog>
#include <string>
#include <vector>

#include "mainwindow/ui_portdialog.h"

// A port, adapter flag and rate as the dialog applies them.
struct TuneComSettings {
    std::string name;
    int usbAdapter = 0;
    int baud = 0;  // 0 until a rate was applied
};
// The last applied choice: process-wide because a control left unset in a
// later showing keeps what an earlier showing applied.
extern TuneComSettings TuneComChoice;

class TTUNECOMWND : public QDialog, public Ui::TTUNECOMWND {
    Q_OBJECT
  public:
    explicit TTUNECOMWND(QWidget* parent = nullptr);

    // Fills the dialog from the current port settings: the port list, the
    // port in use (the prompt "Выбирите порт" when there is none), the
    // adapter flag and the button of PortBaud.
    void FillFromPort(const std::vector<std::string>& portNames);
    // Whether "Применить" closed this showing.
    bool Applied() const { return applied_; }
    // After "Применить": copies the applied choice into PortName,
    // PortUsbAdapter and PortBaud and returns true. After "Закрыть" the
    // port settings stay as they are.
    bool TakeChoice() const;

  public slots:
    void APPLYTYNECOMClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The port, adapter flag and rate the controls show now (rate 0: none
    // chosen).
    TuneComSettings Shown() const;
    // Makes "Применить" the default button while the choice differs from
    // filled_, "Закрыть" otherwise.
    void ChoiceEdited();

    bool applied_ = false;
    TuneComSettings filled_;
};
