// Enter in an editing field of each dialog that saves or writes something
// presses only the button its form marks as the default one, and in a
// dialog whose form marks none, no button at all: nothing is saved, written
// or sent that the user did not press. The buttons' own work is cut off for
// the test; only which button Enter pressed is looked at. (The dialogs whose
// only fields are a text or a table, where Enter edits, are not here.)
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/buttonkeys.h"
#include "base/globals.h"
#include "base/paramwndklb.h"
#include "base/setupkolibr.h"
#include "base/timedev.h"
#include "base/userio.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "livetest/kdacform.h"
#include "mainwindow/portdialog.h"
#include "programming/lof3ssetup.h"
#include "programming/scenarioeditor.h"
#include "programming/settimetool.h"
#include "programming/setupdevice.h"
#include "programming/setupfela.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"

namespace {

struct WritingDialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* enterPresses;  // the button the form marks as default; null: none
};

// The fields the user types into: line edits, editable combo boxes and spin
// boxes that are shown and enabled (a combo's or spin box's own edit counts
// as its box).
std::vector<QWidget*> Fields(QDialog& d) {
    std::vector<QWidget*> out;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (w->window() != &d || !w->isVisible() || !w->isEnabled()) continue;
        QWidget* parent = w->parentWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (!edit->isReadOnly() && !qobject_cast<QComboBox*>(parent) &&
                !qobject_cast<QAbstractSpinBox*>(parent))
                out.push_back(w);
        } else if (auto* box = qobject_cast<QComboBox*>(w); box && box->isEditable()) {
            out.push_back(w);
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            out.push_back(w);
        }
    }
    return out;
}

class WritingDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallButtonKeys();
        for (std::filesystem::path* folder :
             {&DataFolder, &SetupIniFolder, &KlbBaseFolder, &SettingsFolder})
            *folder = dir_.path();
        std::filesystem::create_directories(dir_.path() / "База");
        RecordDialogStartDelayMs = 0;
        ResetIo();
        Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
        Io().askYesNo = [](QWidget*, const std::string&, const std::string&) { return false; };
    }
    void TearDown() override { ResetIo(); }

    testsupport::RestoreWorkFolders folders_;
    testsupport::TempDir dir_;
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
    testsupport::Restore<std::string> model_{DeviceModelName};
};

TEST_F(WritingDialogs, EnterInAFieldPressesOnlyTheMarkedDefault) {
    float dac = 1;
    const WritingDialog dialogs[] = {
        {"Сохранение записи прибора",
         [] { return std::make_unique<TSAVEDATSETUP>(kRecordModePlace); }, "OKBtn"},
        {"Настройка связи",
         [] {
             auto d = std::make_unique<TTUNECOMWND>();
             d->FillFromPort({});
             return d;
         },
         "Button1"},
        {"Сценарий работы прибора", [] { return std::make_unique<TdlgwndScenar>(); }, nullptr},
        {"Установка прибора", [] { return std::make_unique<TSETUPDEVICE>(); }, nullptr},
        {"defectoscope setup", [] { return std::make_unique<TSETUPFELA>(); }, nullptr},
        {"ЛОФ3 setup", [] { return std::make_unique<TLOF3SSetup>(); }, nullptr},
        {"clock", [] { return std::make_unique<TSetTimeTool>(); }, nullptr},
        {"Кцап", [&dac] { return std::make_unique<TKDACFORM>(dac); }, nullptr},
        {"calibration file", [] { return std::make_unique<TSETUPKOLIBR>(KlbFileUse::Save); },
         "OKBtn"},
        {"calibration parameters", [] { return std::make_unique<TPARAMWNDKLB>(); }, "OKBtn"},
        {"Время", [] { return std::make_unique<TTIMEDEV>(); }, "OKBtn"},
    };
    for (const WritingDialog& c : dialogs) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> d = c.make();
        // Each button only notes that it was pressed.
        std::map<QString, std::unique_ptr<QSignalSpy>> pressed;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            pressed[b->objectName()] = std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked);
        }
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        const std::vector<QWidget*> fields = Fields(*d);
        EXPECT_FALSE(fields.empty());
        for (QWidget* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
            for (auto& [name, spy] : pressed) spy->clear();
            QTest::keyClick(field, Qt::Key_Return);
            for (auto& [name, spy] : pressed) {
                const bool allowed = c.enterPresses && name == c.enterPresses;
                EXPECT_EQ(spy->size(), allowed ? 1 : 0) << name.toStdString();
            }
        }
        d->hide();
    }
}

}  // namespace
