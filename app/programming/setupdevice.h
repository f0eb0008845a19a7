#pragma once
// "Настройка прибора": the measurement schedule of an autonomous instrument,
// eight intervals of a duration and a period (ДОНК-5.2: four channel
// periods), with the memory each interval takes and what is left. The tool
// bar reads the schedule from the instrument and writes it back, and keeps
// it as a named program in "setup.ini".
//
// ShowSchedule and RecalcSchedule work on the form SETUPDEVICE names, the
// one made last. The form's generated class stays inside setupdevice.cpp.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/modaldialog.h"
#include "programming/schedulemodel.h"
#include "programming/setupprograms.h"

namespace Ui {
class TSETUPDEVICE;
}

class TSETUPDEVICE : public TModalDialog {
    Q_OBJECT
  public:
    // Builds the form, lists the programs of "setup.ini" and becomes the
    // form SETUPDEVICE names.
    explicit TSETUPDEVICE(QWidget* parent = nullptr);
    ~TSETUPDEVICE() override;

    template <class W>
    using Column = std::array<W*, kScheduleIntervals>;
    Column<QComboBox> H{}, M{}, S{};      // duration: "Час", "Мин", "Сек"
    Column<QComboBox> T{};                // period (ДОНК-5.2: channel Р)
    Column<QComboBox> TT{}, TLM{}, TU{};  // ДОНК-5.2: channels Т, ЛМ, U
    Column<QLabel> SB{};                  // "Размер"
    Column<QCheckBox> GKCHECK{};          // switch of the extra channel
    QLabel* Label1 = nullptr;             // "Период, сек"
    QLabel* Label_P = nullptr;
    QLabel* Label_T = nullptr;
    QLabel* Label_LM = nullptr;
    QLabel* Label_U = nullptr;
    QLabel* Label13 = nullptr;  // "Размер"
    QLabel* GKLAB = nullptr;    // "ГК"
    QToolButton* WRITESETUP = nullptr;
    QToolButton* READSETUP = nullptr;
    QPushButton* LOADSETUP = nullptr;
    QPushButton* SAVESETUP = nullptr;
    QComboBox* LISTSETUP = nullptr;
    QLabel* NUMB = nullptr;
    QStatusBar* SETUPDEVSB = nullptr;

    // 1: every interval counts in the memory estimate; 0: only those whose
    // GKCHECK box is ticked.
    uint8_t CountAllIntervals() const { return countAllIntervals_; }
    void SetCountAllIntervals(uint8_t all) { countAllIntervals_ = all; }
    // Period units per second: 1, or 10 for periods in tenths of a second.
    int32_t PeriodUnitsPerSecond() const { return periodUnitsPerSecond_; }
    void SetPeriodUnitsPerSecond(int32_t units) { periodUnitsPerSecond_ = units; }

    // The grid's texts, and putting texts into it without recalculating.
    ScheduleGridTexts GridTexts() const;
    void SetGridTexts(const ScheduleGridTexts& texts);
    // Whether a change of the grid recalculates now (not while the program
    // itself writes the grid).
    bool Recalculating() const { return recalculating_ > 0; }

    // The ДОНК-5.2 intervals whose typed values do not fit into the image,
    // as RecalcSchedule last found them.
    const std::vector<int>& OversizedImageIntervals() const { return oversizedImageIntervals_; }
    // Records left in the memory after the schedule (one is always
    // reserved), as RecalcSchedule last found them for a model other than
    // ДОНК-5.2; negative when the schedule does not fit or cannot be
    // estimated.
    int64_t FreeRecords() const { return freeRecords_; }

  public slots:
    void READSETUPClick();
    void SpeedButton1Click();  // WRITESETUP
    void SClick();             // SAVESETUP
    void BitBtn2Click();       // LOADSETUP

  private slots:
    // The one handler of every grid control.
    void GridChange();

  private:
    friend class ScheduleGridWrite;
    friend void RecalcSchedule();
    void FormCreate();
    void SetStatus(const std::string& text);
    // Refuses a write whose values would be cut on their way into the
    // instrument; true when the write may go on.
    bool FitsInstrument();

    std::unique_ptr<Ui::TSETUPDEVICE> ui_;
    int recalculating_ = 0;
    uint8_t countAllIntervals_ = 0;
    int32_t periodUnitsPerSecond_ = 1;
    std::vector<int> oversizedImageIntervals_;
    int64_t freeRecords_ = 0;
};

// The form a caller made; cleared when that form is destroyed; process-wide
// as the lookup by which ShowSchedule and RecalcSchedule find it.
extern TSETUPDEVICE* SETUPDEVICE;

// Puts the schedule into the grid of SETUPDEVICE: ДОНК-5.2 from image, every
// other model from SchedulePeriods and ScheduleCounts.
void ShowSchedule(const std::array<uint8_t, kScheduleImageBytes>& image);
// Reads the grid of SETUPDEVICE into the schedule model and shows the memory
// each interval takes ("Размер") and what is left (NUMB).
void RecalcSchedule();
