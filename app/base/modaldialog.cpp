#include "base/modaldialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "base/textfit.h"

TModalDialog::TModalDialog(QWidget* parent) : QDialog(parent) {
    KeepCaptionWhole(*this);
}

int TModalDialog::ShowModal() {
    modalResult_ = exec() == QDialog::Accepted ? kModalOk : kModalCancel;
    return modalResult_;
}

void TModalDialog::showEvent(QShowEvent* e) {
    // Before QDialog picks a default button of its own, which it does once
    // the dialog is shown and none is marked.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    if (std::none_of(buttons.begin(), buttons.end(), [this](const QPushButton* b) {
            return b->window() == this && b->isDefault();
        }))
        for (QPushButton* b : buttons)
            if (b->window() == this) b->setAutoDefault(false);
    if (!parentWidget()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(e);
}
