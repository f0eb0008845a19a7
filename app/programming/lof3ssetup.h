#pragma once
// "Настройка прибора" of ЛОФ3-Т and ЛОФ3-С: the one polling period (1..255 s)
// they record at, read from and written into the schedule registers, with
// the longest recording time at that period. The schedule written is one
// long interval of 838852 measurements at the period, then seven intervals
// of one measurement each.
//
// The form's generated class stays inside lof3ssetup.cpp.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/modaldialog.h"

namespace Ui {
class TLOF3SSetup;
}

inline constexpr uint32_t kLof3MeasurementsOfFirstInterval = 838852;

// "%4uд %02uч %02uм %02uсек" of the period's first interval.
std::string MaxRecordingTimeText(uint64_t periodSeconds);
// The two register blocks written for a period: 0x0500..0x0507 and 0x0508..0x0517.
std::vector<uint8_t> Lof3PeriodBlock(uint8_t period);
std::vector<uint8_t> Lof3CountBlock();

class TLOF3SSetup : public TModalDialog {
    Q_OBJECT
  public:
    explicit TLOF3SSetup(QWidget* parent = nullptr);
    ~TLOF3SSetup() override;

    QComboBox* PerValue = nullptr;    // "Период опроса, сек"
    QLineEdit* MaxTimeReg = nullptr;  // "Максимальное время регистрации"
    QPushButton* LoadPer = nullptr;
    QPushButton* ProgPer = nullptr;
    QPushButton* CloseWnd = nullptr;
    QStatusBar* StatusBarSetupLOF3 = nullptr;

  public slots:
    void PerValueChange();
    void LoadPerClick();
    void ProgPerClick();
    void CloseWndClick();

  private:
    void FormCreate();
    void SetStatus(const std::string& text);
    // The typed period when it is a whole number of 1..255.
    std::optional<uint8_t> TypedPeriod() const;

    std::unique_ptr<Ui::TLOF3SSetup> ui_;
};

// Makes the dialog, reads the instrument's period, shows it modally and
// destroys it: the end of preparing a ЛОФ3 tool for a run.
void ShowPollingPeriodDialog();
