/*
 * Builds two stacked arrow buttons and turns a click on either into a bounded change of the
 * associated box's number, followed by two signals.
 */
#include "toolviewers/defectoscopeupdown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "toolviewers/defectoscopecurves.h"

ChannelUpDown::ChannelUpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int by : {+1, -1}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(by > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFixedSize(16, 11);
        arrow->setObjectName(by > 0 ? "up" : "down");
        layout->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, by] { Step(by); });
    }
}

void ChannelUpDown::Step(int by) {
    if (box_) {
        // Clamping before the step matters too: with a maximum of 26, a box read as 40 steps down
        // to 25, not 26.
        const int now = std::clamp(ParseChannelText(box_->text().toStdString()), 0, max_);
        box_->setText(QString::number(std::clamp(now + by, 0, max_)));
    }
    emit stepped(by);
    emit clicked();
}
