#include "mainwindow/portdialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

#include "link/comport.h"

TuneComSettings TuneComChoice;

namespace {

std::vector<std::pair<QRadioButton*, int>> RateButtons(const TTUNECOMWND& d) {
    return {{d.BODE1500000, 1500000}, {d.BODE460800, 460800}, {d.BODE230400, 230400},
            {d.BODE57600, 57600},     {d.BODE10472, 10472},   {d.BODE9600, 9600},
            {d.BODE115200, 115200}};
}

}  // namespace

TTUNECOMWND::TTUNECOMWND(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(APPLYTYNECOM, &QPushButton::clicked, this, &TTUNECOMWND::APPLYTYNECOMClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(NAMECOM, &QComboBox::editTextChanged, this, &TTUNECOMWND::ChoiceEdited);
    connect(NAMECOM, &QComboBox::currentTextChanged, this, &TTUNECOMWND::ChoiceEdited);
    connect(USBONOFF, &QCheckBox::toggled, this, &TTUNECOMWND::ChoiceEdited);
    for (auto [button, rate] : RateButtons(*this))
        connect(button, &QRadioButton::toggled, this, &TTUNECOMWND::ChoiceEdited);
    filled_ = Shown();
}

TuneComSettings TTUNECOMWND::Shown() const {
    TuneComSettings shown{NAMECOM->currentText().toStdString(),
                          USBONOFF->checkState() == Qt::Checked     ? 1
                          : USBONOFF->checkState() == Qt::Unchecked ? 0
                                                                    : -1,
                          0};
    for (auto [button, rate] : RateButtons(*this))
        if (button->isChecked()) shown.baud = rate;
    return shown;
}

void TTUNECOMWND::ChoiceEdited() {
    const TuneComSettings shown = Shown();
    const bool changed = shown.name != filled_.name || shown.usbAdapter != filled_.usbAdapter ||
                         shown.baud != filled_.baud;
    QPushButton* button = changed ? APPLYTYNECOM : Button1;
    if (button->isDefault() && !button->hasFocus()) return;
    // Cleared first: a button framed only while it has the focus would
    // otherwise not become the default one for good.
    button->setDefault(false);
    button->setDefault(true);
}

void TTUNECOMWND::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TTUNECOMWND::FillFromPort(const std::vector<std::string>& portNames) {
    NAMECOM->clear();
    for (const std::string& name : portNames) NAMECOM->addItem(QString::fromStdString(name));
    // The port in use, so that "Применить" without a new choice keeps it.
    NAMECOM->setEditText(PortName.empty() ? QString::fromUtf8("Выбирите порт")
                                          : QString::fromStdString(PortName));
    USBONOFF->setChecked(PortUsbAdapter != 0);
    // 115200 is selected too: with no button selected, "Применить" would
    // hand back no rate at all.
    for (auto [button, rate] : RateButtons(*this))
        if (rate == PortBaud) button->setChecked(true);
    filled_ = Shown();
    ChoiceEdited();
}

void TTUNECOMWND::APPLYTYNECOMClick() {
    TuneComChoice.name = NAMECOM->currentText().toStdString();
    if (USBONOFF->checkState() == Qt::Checked) TuneComChoice.usbAdapter = 1;
    if (USBONOFF->checkState() == Qt::Unchecked) TuneComChoice.usbAdapter = 0;
    bool chosen = false;
    for (auto [button, rate] : RateButtons(*this))
        if (button->isChecked()) {
            TuneComChoice.baud = rate;
            chosen = true;
        }
    // A rate never chosen in this run would be 0: keep the current one then.
    if (!chosen && TuneComChoice.baud == 0) TuneComChoice.baud = PortBaud;
    // The new rate takes effect at the next opening, which writes the line
    // format again from PortBaud.
    PortDcbText = LineFormatText(kLineFormat8N1, PortBaud);
    // The settings change under the open port: close it, so the next user
    // opens the chosen one (a forgotten descriptor would keep the device
    // locked against that opening).
    PortClose();
    applied_ = true;
    accept();
}

bool TTUNECOMWND::TakeChoice() const {
    if (!applied_) return false;
    PortName = TuneComChoice.name;
    PortUsbAdapter = TuneComChoice.usbAdapter;
    PortBaud = TuneComChoice.baud;
    return true;
}
