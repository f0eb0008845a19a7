// Texts that show whole and windows that fit the screen: the survey window's
// value lists, the record dialog's tree, message box captions, and the size
// of every main window on a 1366×768 screen (1920×1080 follows). Each window
// is also saved as a picture under the temporary folder for a look by eye.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/texteditor.h"
#include "base/userio.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "grafon/obj.h"
#include "mainwindow/zultmain.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "viewers/datadevvis.h"
#include "survey/valuelist.h"

namespace fs = std::filesystem;

namespace {

// The smaller screen, less a title bar and a panel of about two lines of
// text each.
QSize Usable() {
    const int lines = 4 * QFontMetrics(QApplication::font()).height();
    return {1366, 768 - lines};
}

OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// Every key and value of the survey window's lists shows whole, and the two
// columns fit inside the list without scrolling sideways.
TEST(TextFits, SurveyValueListsShowTheirKeysWhole) {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("подгонка", 29000000.0L));
    ASSERT_TRUE(w);
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The rows a live survey writes, with values as wide as they come.
    const std::pair<const char*, const char*> rows[] = {
        {"Время прибора", "23:59:59 31.12.2099 "},
        {"Время записи", "0:23:59:59"},
        {"Время наработки прибора", "999:23:59"},
        {"Шаг регистрации", "3600 сек"},
        {"Номер прибора", "65535"},
        {"Измерений", "4294967295"},
        {"P,МПа", "-123456.7890"},
    };
    for (const auto& [key, value] : rows)
        SetRowValue(w->ValueListEditor, QString::fromUtf8(key), QString::fromUtf8(value));
    SetRowValue(w->SPAD_ValueListEditor, "A26", "-2147483648");
    QApplication::processEvents();
    testsupport::PictureOnFailure picture(w->grab(), "textfit_values.png");

    for (QTableWidget* list : {w->ValueListEditor, w->SPAD_ValueListEditor}) {
        SCOPED_TRACE(list->objectName().toStdString());
        for (int r = 0; r < list->rowCount(); ++r)
            for (int c = 0; c < 2; ++c) {
                const QTableWidgetItem* item = list->item(r, c);
                if (!item) continue;
                const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : list->font();
                const int text = QFontMetrics(font).horizontalAdvance(item->text());
                EXPECT_GT(list->columnWidth(c), text) << item->text().toStdString();
            }
        EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width())
            << "the list scrolls sideways";
        if (!list->horizontalHeader()->isHidden()) {
            const QFontMetrics fm(list->horizontalHeader()->font());
            for (int c = 0; c < 2; ++c) {
                const QString title = list->horizontalHeaderItem(c)->text();
                EXPECT_GT(list->columnWidth(c), fm.horizontalAdvance(title)) << title.toStdString();
            }
        }
    }
}

// Two records whose names differ only at the end both show whole in the
// record dialog's tree, and each tells its name as a tooltip.
TEST(TextFits, RecordTreeShowsWholeNames) {
    testsupport::TempDir dir;
    testsupport::Restore data(DataFolder, dir / "Данные");
    testsupport::Restore delay(RecordDialogStartDelayMs, 0);
    const char* names[] = {"ВЕРОН №1234 от 12.03.2024 10-15-00 замер на забое.dev",
                           "ВЕРОН №1234 от 12.03.2024 10-15-00 замер на забое-2.dev"};
    const fs::path folder = DataFolder / "База" / "Месторождение Северное" / "Скважина 101";
    fs::create_directories(folder);
    for (const char* n : names) testsupport::WriteFileBytes(folder / n, "x");
    {
        TSAVEDATSETUP d(0);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.TREEBASE->expandAll();
        for (const char* n : names) {
            SCOPED_TRACE(n);
            const auto items =
                d.TREEBASE->findItems(QString::fromUtf8(n), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(items.size(), 1);
            QTreeWidgetItem* item = items[0];
            EXPECT_EQ(item->toolTip(0), item->text(0));
            int depth = 0;
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
            const int needed = depth * d.TREEBASE->indentation() +
                               QFontMetrics(d.TREEBASE->font()).horizontalAdvance(item->text(0));
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.TREEBASE->columnWidth(0) > needed; }, 2000))
                << d.TREEBASE->columnWidth(0) << " < " << needed;
        }
        testsupport::PictureOnFailure picture(d.grab(), "textfit_tree.png");
    }
}

// A message box is wide enough for its caption in a title bar, with room for
// the bar's buttons, however short its text.
TEST(TextFits, MessageBoxShowsItsCaptionWhole) {
    ResetIo();
    for (const char* text : {"Нет", "Файл уже существует. Продолжить ?"}) {
        SCOPED_TRACE(text);
        int width = 0;
        QString title;
        QPixmap shot;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
                return;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
                width = box->width();
                title = box->windowTitle();
                shot = box->grab();
                box->done(QMessageBox::No);
            }
        });
        Io().askYesNo(nullptr, "Предупреждение", text, YesNoDefault::Yes);
        testsupport::PictureOnFailure picture(shot, "textfit_message.png");
        EXPECT_EQ(title, "Предупреждение");
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        // Icon, three buttons and the frame: about two lines of text each.
        EXPECT_GE(width, fm.horizontalAdvance(title) + 8 * fm.height());
    }
}

// Every main window starts whole on a 1366×768 screen and can be made no
// smaller than its layout allows there.
TEST(TextFits, WindowsFitA1366By768Screen) {
    Root();
    const QSize usable = Usable();
    auto check = [&](QWidget& w, const char* name) {
        SCOPED_TRACE(name);
        // The size it is made with, which it takes when not maximised.
        EXPECT_LE(w.width(), usable.width());
        EXPECT_LE(w.height(), usable.height());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QSize least = w.minimumSize().expandedTo(w.minimumSizeHint());
        EXPECT_LE(least.width(), usable.width()) << least.width();
        EXPECT_LE(least.height(), usable.height()) << least.height();
        if (!(w.windowState() & Qt::WindowMaximized)) {
            EXPECT_LE(w.width(), usable.width());
            EXPECT_LE(w.height(), usable.height());
        }
        EXPECT_TRUE(w.isVisible());
        testsupport::PictureOnFailure picture(w.grab(), std::string("textfit_") + name + ".png");
    };
    {
        testsupport::RestoreWorkFolders folders;
        TZULTMAIN main;
        check(main, "main");
    }
    {
        // ВЕРОН with everything shown: the decay panel and the calibration table.
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("экран", 29000000.0L));
        w->CalibrArray->setVisible(true);
        check(*w, "survey");
    }
    {
        testsupport::TempDir dir;
        testsupport::Restore data(DataFolder, dir / "Данные");
        testsupport::Restore delay(RecordDialogStartDelayMs, 0);
        TSAVEDATSETUP d(0);
        check(d, "records");
    }
    {
        TProgressForm p;
        check(p, "progress");
    }
    {
        // The device-data viewer with the longest tool bar it has.
        DeviceModelName = "ТЕВО-42";
        RecordInHand.RecordTitle = "экран";
        auto v = std::make_unique<TDATADEVVIS>();
        check(*v, "viewer");
    }
    {
        TTextEditor e;
        check(e, "editor");
    }
}

}  // namespace
