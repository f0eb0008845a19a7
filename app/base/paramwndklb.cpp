#include "base/paramwndklb.h"

#include "base/userio.h"

TPARAMWNDKLB::TPARAMWNDKLB(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    setFixedSize(size());
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<int> ReadStepCount(const QString& text, const std::string& field,
                                 std::string* fault) {
    const QString t = text.left(9).trimmed();
    bool ok = false;
    const long n = t.toLong(&ok);
    std::string why;
    if (!ok)
        why = "\"" + field + "\": введено не целое число \"" + text.toStdString() + "\"";
    else if (n < 1 || n > kMaxCalibrationSteps)
        why = "\"" + field + "\": число шагов должно быть от 1 до " +
              std::to_string(kMaxCalibrationSteps);
    if (!why.empty()) {
        if (fault) *fault = why;
        return std::nullopt;
    }
    return int(n);
}

bool AskStepCounts(QWidget* parent, TPARAMWNDKLB& dialog, int& temperatureSteps,
                   int& pressureSteps) {
    for (;;) {
        if (dialog.ShowModal() != kModalOk) return false;
        std::string fault;
        const std::optional<int> nt =
            ReadStepCount(dialog.LabelStepT->text(), "Шагов по температуре", &fault);
        const std::optional<int> np =
            nt ? ReadStepCount(dialog.LabelStepP->text(), "Шагов по давлению", &fault)
               : std::nullopt;
        if (nt && np) {
            temperatureSteps = *nt;
            pressureSteps = *np;
            return true;
        }
        ShowWarning(parent, fault);
    }
}
