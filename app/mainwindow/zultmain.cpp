#include "mainwindow/zultmain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/portsettings.h"
#include "base/progressform.h"
#include "base/statusline.h"
#include "base/userio.h"
#include "grafon/obj.h"
#include "mainwindow/deviceactions.h"
#include "mainwindow/portdialog.h"
#include "mainwindow/readdatadev.h"
#include "records/devicesearch.h"
#include "survey/dumpconverters.h"
#include "survey/readfromfile.h"

TZULTMAIN* ZULTMAIN = nullptr;

namespace {

// What the type box shows while no type is chosen.
constexpr const char* kChooseType = "Выберите тип прибора";

}  // namespace

TZULTMAIN::TZULTMAIN(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ZULTMAIN = this;
    // Windows beneath the main window report in its status line, shown at once.
    SetStatusWriter([this](const std::string& text) {
        SetStatus(text);
        SBMAIN->repaint();
    });

    new OBJ("PARENT", nullptr);
    InitWorkFolders(std::filesystem::current_path());
    // A read-out's or a stored record's conversion answers to the main
    // window while it exists.
    RegisterDumpConverters([] { return static_cast<QWidget*>(ZULTMAIN); });

    connect(TUNECOMBTN, &QToolButton::clicked, this, &TZULTMAIN::TUNECOMBTNClick);
    connect(TESTDEVBTN, &QToolButton::clicked, this, &TZULTMAIN::TESTDEVBTNClick);
    connect(READDATADEV, &QToolButton::clicked, this, &TZULTMAIN::READDATADEVClick);
    connect(ReadFromFile, &QToolButton::clicked, this, &TZULTMAIN::ReadFromFileClick);
    connect(TYPEDEV, &QComboBox::activated, this, &TZULTMAIN::TYPEDEVChange);

    FormCreate();
}

TZULTMAIN::~TZULTMAIN() {
    if (ZULTMAIN == this) {
        ZULTMAIN = nullptr;
        SetStatusWriter({});
    }
}

void TZULTMAIN::FormCreate() {
    // In the order of the alphabet, where a type is found at a glance (the
    // names' UTF-8 bytes sort as their letters do).
    std::vector<std::string_view> types = TypeBoxItems();
    std::sort(types.begin(), types.end());
    for (std::string_view name : types)
        TYPEDEV->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
    TYPEDEV->setPlaceholderText(QString::fromUtf8(kChooseType));
    // The prompt shows whole: the box is at least as wide as it needs.
    QStyleOptionComboBox option;
    option.initFrom(TYPEDEV);
    const QSize prompt(TYPEDEV->fontMetrics().horizontalAdvance(TYPEDEV->placeholderText()),
                       TYPEDEV->fontMetrics().height());
    TYPEDEV->setMinimumWidth(std::max(
        TYPEDEV->minimumWidth(),
        TYPEDEV->style()->sizeFromContents(QStyle::CT_ComboBox, &option, prompt, TYPEDEV).width()));
    ShowCurrentType();
    // Until a search has found nothing, the type comes from the search.
    TYPEDEV->hide();
}

void TZULTMAIN::ShowCurrentType() {
    TYPEDEV->setCurrentIndex(TYPEDEV->findText(QString::fromStdString(DeviceModelName)));
}

bool TZULTMAIN::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    // Closing the main window ends the program, whatever viewers are still
    // open: without it they would be left with no way back to the buttons.
    if (e->type() == QEvent::Close && e->isAccepted())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    return handled;
}

void TZULTMAIN::TYPEDEVChange(int) {
    DeviceModelName = TYPEDEV->currentText().toStdString();
}

void TZULTMAIN::SetStatus(const std::string& text) {
    SBMAIN->showMessage(QString::fromStdString(text));
}

void TZULTMAIN::SetButtonsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(TUNECOMBTN), static_cast<QWidget*>(TESTDEVBTN),
                       static_cast<QWidget*>(READDATADEV), static_cast<QWidget*>(ReadFromFile)})
        w->setEnabled(enabled);
}

namespace {

// The user picks the port, the adapter flag and the rate when no instrument
// answered; an applied choice becomes the port settings. Returns the port
// applied, empty when none was.
std::string RunPortDialog(TZULTMAIN& w) {
    TTUNECOMWND dialog(&w);
    dialog.FillFromPort(OpenablePorts(DeviceSearchPorts()));
    dialog.exec();
    return dialog.TakeChoice() ? PortName : std::string();
}

}  // namespace

void TZULTMAIN::TUNECOMBTNClick() {
    if (HasOption("/modbus")) {
        SetStatus("Прибор не найден");
        TakeAppliedPort(RunPortDialog(*this));
        ShowCurrentType();
        TYPEDEV->show();
        return;
    }
    TYPEDEV->hide();
    std::vector<std::string> problems;
    if (std::string p = ReadPortSettings(); !p.empty()) problems.push_back(p);
    std::vector<std::string> ports = DeviceSearchPorts();
    // The port the user applied goes first, then the one orvik.ini
    // remembers, and the applied one stays the one offered should nothing
    // answer. The file keeps its line format and is written only for a port
    // that answered.
    if (!appliedPort_.empty() && appliedPort_ != PortName) {
        if (!PortName.empty() && std::find(ports.begin(), ports.end(), PortName) == ports.end())
            ports.insert(ports.begin(), PortName);
        PortName = appliedPort_;
    }
    PortClose();

    // The probing takes seconds per silent port: it runs on a worker while
    // the progress window offers "Прервать" and every window keeps painting.
    DeviceSearchOutcome outcome;
    SetButtonsEnabled(false);
    RunWithProgress(this, "Поиск прибора", [&](ProgressChannel& channel) {
        outcome =
            SearchDevice(ports, channel.StopToken(), [&](const std::string& text, int percent) {
                channel.SetPosition(percent);
                channel.SetText(text);
                // The window outlives the worker: this handler waits for it.
                QMetaObject::invokeMethod(
                    this, [this, text] { SetStatus(text); }, Qt::QueuedConnection);
            });
    });
    // Status texts the worker posted last must not land after the result.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    SetButtonsEnabled(true);
    for (const std::string& p : outcome.problems)
        problems.push_back("Порт потерян во время поиска: " + p);
    problems.insert(problems.end(), outcome.notes.begin(), outcome.notes.end());

    // The status bar says what the search ended with before any warning of
    // it is shown, not the port it was probing last.
    if (outcome.found) {
        SetStatus(TakeOverIdentity(*outcome.found, outcome.port));
        TYPEDEV->setCurrentText(QString::fromStdString(DeviceModelName));
        // orvik.ini now remembers the port that answered; where it could not
        // be written, that port still goes first next time.
        appliedPort_.clear();
        if (std::string p = SavePortSettings(); !p.empty()) {
            problems.push_back(p);
            appliedPort_ = PortName;
        }
    } else {
        // What is on the port is not known: the type found before is no
        // longer the instrument's, and no action may take it for one.
        DeviceModelName.clear();
        SetStatus("Прибор не найден");
    }
    if (!problems.empty()) {
        std::string text;
        for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
        ShowWarning(this, text);
    }
    if (outcome.found) return;
    TakeAppliedPort(RunPortDialog(*this));
    ShowCurrentType();
    TYPEDEV->show();
}

void TZULTMAIN::TakeAppliedPort(const std::string& port) {
    if (!port.empty()) appliedPort_ = port;
}

namespace {

constexpr const char* kNoDeviceType =
    "Тип прибора не известен: нажмите \"Поиск прибора\" или выберите тип в списке";

}  // namespace

// The instrument actions need a type: found by the search, chosen in the
// list or taken from a record read from a file. Without one the user is told.
bool TZULTMAIN::DeviceTypeKnown() {
    if (!DeviceModelName.empty()) return true;
    SetStatus(kNoDeviceType);
    ShowWarning(this, kNoDeviceType);
    return false;
}

// "Прибор": the service action of the current device type. A type with no
// action (one a record read from a file brought, say) is told so: the
// status line may still name the instrument found before.
void TZULTMAIN::TESTDEVBTNClick() {
    if (!DeviceTypeKnown()) return;
    if (ChooseDeviceBranch(DeviceModelName) == DeviceBranch::None) {
        const std::string text = "У прибора типа \"" + DeviceModelName +
                                 "\" нет действий кнопки \"Прибор\": найдите прибор кнопкой "
                                 "\"Поиск прибора\" или выберите его тип в списке";
        SetStatus(text);
        ShowWarning(this, text);
        return;
    }
    DeviceActionContext ctx;
    ctx.parent = this;
    ctx.status = [this](const std::string& text) { SetStatus(text); };
    RunDeviceAction(ctx, DeviceModelName);
}
void TZULTMAIN::READDATADEVClick() {
    if (DeviceTypeKnown()) ReadDeviceMemory(*this);
}
void TZULTMAIN::ReadFromFileClick() {
    ReadRecordFromFile(this, [this](const std::string& model) {
        TYPEDEV->setCurrentText(QString::fromStdString(model));
    });
}
