#include "viewers/stepvisual.h"

TSTEPVISUAL* STEPVISUAL = nullptr;

TSTEPVISUAL::TSTEPVISUAL(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TSTEPVISUAL::~TSTEPVISUAL() {
    if (STEPVISUAL == this) STEPVISUAL = nullptr;
}
