#include "base/timedev.h"

TTIMEDEV* TIMEDEV = nullptr;

TTIMEDEV::TTIMEDEV(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TTIMEDEV::~TTIMEDEV() {
    if (TIMEDEV == this) TIMEDEV = nullptr;
}
