#pragma once
// The pages of the scenario editor: one per task ("Задание t": delay,
// registration and the four scenario pages) and one per scenario
// ("Сценарий s": T,P and the two coils). The controls carry the names of
// the form's description with the task and scenario numbers appended:
// "HDelay2", "Big2_3".

#include <QStringListModel>
#include <QWidget>

#include "programming/scenarioform.h"
#include "programming/ui_scenariopage.h"
#include "programming/ui_taskpage.h"

// The lists of the fields, one of each kind for all the pages of an editor:
// sixteen pages hold over 35000 items, which a list per field would each
// build and measure anew.
struct ScenarioLists {
    explicit ScenarioLists(QObject* owner);
    QStringListModel* hours;        // "0".."4000"
    QStringListModel* sixty;        // "0".."59"
    QStringListModel* bigPoints;    // "1".."51"
    QStringListModel* smallPoints;  // "1".."42"
};

class ScenarioPage : public QWidget, public Ui::ScenarioPage {
    Q_OBJECT
  public:
    // task and scenario 1..4. The point-range groups are hidden: only the
    // defaults, a read and a load set the range.
    ScenarioPage(int task, int scenario, const ScenarioLists& lists, QWidget* parent = nullptr);

    ScenarioTexts Texts() const;
    void SetTexts(const ScenarioTexts& texts);

  signals:
    // Any edit that can change the estimate.
    void Edited();
};

class TaskPage : public QWidget, public Ui::TaskPage {
    Q_OBJECT
  public:
    TaskPage(int task, const ScenarioLists& lists, QWidget* parent = nullptr);

    std::array<ScenarioPage*, kScenariosPerTask> scenario{};

    TaskTexts Texts() const;
    void SetTexts(const TaskTexts& texts);

  signals:
    void Edited();
};
