#include "viewers/printintervaldlg.h"

TPRINTINTERVALDLG::TPRINTINTERVALDLG(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TPRINTINTERVALDLG::~TPRINTINTERVALDLG() = default;
