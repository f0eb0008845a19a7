#include "base/inputnumber.h"

#include <QEvent>

#include "base/textfit.h"

TInputNumber* InputNumber = nullptr;

TInputNumber::TInputNumber(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TInputNumber::~TInputNumber() {
    if (InputNumber == this) InputNumber = nullptr;
}

void TInputNumber::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange) setMinimumWidth(CaptionWidth(windowTitle()));
    TModalDialog::changeEvent(e);
}
