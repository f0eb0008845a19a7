#include "viewers/infoprn.h"

TINFOPRN::TINFOPRN(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TINFOPRN::~TINFOPRN() = default;
