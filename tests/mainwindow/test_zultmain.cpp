#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "common/support.h"
#include "grafon/obj.h"
#include "mainwindow/zultmain.h"

namespace fs = std::filesystem;
using testsupport::ChangeDir;
using testsupport::TempDir;

TEST(MainWindow, CaptionButtonsAndTypeList) {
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

    ASSERT_EQ(w.TYPEDEV->count(), 31);
    const std::vector<std::string_view> kDeviceTypes = TypeBoxItems();
    for (size_t i = 0; i < kDeviceTypes.size(); ++i)
        EXPECT_EQ(w.TYPEDEV->itemText(int(i)).toStdString(), kDeviceTypes[i]);
    EXPECT_EQ(w.TYPEDEV->itemText(28), QString("ЛОФ3-С"));
    EXPECT_EQ(w.TYPEDEV->itemText(29), QString("ЛОФ3-Т"));
    EXPECT_EQ(w.TYPEDEV->itemText(30), QString("КЕБ7"));
    EXPECT_NE(GetHeadObj()->SearchObj("PARENT", "OBJ", 0), nullptr);
}

// Closing the main window ends the program's loop, while another window (a
// viewer) is open, and closes that window too.
TEST(MainWindow, ClosingItEndsTheProgram) {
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

TEST(MainWindow, BothLof3SItemsSetTheSameType) {
    TempDir dir;
    ChangeDir cd(dir.path());
    TZULTMAIN w;
    w.show();
    w.TYPEDEV->show();
    std::string chosen[2];
    int items[2] = {8, 28};
    for (int k = 0; k < 2; ++k) {
        DeviceModelName.clear();
        w.TYPEDEV->setCurrentIndex(items[k]);
        emit w.TYPEDEV->activated(items[k]);
        chosen[k] = DeviceModelName;
    }
    EXPECT_EQ(chosen[0], "ЛОФ3-С");
    EXPECT_EQ(chosen[0], chosen[1]);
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
        TempDir dir;
        const fs::path data = dir.path() / "Данные";
        if (c.data) fs::create_directory(data);
        if (c.base) fs::create_directory(data / "База");
        if (c.klb) fs::create_directory(data / "Колибровки");
        ChangeDir cd(dir.path());
        const fs::path before = fs::current_path();
        {
            TZULTMAIN w;
        }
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
    CommandLineOptions = "x/allchannels /nodiv";
    EXPECT_TRUE(HasOption("/all"));
    EXPECT_TRUE(HasOption("/nodiv"));
    EXPECT_FALSE(HasOption("/modbus"));
    CommandLineOptions.clear();
}
