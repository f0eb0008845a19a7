#include "programming/scenariopages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

// Number fields take digits only, so a saved program never holds a '[' or
// '#' that would end its paragraph in "setup.ini".
constexpr int kFieldDigits = 9;

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string S(const QString& s) {
    return s.toStdString();
}

QStringList Numbers(int from, int to) {
    QStringList list;
    list.reserve(to - from + 1);
    for (int i = from; i <= to; ++i) list << QString::number(i);
    return list;
}

QValidator* Digits(QObject* parent) {
    static const QRegularExpression digits("[0-9]*");
    return new QRegularExpressionValidator(digits, parent);
}

void DigitsOnly(QLineEdit* edit) {
    edit->setValidator(Digits(edit));
    edit->setMaxLength(kFieldDigits);
}

// A field with its list: typed text is never added to the shared list, and
// the width does not depend on the list's items.
void ListField(QComboBox* box, QStringListModel* list) {
    box->setModel(list);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(4);
    box->setEditText("");
    DigitsOnly(box->lineEdit());
}

// Appends suffix to the names of the widgets under root.
void Rename(QWidget* root, const QString& suffix) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_")) w->setObjectName(name + suffix);
    }
}

// Two radio buttons of one group may both be clear (a new form).
void SetCurrent(QRadioButton* max, QRadioButton* min, bool maxOn, bool minOn) {
    max->setAutoExclusive(false);
    min->setAutoExclusive(false);
    max->setChecked(maxOn);
    min->setChecked(minOn);
    max->setAutoExclusive(true);
    min->setAutoExclusive(true);
}

struct CoilControls {
    QCheckBox* on;
    QGroupBox* group;
    QRadioButton* max;
    QRadioButton* min;
    QCheckBox* gain;
    QLineEdit* pump;
    QLineEdit* meas;
    QComboBox* first;
    QComboBox* last;
};

CoilTexts TextsOf(const CoilControls& c) {
    return {c.on->isChecked(),  c.group->isEnabled(),      c.max->isChecked(),
            c.min->isChecked(), c.gain->isChecked(),       S(c.pump->text()),
            S(c.meas->text()),  S(c.first->currentText()), S(c.last->currentText())};
}

void Put(const CoilControls& c, const CoilTexts& t) {
    c.on->setChecked(t.on);
    c.group->setEnabled(t.groupEnabled);
    SetCurrent(c.max, c.min, t.maxI, t.minI);
    c.gain->setChecked(t.gain);
    c.pump->setText(Q(t.pump));
    c.meas->setText(Q(t.meas));
    c.first->setEditText(Q(t.pointS));
    c.last->setEditText(Q(t.pointE));
}

}  // namespace

ScenarioLists::ScenarioLists(QObject* owner)
    : hours(new QStringListModel(Numbers(0, 4000), owner)),
      sixty(new QStringListModel(Numbers(0, 59), owner)),
      bigPoints(new QStringListModel(Numbers(1, int(kBigCoilPoints)), owner)),
      smallPoints(new QStringListModel(Numbers(1, int(kSmallCoilPoints)), owner)) {}

ScenarioPage::ScenarioPage(int task, int scenario, const ScenarioLists& lists, QWidget* parent)
    : QWidget(parent) {
    setupUi(this);
    Rename(this, QString("%1_%2").arg(task).arg(scenario));
    setObjectName(QString("Scenario%1_%2").arg(task).arg(scenario));
    GroupBoxIntervalB->hide();
    GroupBoxIntervalS->hide();
    for (QComboBox* box : {PointBigS, PointBigE}) ListField(box, lists.bigPoints);
    for (QComboBox* box : {PointSmallS, PointSmallE}) ListField(box, lists.smallPoints);
    for (QComboBox* box : {PointBigS, PointBigE, PointSmallS, PointSmallE})
        connect(box, &QComboBox::editTextChanged, this, &ScenarioPage::Edited);
    for (QLineEdit* edit : {PumpBig, MeasBig, PumpSmall, MeasSmall}) {
        DigitsOnly(edit);
        connect(edit, &QLineEdit::textChanged, this, &ScenarioPage::Edited);
    }
    connect(Big, &QCheckBox::clicked, this, [this](bool on) { GroupBig->setEnabled(on); });
    connect(Small, &QCheckBox::clicked, this, [this](bool on) { GroupSmall->setEnabled(on); });
    for (QCheckBox* box : {TP, Big, Small, GaneBig, GaneSmall})
        connect(box, &QCheckBox::toggled, this, &ScenarioPage::Edited);
    for (QRadioButton* b : {MaxIBig, MinIBig, MaxISmall, MinISmall})
        connect(b, &QRadioButton::toggled, this, &ScenarioPage::Edited);
}

ScenarioTexts ScenarioPage::Texts() const {
    ScenarioTexts t;
    t.tp = TP->isChecked();
    t.big =
        TextsOf({Big, GroupBig, MaxIBig, MinIBig, GaneBig, PumpBig, MeasBig, PointBigS, PointBigE});
    t.small = TextsOf({Small, GroupSmall, MaxISmall, MinISmall, GaneSmall, PumpSmall, MeasSmall,
                       PointSmallS, PointSmallE});
    return t;
}

void ScenarioPage::SetTexts(const ScenarioTexts& t) {
    TP->setChecked(t.tp);
    Put({Big, GroupBig, MaxIBig, MinIBig, GaneBig, PumpBig, MeasBig, PointBigS, PointBigE}, t.big);
    Put({Small, GroupSmall, MaxISmall, MinISmall, GaneSmall, PumpSmall, MeasSmall, PointSmallS,
         PointSmallE},
        t.small);
}

TaskPage::TaskPage(int task, const ScenarioLists& lists, QWidget* parent) : QWidget(parent) {
    setupUi(this);
    Rename(this, QString::number(task));
    setObjectName(QString("Task%1").arg(task));
    for (QComboBox* box : {HDelay, HReg}) ListField(box, lists.hours);
    for (QComboBox* box : {MDelay, SDelay, MReg, SReg}) ListField(box, lists.sixty);
    for (QComboBox* box : {HDelay, MDelay, SDelay, HReg, MReg, SReg})
        connect(box, &QComboBox::editTextChanged, this, &TaskPage::Edited);
    // Every tab shows its name whole: the page asks for the room of all four
    // rather than scrolling the tabs and cutting the last one.
    Scenarios->setUsesScrollButtons(false);
    Scenarios->setElideMode(Qt::ElideNone);
    for (int s = 1; s <= kScenariosPerTask; ++s) {
        auto* page = new ScenarioPage(task, s, lists, Scenarios);
        scenario[s - 1] = page;
        Scenarios->addTab(page, QString("Сценарий %1").arg(s));
        connect(page, &ScenarioPage::Edited, this, &TaskPage::Edited);
    }
}

TaskTexts TaskPage::Texts() const {
    TaskTexts t;
    t.hDelay = S(HDelay->currentText());
    t.mDelay = S(MDelay->currentText());
    t.sDelay = S(SDelay->currentText());
    t.hReg = S(HReg->currentText());
    t.mReg = S(MReg->currentText());
    t.sReg = S(SReg->currentText());
    for (int s = 0; s < kScenariosPerTask; ++s) t.scenarios[s] = scenario[s]->Texts();
    return t;
}

void TaskPage::SetTexts(const TaskTexts& t) {
    HDelay->setEditText(Q(t.hDelay));
    MDelay->setEditText(Q(t.mDelay));
    SDelay->setEditText(Q(t.sDelay));
    HReg->setEditText(Q(t.hReg));
    MReg->setEditText(Q(t.mReg));
    SReg->setEditText(Q(t.sReg));
    for (int s = 0; s < kScenariosPerTask; ++s) scenario[s]->SetTexts(t.scenarios[s]);
}
