#include "viewers/stepvisual.h"

TSTEPVISUAL::TSTEPVISUAL(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TSTEPVISUAL::~TSTEPVISUAL() = default;
