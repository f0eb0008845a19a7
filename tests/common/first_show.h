#pragma once
// The first show of a window whose curves were fitted before it showed.
//
// ShownSmaller: a desktop whose window frame takes part of the screen:
// while one lives, each top-level window that is about to show and passes
// its test gets less room than it asked for (GiveLessRoom), so a window
// laid out and fitted before it shows is shown at another size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/legendflt.h"

namespace testsupport {

// What such a desktop does to a window: 40 points less height, not
// maximized.
inline void GiveLessRoom(QWidget* w) {
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(w->geometry().adjusted(0, 40, 0, 0));
}

class ShownSmaller : public QObject {
  public:
    explicit ShownSmaller(std::function<bool(QWidget*)> which) : which_(std::move(which)) {
        qApp->installEventFilter(this);
    }
    ~ShownSmaller() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->isWindow() && which_(w)) GiveLessRoom(w);
        return false;
    }

  private:
    std::function<bool(QWidget*)> which_;
};

// Checks that each curve whose ordinate shows its range (its legend drew
// two different ends) is drawn whole: the legend spans its smallest and
// largest value. Returns how many curves were checked.
inline int ExpectCurvesShownWhole(const std::vector<DATAFLOAT*>& curves) {
    int checked = 0;
    for (DATAFLOAT* c : curves) {
        const LEGENDFLT* legend = c ? c->LegendFlt() : nullptr;
        if (!legend || c->NumbElements() < 2 || legend->UpperValue == legend->LowerValue) continue;
        SCOPED_TRACE(c->NameStr());
        EXPECT_FLOAT_EQ(legend->LowerValue, DATAFLOAT::ReadValue(c->MinValue()));
        EXPECT_GE(legend->UpperValue, DATAFLOAT::ReadValue(c->MaxValue()));
        ++checked;
    }
    return checked;
}

}  // namespace testsupport
