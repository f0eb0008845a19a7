#include "base/numberdialog.h"

#include <QLabel>
#include <cmath>

#include "base/inputnumber.h"
#include "base/userio.h"

std::optional<float> ParseUserNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38) return std::nullopt;
    return static_cast<float>(v);
}

namespace {

// The shown dialog's number; a text that is not one is reported.
std::optional<float> NumberOf(TInputNumber& dialog, QWidget* parent) {
    if (dialog.ShowModal() != kModalOk) return std::nullopt;
    const std::optional<float> v = ParseUserNumber(dialog.NUMBER->text());
    if (!v)
        ShowWarning(parent, "Введено не число: \"" + dialog.NUMBER->text().toStdString() + "\"");
    return v;
}

}  // namespace

std::optional<float> AskNumber(QWidget* parent, const std::string& caption,
                               const std::string& proposal) {
    TInputNumber dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    if (!proposal.empty()) dialog.NUMBER->setText(QString::fromStdString(proposal));
    return NumberOf(dialog, parent);
}

void ShowValueHint(TInputNumber& dialog, const char* hint) {
    dialog.NUMBER->clear();
    dialog.NUMBER->setPlaceholderText(QString::fromUtf8(hint));
}

void ShowDialogNote(TInputNumber& dialog, const std::string& note) {
    auto* label = new QLabel(QString::fromStdString(note), &dialog);
    label->setObjectName("NOTE");
    dialog.verticalLayout->insertWidget(0, label);
}

std::optional<float> AskValue(QWidget* parent, const std::string& caption, const char* hint,
                              const std::string& note) {
    TInputNumber dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    ShowValueHint(dialog, hint);
    if (!note.empty()) ShowDialogNote(dialog, note);
    return NumberOf(dialog, parent);
}

std::optional<std::string> AskText(QWidget* parent, const std::string& caption,
                                   const std::string& text) {
    TInputNumber dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.NUMBER->setText(QString::fromStdString(text));
    if (dialog.ShowModal() != kModalOk) return std::nullopt;
    return dialog.NUMBER->text().toStdString();
}
