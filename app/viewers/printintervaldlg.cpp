#include "viewers/printintervaldlg.h"

TPRINTINTERVALDLG* PRINTINTERVALDLG = nullptr;

TPRINTINTERVALDLG::TPRINTINTERVALDLG(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TPRINTINTERVALDLG::~TPRINTINTERVALDLG() {
    if (PRINTINTERVALDLG == this) PRINTINTERVALDLG = nullptr;
}
