#include "base/clearmemoryyesno.h"

TCLEARMEMORYYESNO::TCLEARMEMORYYESNO(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    QFont f = StaticText1->font();
    f.setPixelSize(15);
    StaticText1->setFont(f);
    QPalette p = StaticText1->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    StaticText1->setPalette(p);
    // Enter goes to the focused button before the default one.
    CancelBtn->setFocus();
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TCLEARMEMORYYESNO::~TCLEARMEMORYYESNO() = default;
