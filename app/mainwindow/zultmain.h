#pragma once
// The main window "Автономные приборы": four buttons, the device-type box and
// the status bar. It is the only window made at start and lives until exit.
// The type box is hidden while a search runs and after one that found the
// instrument; a search that found none shows it, and it stays (through live
// tests and other windows) so that one model after another can be tried
// without searching again. It lists the types in alphabetical order.

#include <QMainWindow>
#include <string>

#include "mainwindow/ui_zultmain.h"

class TZULTMAIN : public QMainWindow, public Ui::TZULTMAIN {
    Q_OBJECT
public:
    // Creates the object "PARENT" and the work folders under the current folder.
    explicit TZULTMAIN(QWidget* parent = nullptr);
    ~TZULTMAIN() override;

    // Writes a UTF-8 text into the status bar.
    void SetStatus(const std::string& text);
    // Turns the four buttons off while a long exchange holds the port.
    void SetButtonsEnabled(bool enabled);

public slots:
    void TUNECOMBTNClick();
    void TESTDEVBTNClick();
    void READDATADEVClick();
    void ReadFromFileClick();
    void TYPEDEVChange(int index);

protected:
    bool event(QEvent* e) override;
    void FormCreate();

  private:
    // Whether a device type is set; tells the user when none is.
    bool DeviceTypeKnown();
    // The type box on the current type, or on none (its prompt) while no type
    // is known, so that nothing reads as chosen that was not.
    void ShowCurrentType();
    // Notes the port applied in the port dialog (empty: none was applied).
    void TakeAppliedPort(const std::string& port);

    // The port last applied in the port dialog, until a search finds an
    // instrument and orvik.ini remembers the port it answered on: the
    // search probes it first.
    std::string appliedPort_;
};

// The main window while it exists; process-wide as the lookup of the
// program's one main window.
extern TZULTMAIN* ZULTMAIN;
