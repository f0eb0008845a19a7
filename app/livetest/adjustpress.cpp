#include "livetest/adjustpress.h"

TADJPRESS::TADJPRESS(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TADJPRESS::~TADJPRESS() = default;
