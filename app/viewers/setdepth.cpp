#include "viewers/setdepth.h"

#include "viewers/ui_setdepth.h"

TSETDEPTH::TSETDEPTH(QWidget* parent) : TModalDialog(parent), ui_(new Ui::TSETDEPTH) {
    ui_->setupUi(this);
    DEPTH = ui_->DEPTH;
    SENS = ui_->SENS;
    OKBtn = ui_->OKBtn;
    CancelBtn = ui_->CancelBtn;
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TSETDEPTH::~TSETDEPTH() = default;
