/*
 * Asks the user for a number in a modal dialog and turns the typed text into a finite float or
 * nothing.
 */
#include "survey/numberdialog.h"

#include <cmath>

#include "base/inputnumber.h"
#include "base/userio.h"

std::optional<float> ParseUserNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Checked as double before narrowing: "1e39" parses, but lies beyond float's range of about
    // 3.4e38.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38) return std::nullopt;
    return static_cast<float>(v);
}

std::optional<float> AskNumber(QWidget* parent, const std::string& caption) {
    TInputNumber dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    if (dialog.ShowModal() != kModalOk) return std::nullopt;
    const std::optional<float> v = ParseUserNumber(dialog.NUMBER->text());
    if (!v)
        ShowWarning(parent, "Введено не число: \"" + dialog.NUMBER->text().toStdString() + "\"");
    return v;
}
