#include "base/clearmemoryyesno.h"

#include <memory>

TCLEARMEMORYYESNO::TCLEARMEMORYYESNO(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    QFont f = StaticText1->font();
    f.setPixelSize(15);
    StaticText1->setFont(f);
    QPalette p = StaticText1->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    StaticText1->setPalette(p);
    // The focus starts on "Нет"; Enter goes to the focused button before the
    // default one (both buttons are auto-default).
    CancelBtn->setFocus();
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TCLEARMEMORYYESNO::~TCLEARMEMORYYESNO() = default;

bool AskClearMemory() {
    auto dialog = std::make_unique<TCLEARMEMORYYESNO>(nullptr);
    return dialog->ShowModal() == kModalOk;
}
