#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "grafon/obj.h"
#include "mainwindow/zultmain.h"

namespace fs = std::filesystem;
using testsupport::ChangeDir;
using testsupport::RestoreWorkFolders;
using testsupport::TempDir;

TEST(MainWindow, CaptionButtonsAndTypeList) {
    RestoreWorkFolders folders;
    TempDir dir;
    ChangeDir cd(dir.path());
    TZULTMAIN w;
    EXPECT_EQ(ZULTMAIN, &w);
    EXPECT_EQ(w.windowTitle(), QString("Автономные приборы"));
    EXPECT_EQ(w.TUNECOMBTN->text(), QString("Поиск прибора"));
    EXPECT_EQ(w.TESTDEVBTN->text(), QString("Прибор"));
    EXPECT_EQ(w.READDATADEV->text(), QString("Чтение из прибора"));
    EXPECT_EQ(w.ReadFromFile->text(), QString("Чтение из файла"));
    EXPECT_TRUE(w.TUNECOMBTN->font().bold());

    // What the user picks from, in the order of the alphabet, each model once.
    const std::vector<std::string> types = {
        "БИХ",      "ВЕРОН",    "ГК",        "ГОЗ",       "ДИЭЛЬКОМЕТР",
        "ДОНК-3",   "ДОНК-5",   "ДОНК-5.2",  "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "КЕБ",
        "КЕБ3",     "КЕБ3-150", "КЕБ4",      "КЕБ6",      "КЕБ7",
        "ЛОФ",      "ЛОФ-И",    "ЛОФ-И2",    "ЛОФ3-С",    "ЛОФ3-Т",
        "ПЕЛ-32",   "ПЕЛ-32М",  "ПРИВЯЗЧИК", "РАСХОДОМЕР", "ТЕВО-42",
        "ФЕЛ-А",    "ФЕЛ-НМ-АД", "ФЕЛ-НМ-АС", "ФЕЛ-ОРП",  "ФЕЛ-ОРП1",
    };
    std::vector<std::string> shown;
    for (int i = 0; i < w.TYPEDEV->count(); ++i)
        shown.push_back(w.TYPEDEV->itemText(i).toStdString());
    EXPECT_EQ(shown, types);
    // No type is chosen until the user or the search chooses one: the box
    // shows its prompt, not the first type.
    EXPECT_EQ(w.TYPEDEV->currentIndex(), -1);
    EXPECT_EQ(w.TYPEDEV->placeholderText(), QString("Выберите тип прибора"));
    {
        w.show();
        QApplication::processEvents();
        QStyleOptionComboBox option;
        option.initFrom(w.TYPEDEV);
        const QRect field = w.TYPEDEV->style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, w.TYPEDEV);
        EXPECT_GE(field.width(),
                  w.TYPEDEV->fontMetrics().horizontalAdvance(w.TYPEDEV->placeholderText()));
    }
    EXPECT_NE(GetHeadObj()->SearchObj("PARENT", "OBJ", 0), nullptr);
}

// Closing the main window ends the program's loop, while another window (a
// viewer) is open, and closes that window too.
TEST(MainWindow, ClosingItEndsTheProgram) {
    RestoreWorkFolders folders;
    TempDir dir;
    ChangeDir cd(dir.path());
    TZULTMAIN w;
    w.show();
    QWidget viewer;
    viewer.show();
    QTimer::singleShot(0, &w, &QWidget::close);
    // Only a guard, should the loop never end.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(120000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(viewer.isVisible());
}

// The instrument table lists the models in the order of the type box.
TEST(MainWindow, TypeListIsTheInstrumentTable) {
    std::vector<std::string_view> box;
    for (std::string_view t : TypeBoxItems())
        if (std::find(box.begin(), box.end(), t) == box.end()) box.push_back(t);
    std::vector<std::string_view> table;
    for (const Instrument& i : Instruments())
        if (i.typeBox) table.push_back(i.name);
    EXPECT_EQ(table, box);
}

TEST(MainWindow, WorkFoldersAreMadeWithoutChangingTheCurrentFolder) {
    struct Case {
        const char* what;
        bool data, base, klb;
    };
    const Case cases[] = {
        {"empty start folder", false, false, false},
        {"Данные without База", true, false, false},
        {"everything present", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreWorkFolders folders;
        TempDir dir;
        const fs::path data = dir.path() / "Данные";
        if (c.data) fs::create_directory(data);
        if (c.base) fs::create_directory(data / "База");
        if (c.klb) fs::create_directory(data / "Колибровки");
        ChangeDir cd(dir.path());
        const fs::path before = fs::current_path();
        { TZULTMAIN w; }
        EXPECT_EQ(fs::current_path(), before);
        EXPECT_TRUE(fs::is_directory(data / "База"));
        EXPECT_TRUE(fs::is_directory(data / "Колибровки"));
        for (const fs::path& g : {DataFolder, SetupIniFolder, KlbBaseFolder, SettingsFolder}) {
            EXPECT_TRUE(g.is_absolute());
            EXPECT_TRUE(fs::equivalent(g, data));
        }
    }
}

TEST(MainWindow, OptionsAreSubstrings) {
    testsupport::Restore options(CommandLineOptions, "x/allchannels /nodiv");
    EXPECT_TRUE(HasOption("/all"));
    EXPECT_TRUE(HasOption("/nodiv"));
    EXPECT_FALSE(HasOption("/modbus"));
}
