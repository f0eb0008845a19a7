#include "programming/scenarioeditor.h"

#include <QLayout>
#include <QLineEdit>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "programming/scenarioexchange.h"
#include "programming/scenarioini.h"
#include "programming/setupprograms.h"
#include "programming/ui_scenarioeditor.h"

namespace {

constexpr const char* kReadCaption = "Чтение программы прибора";
constexpr const char* kWriteCaption = "Программирование прибора";
constexpr int kMaxNameLength = 127;
constexpr const char* kNoProgramName = "Не указано имя сценария: введите его в списке сценариев";

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

TdlgwndScenar::TdlgwndScenar(QWidget* parent) : TModalDialog(parent), ui_(new Ui::TdlgwndScenar) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ListScenar = ui_->ListScenar;
    SaveScenarFile = ui_->SaveScenarFile;
    LoadScenarFile = ui_->LoadScenarFile;
    SetProgDev = ui_->SetProgDev;
    LoadProgDev = ui_->LoadProgDev;
    Button1 = ui_->Button1;
    SBFreeMemory = ui_->SBFreeMemory;
    Tasks = ui_->Tasks;
    SBdlgwndScenar = ui_->SBdlgwndScenar;
    const ScenarioLists lists(this);
    for (int t = 1; t <= kScenarioTasks; ++t) {
        auto* page = new TaskPage(t, lists, Tasks);
        task[t - 1] = page;
        Tasks->addTab(page, QString("Задание %1").arg(t));
        connect(page, &TaskPage::Edited, this, &TdlgwndScenar::Edited);
    }
    connect(SaveScenarFile, &QPushButton::clicked, this, &TdlgwndScenar::SaveScenarFileClick);
    connect(LoadScenarFile, &QPushButton::clicked, this, &TdlgwndScenar::LoadScenarFileClick);
    connect(SetProgDev, &QPushButton::clicked, this, &TdlgwndScenar::SetProgDevClick);
    connect(LoadProgDev, &QPushButton::clicked, this, &TdlgwndScenar::LoadProgDevClick);
    connect(Button1, &QPushButton::clicked, this, &TdlgwndScenar::Button1Click);
    UpdateScenarioFreeMemory();
    ListScenar->lineEdit()->setMaxLength(kMaxNameLength);
    // The list holds the programs "setup.ini" holds: Enter on a typed name
    // adds nothing to it (only "Сохранить программу" does).
    ListScenar->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : SetupProgramNames(SetupIniFolder)) ListScenar->addItem(Q(name));
    ListScenar->setEditText("");
    // A form of fields gains nothing from growing: it keeps the size its
    // pages need, each field beside its caption.
    layout()->activate();
    setFixedSize(sizeHint());
}

TdlgwndScenar::~TdlgwndScenar() = default;

ScenarioForm TdlgwndScenar::Form() const {
    ScenarioForm form;
    for (int t = 0; t < kScenarioTasks; ++t) form.tasks[t] = task[t]->Texts();
    return form;
}

void TdlgwndScenar::SetForm(const ScenarioForm& form) {
    filling_ = true;
    for (int t = 0; t < kScenarioTasks; ++t) task[t]->SetTexts(form.tasks[t]);
    filling_ = false;
    UpdateScenarioFreeMemory();
}

void TdlgwndScenar::Edited() {
    if (!filling_) UpdateScenarioFreeMemory();
}

void TdlgwndScenar::UpdateScenarioFreeMemory() {
    estimate_ = EstimateScenarioMemory(Form());
    SBFreeMemory->showMessage(Q(ScenarioFreeMemoryText(estimate_)));
}

void TdlgwndScenar::LoadProgDevClick() {
    SBdlgwndScenar->showMessage("");
    ScenarioProgramImage image{};
    DefectoscopeExchangeResult result = DefectoscopeExchangeResult::Failed;
    RunWithProgress(this, kReadCaption,
                    [&](ProgressChannel& p) { result = ReadScenarioProgram(image, &p); });
    if (result != DefectoscopeExchangeResult::Done) {
        SBdlgwndScenar->showMessage(DefectoscopeFailureText(result));
        return;
    }
    ScenarioProgram = image;
    SetForm(ScenarioFormOfProgram(DecodeScenarioProgram(image)));
    SBdlgwndScenar->showMessage("Установка прибора прочитана");
}

void TdlgwndScenar::SetProgDevClick() {
    SBdlgwndScenar->showMessage("");
    ScenarioProgram.fill(0);
    UpdateScenarioFreeMemory();
    ScenarioProgramImage image{};
    if (const auto problem = BuildScenarioImage(Form(), image)) {
        const std::string text = ScenarioFieldProblemText(*problem);
        SBdlgwndScenar->showMessage(Q("Ошибка: " + text));
        ShowWarning(this, "Программа не записана. " + text);
        return;
    }
    ScenarioProgram = image;
    DefectoscopeExchangeResult result = DefectoscopeExchangeResult::Failed;
    RunWithProgress(this, kWriteCaption,
                    [&](ProgressChannel& p) { result = WriteScenarioProgram(image, &p); });
    SBdlgwndScenar->showMessage(result == DefectoscopeExchangeResult::Done
                                    ? "Прибор запрограммирован"
                                    : DefectoscopeFailureText(result));
}

void TdlgwndScenar::Button1Click() {
    SetForm(DefaultScenarioForm());
}

void TdlgwndScenar::SaveScenarFileClick() {
    const std::string name = ListScenar->currentText().toStdString();
    // A program is found again only by its name: one without a name is not
    // written.
    if (ListScenar->currentText().trimmed().isEmpty()) {
        SBdlgwndScenar->showMessage(Q(NotSavedProgramText(std::string())));
        ShowWarning(this, kNoProgramName);
        return;
    }
    if (const auto problem = SetupProgramNameProblem(name)) {
        ShowWarning(this, *problem);
        return;
    }
    // Programs share their names with the schedule dialog's.
    if (SetupProgramExists(SetupIniFolder, name) &&
        !Io().askYesNo(this, "Предупреждение", "Запись уже существует. Продолжить ?",
                       YesNoDefault::No)) {
        // The status may still tell an earlier save of the same name.
        SBdlgwndScenar->showMessage(Q(NotSavedProgramText(name)));
        return;
    }
    if (const auto damage = SetupIniDamage(SetupIniFolder)) {
        SBdlgwndScenar->showMessage("Ошибка записи программы");
        ShowWarning(this, *damage);
        return;
    }
    if (!SaveScenarioProgram(SetupIniFolder, name, Form())) {
        SBdlgwndScenar->showMessage("Ошибка записи программы");
        return;
    }
    const QString typed = ListScenar->currentText();
    ListScenar->addItem(Q(name));
    ListScenar->setEditText(typed);
    SBdlgwndScenar->showMessage(Q(SavedProgramText(name)));
}

void TdlgwndScenar::LoadScenarFileClick() {
    ScenarioForm form = Form();
    if (LoadScenarioProgram(SetupIniFolder, ListScenar->currentText().toStdString(), form))
        SetForm(form);
}

void ShowScenarioEditor() {
    auto dialog = std::make_unique<TdlgwndScenar>(nullptr);
    dialog->LoadProgDevClick();
    dialog->ShowModal();
}
