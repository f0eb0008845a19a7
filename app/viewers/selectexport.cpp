#include "viewers/selectexport.h"

#include "ui_selectexport.h"

uint8_t ExportChoice = kExportNone;

TSELECTEXPORT::TSELECTEXPORT(QWidget* parent)
    : TModalDialog(parent), ui_(std::make_unique<Ui::TSELECTEXPORT>()) {
    ExportChoice = kExportNone;
    ui_->setupUi(this);
    setFixedSize(size());
    LASEX = ui_->LASEX;
    AGLEX = ui_->AGLEX;
    connect(LASEX, &QPushButton::clicked, this, &TSELECTEXPORT::LASEXClick);
    connect(AGLEX, &QPushButton::clicked, this, &TSELECTEXPORT::AGLEXClick);
}

TSELECTEXPORT::~TSELECTEXPORT() = default;

void TSELECTEXPORT::LASEXClick() {
    ExportChoice = kExportLas;
    accept();
}

void TSELECTEXPORT::AGLEXClick() {
    ExportChoice = kExportAgl;
    accept();
}
