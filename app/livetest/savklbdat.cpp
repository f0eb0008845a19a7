#include "livetest/savklbdat.h"

#include <QCloseEvent>

TSAVEKLBDAT::TSAVEKLBDAT(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    connect(Button0, &QPushButton::clicked, this, [this] {
        choice_ = KlbDataChoice::SaveCalibration;
        accept();
    });
    connect(Button1, &QPushButton::clicked, this,
            [this] { Choose(KlbDataChoice::WriteToDevice, 3); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { Choose(KlbDataChoice::EraseInDevice, 4); });
    connect(Button3, &QPushButton::clicked, this, [this] { Choose(KlbDataChoice::SaveData, 2); });
}

TSAVEKLBDAT::~TSAVEKLBDAT() = default;

void TSAVEKLBDAT::Choose(KlbDataChoice choice, int mode) {
    choice_ = choice;
    emit ModeChosen(uint8_t(mode));
    reject();
}

void TSAVEKLBDAT::closeEvent(QCloseEvent* event) {
    if (choice_ == KlbDataChoice::None) closedByFrame_ = true;
    TModalDialog::closeEvent(event);
}
