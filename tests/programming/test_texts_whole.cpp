// Texts of the programming windows shown whole and apart: every scenario tab
// of the scenario editor, "Интервал" above "Час" in the schedule window, and
// a number dialog's question in its caption.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTest>

#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/textfit.h"
#include "common/support.h"
#include "programming/scenarioeditor.h"
#include "programming/scenariopages.h"
#include "programming/setupdevice.h"

namespace {

// Each tab of every task shows its whole name: no scrolling of the tabs, no
// eliding, and each tab as long as its text.
TEST(ProgrammingTexts, EveryScenarioTabShowsItsName) {
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> ini{SetupIniFolder, dir.path()};
    TdlgwndScenar d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (int t = 0; t < kScenarioTasks; ++t) {
        d.Tasks->setCurrentIndex(t);
        QTabWidget* scenarios = d.task[size_t(t)]->Scenarios;
        QTabBar* bar = scenarios->tabBar();
        ASSERT_EQ(bar->count(), kScenariosPerTask);
        const QFontMetrics fm(bar->font());
        for (int s = 0; s < bar->count(); ++s) {
            SCOPED_TRACE(bar->tabText(s).toStdString());
            const QRect tab = bar->tabRect(s);
            EXPECT_TRUE(bar->rect().contains(tab)) << tab.y() << "+" << tab.height() << " in "
                                                   << bar->height();
            // West tabs run upward: the text along the tab's height.
            EXPECT_GE(tab.height(), fm.horizontalAdvance(bar->tabText(s)));
        }
    }
}

// The group box "Интервал" spans the grid from its first row: its title
// stands above the labels "Час", "Мин" and "Сек", not over them.
TEST(ProgrammingTexts, IntervalTitleStandsAboveHour) {
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> ini{SetupIniFolder, dir.path()};
    TSETUPDEVICE d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* box = d.findChild<QGroupBox*>("GroupBox1");
    ASSERT_NE(box, nullptr);
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QRect titleInDialog(box->mapTo(&d, title.topLeft()), title.size());
    for (const char* name : {"LabelH", "LabelM", "LabelS"}) {
        auto* label = d.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        const QRect at(label->mapTo(&d, QPoint(0, 0)), label->size());
        // The label's text (centred in it) lies below the title.
        const QFontMetrics fm(label->font());
        const int textTop = at.center().y() - fm.height() / 2;
        EXPECT_GE(textTop, titleInDialog.bottom()) << name;
    }
}

// A number dialog widens to the caption its caller gives it, as the key P
// limit's "Верхний предел давления".
TEST(ProgrammingTexts, NumberDialogFitsItsCaption) {
    TInputNumber dialog;
    dialog.setWindowTitle("Верхний предел давления");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_GE(dialog.width(), CaptionWidth(dialog.windowTitle()));
}

}  // namespace
