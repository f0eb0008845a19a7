#pragma once
// "Сценарий работы прибора": the scenario program of the ФЕЛ-НМ-АД, four
// tasks of a delay, a registration time and four scenarios each, with the
// estimate of the memory it fills, recomputed on every edit. The tool bars
// keep programs in "setup.ini" (scenarioini.h), read the instrument's
// program, write the form's program and verify it (scenarioexchange.h, on a
// worker under the progress window), and fill in the default program.

#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <array>
#include <memory>
#include <string>

#include "base/modaldialog.h"
#include "programming/scenarioform.h"
#include "programming/scenariopages.h"

namespace Ui {
class TdlgwndScenar;
}

class TdlgwndScenar : public TModalDialog {
    Q_OBJECT
  public:
    // Builds the form, lists the programs of "setup.ini", shows the estimate
    // of the empty form.
    explicit TdlgwndScenar(QWidget* parent = nullptr);
    ~TdlgwndScenar() override;

    QComboBox* ListScenar = nullptr;
    QPushButton* SaveScenarFile = nullptr;
    QPushButton* LoadScenarFile = nullptr;
    QPushButton* SetProgDev = nullptr;
    QPushButton* LoadProgDev = nullptr;
    QPushButton* Button1 = nullptr;
    QStatusBar* SBFreeMemory = nullptr;
    QTabWidget* Tasks = nullptr;
    QStatusBar* SBdlgwndScenar = nullptr;
    std::array<TaskPage*, kScenarioTasks> task{};

    // The scenario page of task t and scenario s, both 1-based.
    ScenarioPage& Scenario(int t, int s) const { return *task[t - 1]->scenario[s - 1]; }

    ScenarioForm Form() const;
    // Puts the values into the controls, then recomputes once.
    void SetForm(const ScenarioForm& form);

    // The estimate (each task's cycle time and cycle count) and SBFreeMemory
    // from the form.
    void UpdateScenarioFreeMemory();
    // The estimate as the last recomputation left it.
    const ScenarioEstimate& Estimate() const { return estimate_; }

  public slots:
    void LoadProgDevClick();
    void SetProgDevClick();
    void Button1Click();
    void SaveScenarFileClick();
    void LoadScenarFileClick();

  private:
    void Edited();

    std::unique_ptr<Ui::TdlgwndScenar> ui_;
    bool filling_ = false;
    ScenarioEstimate estimate_;
};

// The dispatcher's entry: makes the dialog, reads the instrument's program
// into it, shows it modally and destroys it.
void ShowScenarioEditor();
