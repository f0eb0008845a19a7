#include "viewers/selectexport.h"

#include "base/textfit.h"
#include "viewers/ui_selectexport.h"

TSELECTEXPORT::TSELECTEXPORT(QWidget* parent)
    : TModalDialog(parent), ui_(std::make_unique<Ui::TSELECTEXPORT>()) {
    ui_->setupUi(this);
    // It gains nothing from growing: the size its buttons need, wide enough
    // for its whole caption.
    FixSizeWithCaption(*this);
    LASEX = ui_->LASEX;
    AGLEX = ui_->AGLEX;
    connect(LASEX, &QPushButton::clicked, this, &TSELECTEXPORT::LASEXClick);
    connect(AGLEX, &QPushButton::clicked, this, &TSELECTEXPORT::AGLEXClick);
}

TSELECTEXPORT::~TSELECTEXPORT() = default;

void TSELECTEXPORT::LASEXClick() {
    choice_ = kExportLas;
    accept();
}

void TSELECTEXPORT::AGLEXClick() {
    choice_ = kExportAgl;
    accept();
}
