// The record viewers as the user sizes them: at their least size the plot
// shows each curve's title and the time labels; shown maximized and then
// restored, a viewer lies on the screen, smaller than it, where it can be
// moved by its title bar (this test runs on a screen of 1920 x 1080 whose
// windows have frames).

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindowStateChangeEvent>
#include <string>

#include "base/firstshow.h"
#include "base/textfit.h"
#include "common/support.h"
#include "common/window_layout.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "library/printed_texts.h"
#include "viewer_support.h"
#include "viewers/selectexport.h"

namespace {

using viewertest::MakeViewer;

// The viewer's curves over minutes 0..100, each at a level of its own.
void Fill(TDATADEVVIS& v) {
    float level = 5;
    for (const std::string& name : viewertest::CurveNames(v)) {
        DATAFLOAT* c = v.Curve(name);
        for (int i = 0; i <= 100; ++i) {
            const float value = name == "Время" ? float(i) : level;
            c->SetData(&value, float(i));
        }
        level += 7;
    }
}

// КЕБ's viewer with its raw codes: four curves.
TEST(ViewerSizes, AtItsLeastSizeThePlotShowsEveryTitleAndTheTime) {
    {
        QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", true);
        layout::ShowAtLeastSize(*v);
        Fill(*v);
        PrintedTexts texts;
        v->ViewPlanshet()->RecordTexts(&texts);
        v->FullRedraw();
        v->ViewPlanshet()->RecordTexts(nullptr);
        texts = layout::FinalTexts(texts);
        testsupport::PictureOnFailure shot(v->grab(), "viewer_least_size.png");
        int titles = 0;
        for (const std::string& name : viewertest::CurveNames(*v)) {
            const std::string title = v->Curve(name)->LegParam().TITLEO.value_or("");
            if (title.empty() || title.starts_with("~")) continue;
            ++titles;
            EXPECT_TRUE(layout::Printed(texts, title)) << title;
        }
        EXPECT_GE(titles, 2);
        EXPECT_GE(layout::TimeLabels(texts), 2);
        ExpectTextsClear(texts, v->DVBOX->rect());
        viewertest::CloseViewer(v);
    }
}

// Maximized first, as a record opens, then restored, the desktop giving it
// back the maximized size (as desktops do with a window that was never
// shown at a size of its own): the window takes a size of its own, inside
// the screen.
TEST(ViewerSizes, RestoredFromMaximizedItLiesOnTheScreen) {
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", false);
    TakeMaximizedGeometry(v);
    const QRect maximized = v->geometry();
    ShowMaximizedOnce(v);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->isMaximized(); }));
    const QRect screen = v->screen()->availableGeometry();
    // The desktop's restore: the state it reports, then its geometry.
    v->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->isMaximized(); }));
    QApplication::processEvents();
    QWindowStateChangeEvent restored(Qt::WindowMaximized);
    QSpontaneKeyEvent::setSpontaneous(&restored);
    qApp->notify(v, &restored);
    v->setGeometry(maximized);
    const auto fits = [&] {
        const QRect frame = v->frameGeometry();
        return screen.contains(frame) && frame.width() < screen.width() &&
               frame.height() < screen.height();
    };
    EXPECT_TRUE(QTest::qWaitFor(fits));
    const QRect frame = v->frameGeometry();
    EXPECT_TRUE(fits()) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
                        << frame.height();
    EXPECT_GE(v->width(), v->minimumWidth());
    EXPECT_FALSE(v->isMaximized());
    viewertest::CloseViewer(v);
}

// "Экспортировать в . . . . ." shows its whole caption and does not grow:
// its two buttons are all it holds.
TEST(ViewerSizes, TheExportChoiceShowsItsCaptionAndKeepsItsSize) {
    TSELECTEXPORT d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_GE(d.width(), CaptionWidth(d.windowTitle()));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    layout::Grow(d);
    EXPECT_EQ(d.size(), d.minimumSize());
    // The buttons stand whole in the middle of the box.
    for (const QPushButton* b : {d.LASEX, d.AGLEX}) {
        EXPECT_GE(b->width(), b->sizeHint().width());
        const int left = b->mapTo(&d, QPoint()).x();
        EXPECT_NEAR(left, d.width() - left - b->width(), 2);
    }
}

}  // namespace
