/*
 * Builds the main window, publishes it through the ZULTMAIN pointer and connects its controls.
 * Picking a device type stores its name in DeviceModelName, and the test button later hands that
 * name to RunDeviceAction with a context whose status callback writes to this window's status bar.
 */
#include "devlink/zultmain.h"

#include <QEvent>
#include <filesystem>

#include "devlink/deviceactions.h"
#include "devlink/devicetypes.h"
#include "devlink/globals.h"
#include "grafon/obj.h"

TZULTMAIN::TZULTMAIN(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ZULTMAIN = this;

    new OBJ("PARENT", nullptr);
    InitWorkFolders(std::filesystem::current_path());

    connect(TUNECOMBTN, &QToolButton::clicked, this, &TZULTMAIN::TUNECOMBTNClick);
    connect(TESTDEVBTN, &QToolButton::clicked, this, &TZULTMAIN::TESTDEVBTNClick);
    connect(READDATADEV, &QToolButton::clicked, this, &TZULTMAIN::READDATADEVClick);
    connect(ReadFromFile, &QToolButton::clicked, this, &TZULTMAIN::ReadFromFileClick);
    // activated comes only from a choice by the user, so filling the list in FormCreate leaves
    // DeviceModelName alone.
    connect(TYPEDEV, &QComboBox::activated, this, &TZULTMAIN::TYPEDEVChange);

    FormCreate();
}

TZULTMAIN::~TZULTMAIN() {
    // Clears the pointer only if it still means this window, so a newer one stays reachable.
    if (ZULTMAIN == this) ZULTMAIN = nullptr;
}

void TZULTMAIN::FormCreate() {
    for (std::string_view name : kAppendedDeviceTypes)
        TYPEDEV->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

void TZULTMAIN::FormActivate() {
    TYPEDEV->hide();
}

// Hides the type list each time the window becomes active, then lets QMainWindow handle the event
// as usual.
bool TZULTMAIN::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(e);
}

void TZULTMAIN::TYPEDEVChange(int) {
    DeviceModelName = TYPEDEV->currentText().toStdString();
}

void TZULTMAIN::SetStatus(const std::string& text) {
    SBMAIN->showMessage(QString::fromStdString(text));
}

void TZULTMAIN::SetButtonsEnabled(bool enabled) {
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(TUNECOMBTN), static_cast<QWidget*>(TESTDEVBTN),
                       static_cast<QWidget*>(READDATADEV), static_cast<QWidget*>(ReadFromFile)})
        w->setEnabled(enabled);
}

// The device actions are joined here as their subsystems are built.
void TZULTMAIN::TUNECOMBTNClick() {}
void TZULTMAIN::TESTDEVBTNClick() {
    DeviceActionContext ctx;
    ctx.parent = this;
    ctx.status = [this](const std::string& text) { SetStatus(text); };
    RunDeviceAction(ctx, DeviceModelName);
}
void TZULTMAIN::READDATADEVClick() {}
void TZULTMAIN::ReadFromFileClick() {}
