// Enter in the main window: the button that has the focus (moved there by
// Tab) is pressed, as Space presses it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <string>

#include "base/buttonkeys.h"
#include "base/globals.h"
#include "base/userio.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "mainwindow/zultmain.h"

namespace {

TEST(MainWindowKeys, EnterPressesTheFocusedButton) {
    testsupport::RestoreWorkFolders folders;
    testsupport::TempDir dir;
    testsupport::ChangeDir cd(dir.path());
    testsupport::Restore<std::string> model(DeviceModelName, "");
    InstallButtonKeys();
    // Without a type each instrument button only warns.
    std::vector<std::string> warnings;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
        warnings.push_back(text);
    };
    TZULTMAIN w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (QToolButton* button : {w.TESTDEVBTN, w.READDATADEV}) {
        SCOPED_TRACE(button->text().toStdString());
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
        QSignalSpy pressed(button, &QToolButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(pressed.size(), 1);
    }
    EXPECT_EQ(warnings.size(), 2u);
    ResetIo();
}

// A type with no action of its own (a noise-meter record read from a file
// after another instrument was found) is told why "Прибор" does nothing,
// where the status line still named the instrument found before.
TEST(MainWindowKeys, DeviceButtonTellsATypeWithNoAction) {
    testsupport::RestoreWorkFolders folders;
    testsupport::TempDir dir;
    testsupport::ChangeDir cd(dir.path());
    testsupport::Restore<std::string> model(DeviceModelName, "");
    std::vector<std::string> warnings;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
        warnings.push_back(text);
    };
    TZULTMAIN w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.SBMAIN->showMessage(QString::fromUtf8("КЕБ4 найден"));
    DeviceModelName = "ШУМОМЕР";
    QTest::mouseClick(w.TESTDEVBTN, Qt::LeftButton);
    const std::string told =
        "У прибора типа \"ШУМОМЕР\" нет действий кнопки \"Прибор\": найдите прибор кнопкой "
        "\"Поиск прибора\" или выберите его тип в списке";
    EXPECT_EQ(warnings, std::vector<std::string>{told});
    EXPECT_EQ(w.SBMAIN->currentMessage().toStdString(), told);
    ResetIo();
}

}  // namespace
