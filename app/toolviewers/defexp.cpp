#include "toolviewers/defexp.h"

#include "base/textfit.h"
#include "toolviewers/ui_defexp.h"

TDEFEXP::TDEFEXP(QWidget* parent) : TModalDialog(parent), ui_(std::make_unique<Ui::TDEFEXP>()) {
    ui_->setupUi(this);
    // It gains nothing from growing: the size its buttons need, wide enough
    // for its whole caption.
    FixSizeWithCaption(*this);
    DATEX = ui_->DATEX;
    LASEX = ui_->LASEX;
    AGLEX = ui_->AGLEX;
    TXTEX = ui_->TXTEX;
    connect(DATEX, &QPushButton::clicked, this, &TDEFEXP::DATEXClick);
    connect(LASEX, &QPushButton::clicked, this, &TDEFEXP::LASEXClick);
    connect(AGLEX, &QPushButton::clicked, this, &TDEFEXP::AGLEXClick);
    connect(TXTEX, &QPushButton::clicked, this, &TDEFEXP::TXTEXClick);
}

TDEFEXP::~TDEFEXP() = default;

void TDEFEXP::Choose(uint8_t choice) {
    choice_ = choice;
    accept();
}
