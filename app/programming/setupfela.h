#pragma once
// "Настройка прибора" of the ФЕЛ-А defectoscope: two recording intervals,
// each a delay, a working time and the switches of its channels (T,P, K1,
// K2), with the memory they leave free of DeviceMemorySize. The tool bar
// reads the set-up block from the instrument and writes it back with a
// read-back check, each on a worker under the progress window; a set-up the
// memory cannot hold is written only when the user agrees. The program
// buttons of the schedule dialog's tool bar are shown, but this set-up has no
// programs of its own, so they stay disabled; the list shows the names kept
// in "setup.ini".

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <array>
#include <memory>
#include <string>

#include "base/modaldialog.h"
#include "programming/setupfelamodel.h"

namespace Ui {
class TSETUPFELA;
}

class TSETUPFELA : public TModalDialog {
    Q_OBJECT
  public:
    // Builds the form and fills the lists.
    explicit TSETUPFELA(QWidget* parent = nullptr);
    ~TSETUPFELA() override;

    QComboBox *H1 = nullptr, *M1 = nullptr, *H2 = nullptr, *M2 = nullptr;      // "Задержка"
    QComboBox *WH1 = nullptr, *WM1 = nullptr, *WH2 = nullptr, *WM2 = nullptr;  // "Работа"
    QCheckBox *TP1 = nullptr, *K1_1 = nullptr, *K2_1 = nullptr;
    QCheckBox *TP2 = nullptr, *K1_2 = nullptr, *K2_2 = nullptr;
    QLabel *SB1 = nullptr, *SB2 = nullptr;  // working seconds ("Векторов")
    QLabel* NUMB = nullptr;                 // "Свободно %u байт"
    QToolButton* WRITESETUP = nullptr;
    QToolButton* READSETUP = nullptr;
    QPushButton* SAVESETUP = nullptr;
    QPushButton* LOADSETUP = nullptr;
    QComboBox* LISTSETUP = nullptr;
    QStatusBar* SETUPDEVSB = nullptr;

    // The window's durations into the hour and minute boxes.
    void ShowScheduleDurations();
    // Durations from the boxes, and the free memory and working seconds
    // they give shown (or how much memory they lack).
    void UpdateScheduleAndFreeMemory();
    // The intervals as the boxes hold them now.
    FelaIntervals Intervals() const;

  public slots:
    void READSETUPClick();
    void WRITESETUPClick();

  private slots:
    // The one change handler of the boxes and switches.
    void ScheduleChange();

  private:
    void FormCreate();
    void ShowBlock(const FelaSetupBlock& block);

    std::unique_ptr<Ui::TSETUPFELA> ui_;
    bool writingBoxes_ = false;
    // Per interval, as the last recomputation or read left them: the delay
    // and the working time, seconds (negative only as typed).
    std::array<int32_t, 2> delaySeconds_{};
    std::array<int32_t, 2> workSeconds_{};
};

// The dispatcher's entry: makes the dialog, recomputes, reads the instrument
// twice, shows the dialog modally and destroys it.
void ShowFelaSetup();
