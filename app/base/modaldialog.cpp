#include "base/modaldialog.h"

#include <QGuiApplication>
#include <QScreen>

#include "base/textfit.h"

TModalDialog::TModalDialog(QWidget* parent) : QDialog(parent) {
    KeepCaptionWhole(*this);
}

int TModalDialog::ShowModal() {
    modalResult_ = exec() == QDialog::Accepted ? kModalOk : kModalCancel;
    return modalResult_;
}

void TModalDialog::showEvent(QShowEvent* e) {
    if (!parentWidget()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(e);
}
