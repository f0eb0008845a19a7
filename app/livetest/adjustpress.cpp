#include "livetest/adjustpress.h"

TADJPRESS* ADJPRESS = nullptr;

TADJPRESS::TADJPRESS(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TADJPRESS::~TADJPRESS() {
    if (ADJPRESS == this) ADJPRESS = nullptr;
}
