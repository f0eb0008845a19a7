#include "viewers/tuneinterval.h"

#include <QToolButton>
#include <cmath>
#include <cstdio>

#include "grafon/datafloat.h"
#include "viewers/ui_tuneinterval.h"

namespace {

// Moves an element one step within 1 .. count - 1.
void Step(unsigned long& element, bool next, DATAFLOAT* curve) {
    const unsigned long n = curve ? curve->NumbElements() : 0;
    if (next && element + 1 < n) ++element;
    if (!next && element > 1) --element;
}

}  // namespace

std::string IntervalTimeText(double t) {
    const int d = int(std::trunc(t / 1440));
    const int h = int(std::trunc((t - d * 1440.0) / 60));
    const int m = int(std::trunc(t - d * 1440.0 - h * 60.0));
    const int s = int(std::trunc((t - d * 1440.0 - h * 60.0 - m) * 60));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02dд:%02dч:%02dм:%02dс", d, h, m, s);
    return buf;
}

std::string IntervalDepthText(double metres) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0.2fм", metres);
    return buf;
}

TTUNEINTERVAL::TTUNEINTERVAL(QWidget* parent)
    : TModalDialog(parent), ui_(std::make_unique<Ui::TTUNEINTERVAL>()) {
    ui_->setupUi(this);
    TIMEBEG = ui_->TIMEBEG;
    DEPTHBEG = ui_->DEPTHBEG;
    TIMEEND = ui_->TIMEEND;
    DEPTHEND = ui_->DEPTHEND;
    INCDECBEG = ui_->INCDECBEG;
    INCDECEND = ui_->INCDECEND;
    OKBtn = ui_->OKBtn;
    CancelBtn = ui_->CancelBtn;
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->INCDECBEGNext, &QToolButton::clicked, this, [this] { INCDECBEGClick(true); });
    connect(ui_->INCDECBEGPrevious, &QToolButton::clicked, this, [this] { INCDECBEGClick(false); });
    connect(ui_->INCDECENDNext, &QToolButton::clicked, this, [this] { INCDECENDClick(true); });
    connect(ui_->INCDECENDPrevious, &QToolButton::clicked, this, [this] { INCDECENDClick(false); });
    // Enter does what the frame shows: the dialog opens with the focus on
    // the framed "Применить", a click on an arrow leaves the focus where it
    // was, and while Tab has put the focus on an arrow (which Enter then
    // presses) "Применить" gives up its frame.
    for (QToolButton* arrow :
         {ui_->INCDECBEGPrevious, ui_->INCDECBEGNext, ui_->INCDECENDPrevious, ui_->INCDECENDNext}) {
        arrow->setFocusPolicy(Qt::TabFocus);
        arrow->installEventFilter(this);
    }
    setTabOrder(OKBtn, CancelBtn);
    OKBtn->setFocus();
}

bool TTUNEINTERVAL::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) OKBtn->setDefault(false);
    if (event->type() == QEvent::FocusOut) OKBtn->setDefault(true);
    return TModalDialog::eventFilter(watched, event);
}

TTUNEINTERVAL::~TTUNEINTERVAL() = default;

void TTUNEINTERVAL::INCDECBEGClick(bool next) {
    Step(BeginElement, next, DepthCurve);
    ShowElements();
}

void TTUNEINTERVAL::INCDECENDClick(bool next) {
    Step(EndElement, next, DepthCurve);
    ShowElements();
}

void TTUNEINTERVAL::ShowElements() {
    if (!DepthCurve) return;
    const unsigned long n = DepthCurve->NumbElements();
    auto show = [&](unsigned long e, QLabel* time, QLabel* depth) {
        if (e < 1 || e >= n) return;
        time->setText(QString::fromStdString(IntervalTimeText(DepthCurve->GetIndex(e, 1))));
        depth->setText(QString::fromStdString(
            IntervalDepthText(DATAFLOAT::ReadValue(DepthCurve->GetData(e, 1)))));
    };
    show(BeginElement, TIMEBEG, DEPTHBEG);
    show(EndElement, TIMEEND, DEPTHEND);
}
