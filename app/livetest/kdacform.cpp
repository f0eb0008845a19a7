#include "livetest/kdacform.h"

#include <cstdio>

#include "base/progressform.h"
#include "base/userio.h"
#include "livetest/feusettings.h"

namespace {

void Exchange(QWidget* parent, const std::function<void()>& work) {
    RunWithProgress(
        parent, "Расчёт Кцап", [&](ProgressChannel&) { work(); }, false);
}

}  // namespace

TKDACFORM::TKDACFORM(float& dacCoefficient, QWidget* parent)
    : QDialog(parent), dacCoefficient_(dacCoefficient) {
    setupUi(this);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    SpeedButton2Click();
}

TKDACFORM::~TKDACFORM() {
    FormDeactivate();
}

void TKDACFORM::SpeedButton2Click() {
    FeuReading reading;
    Exchange(this, [&] { reading = ReadDacCode(); });
    if (reading.coefficient) dacCoefficient_ = *reading.coefficient;
    UFEUED->setText(QString::fromStdString(reading.text));
}

void TKDACFORM::SpeedButton1Click() {
    const QString typed = UFEUED->text();
    float coefficient = dacCoefficient_;
    std::string shown;
    Exchange(this, [&] { shown = WriteDacCode(typed, coefficient); });
    dacCoefficient_ = coefficient;
    UFEUED->setText(QString::fromStdString(shown));
}

void TKDACFORM::SpeedButton3Click() {
    const QString code = UFEUED->text(), volts = UFEU->text();
    if (!DacCoefficientOf(code, volts)) {
        // The coefficient is volts / code: a code of 0 has none.
        ShowWarning(this,
                    "Кцап не рассчитан: код ЦАП должен быть числом больше 0, "
                    "напряжение — числом больше 0");
        return;
    }
    DacCoefficientSave save;
    Exchange(this, [&] { save = SaveDacCoefficient(code, volts); });
    if (save.coefficient) dacCoefficient_ = *save.coefficient;
    char text[128];
    if (save.fault.empty()) {
        std::snprintf(text, sizeof text, "Кцап=%f записан в прибор", double(*save.coefficient));
        Io().message(this, windowTitle().toStdString(), text, MessageKind::Information);
    } else {
        ShowError(this, "Кцап не записан в прибор: " + save.fault);
    }
    accept();
}

void TKDACFORM::done(int result) {
    FormDeactivate();
    QDialog::done(result);
}

void TKDACFORM::FormDeactivate() {
    if (deactivated_) return;
    deactivated_ = true;
    Exchange(this, [] { SwitchFeuOff(true); });
}
