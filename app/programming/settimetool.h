#pragma once
// "Установка времени прибора": the clock of a Modbus-generation tool, read
// when the dialog is made and again with "Обновить", set from the computer's
// clock or from the six fields. The outcome of each exchange is told in the
// line under the buttons.
//
// The form's generated class stays inside settimetool.cpp so that callers in
// other subsystems include this header without it.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "base/modaldialog.h"
#include "programming/toolclock.h"

namespace Ui {
class TSetTimeTool;
}

class TSetTimeTool : public TModalDialog {
    Q_OBJECT
  public:
    // Reads the tool's clock and shows it, as "Обновить" does.
    explicit TSetTimeTool(QWidget* parent = nullptr);
    ~TSetTimeTool() override;

    QLineEdit* HourTool = nullptr;
    QLineEdit* MinTool = nullptr;
    QLineEdit* SecTool = nullptr;
    QLineEdit* DayTool = nullptr;
    QLineEdit* MonthTool = nullptr;
    QLineEdit* YearTool = nullptr;
    QPushButton* SetManualTime = nullptr;  // "Установить время и дату вручную"
    QPushButton* RereadDataTime = nullptr;  // "Обновить"
    QPushButton* SyncCompTime = nullptr;  // "Синхронизировать с часами компьютера"
    QPushButton* CloseSetTimeWindow = nullptr;  // "Продолжить"
    QLabel* StatusText = nullptr;

  public slots:
    void RereadDataTimeClick();
    void SyncCompTimeClick();
    void SetManualTimeClick();
    void CloseSetTimeWindowClick();

  private:
    void FormCreate();
    // Reads the clock into the fields; clears them when the read fails.
    // Returns the read's outcome and sets the status line.
    ToolClockResult Reread();
    void Write(const ToolClockFields& fields);
    void SetStatus(const std::string& text);

    std::unique_ptr<Ui::TSetTimeTool> ui_;
};

// Creates the dialog without an owner, shows it modally and destroys it: what
// the main window's device action does before a survey of a ЛОФ3 tool.
void ShowToolClockDialog();
