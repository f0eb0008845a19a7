// The calibration file dialogs: the path "Калибровки прибора" forms, the
// backup of an existing file before a save, the tree of the calibration base,
// and the answers of "Калибровки - Данные" and "Колибровка давления".

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <ctime>
#include <fstream>

#include "base/globals.h"
#include "base/klbfile.h"
#include "base/setupkolibr.h"
#include "base/userio.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "link/surveyflags.h"
#include "livetest/adjustpress.h"
#include "livetest/savklbdat.h"

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

// A calibration base in a fresh folder; questions and messages answered
// and noted here.
class KlbDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        KlbBaseFolder = dir.path();
        fs::create_directories(Base());
        DeviceModelName = "ЛОФ3-С";
        DeviceNumber = 7;
        KlbFilePath = "before";
        Io().askYesNo = [this](QWidget*, const std::string& caption, const std::string& text) {
            questions.push_back(caption + ": " + text);
            return answer;
        };
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
        };
        start = fs::current_path();
    }
    void TearDown() override {
        EXPECT_EQ(fs::current_path(), start);
        ResetIo();
    }
    fs::path Base() const { return dir.path() / "Колибровки"; }

    Restore<fs::path> klbBase_{KlbBaseFolder};
    TempDir dir;
    fs::path start;
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
};

// Local time 12 March 2021 09:05:03.
void SetModified(const fs::path& file) {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 12;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

TEST_F(KlbDialogs, PathsOfBaseAndFreeModes) {
    const struct {
        const char* device;
        const char* name;
        const char* free;  // the free path in "Файл" mode
        std::string path;  // under the calibration base unless absolute
        const char* madeFolder;
    } cases[] = {
        {"ЛОФ3-С", "ЛОФ3-С(7)", nullptr, "ЛОФ3-С/ЛОФ3-С(7).klb", "ЛОФ3-С"},
        {"ЛОФ3-С", "ЛОФ3-С(7).klb", nullptr, "ЛОФ3-С/ЛОФ3-С(7).klb", "ЛОФ3-С"},
        {"КЕБ4", "ЛОФ3-С(7).KLB", nullptr, "КЕБ4/ЛОФ3-С(7).KLB", "КЕБ4"},
        {"ДОНК", "", nullptr, "ДОНК.klb", "ДОНК"},
        {"", "ЛОФ3-С(7)", nullptr, "ЛОФ3-С(7).klb", nullptr},
        {"", "", "/calib/a.klb.d/x", "/calib/a.klb.d/x", nullptr},
        {"", "", "/calib/x", "/calib/x.klb", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TSETUPKOLIBR d;
        d.DEVICENAME->setText(QString::fromUtf8(c.device));
        d.KLBNAME->setText(QString::fromUtf8(c.name));
        if (c.free) {
            QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton);
            d.PATHOFFILEKLB->setText(QString::fromUtf8(c.free));
        }
        d.OKBtn->click();
        EXPECT_TRUE(d.Chosen());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        const std::string want = c.path[0] == '/' ? c.path : (Base() / c.path).string();
        EXPECT_EQ(KlbFilePath.string(), want);
        if (c.madeFolder) {
            EXPECT_TRUE(fs::is_directory(Base() / c.madeFolder));
        }
    }
    EXPECT_EQ(FolderEntries(Base()), (std::vector<std::string>{"ДОНК", "КЕБ4", "ЛОФ3-С"}));
    EXPECT_TRUE(questions.empty());

    // Names that would leave the base are refused; "Закрыть" chooses nothing.
    for (const char* name : {"../x", "a/b", ".."}) {
        TSETUPKOLIBR d;
        d.KLBNAME->setText(QString::fromUtf8(name));
        d.OKBtn->click();
        EXPECT_FALSE(d.Chosen()) << name;
    }
    EXPECT_EQ(messages.size(), 3u);
    KlbFilePath = "before";
    TSETUPKOLIBR d;
    d.CancelBtn->click();
    EXPECT_FALSE(d.Chosen());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(KlbFilePath, "before");
}

TEST_F(KlbDialogs, SavingOverAFileBacksItUp) {
    const fs::path folder = Base() / "ЛОФ3-С";
    const fs::path file = folder / "ЛОФ3-С(7).klb";
    fs::create_directories(folder);
    auto oldFile = [&](const std::string& content) {
        WriteFileBytes(file, content);
        SetModified(file);
    };
    oldFile("first");
    {
        // "Нет" touches nothing and keeps the dialog open.
        answer = false;
        TSETUPKOLIBR d;
        d.OKBtn->click();
        EXPECT_FALSE(d.Chosen());
        EXPECT_EQ(KlbFilePath, "before");
        EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"ЛОФ3-С(7).klb"}));
    }
    answer = true;
    {
        TSETUPKOLIBR d;
        d.OKBtn->click();
        EXPECT_TRUE(d.Chosen());
        EXPECT_EQ(KlbFilePath, file);
        EXPECT_EQ(ReadFileBytes(folder / "old7(12Мар2021 9_5_3).klb"), "first");
        EXPECT_FALSE(fs::exists(file));
    }
    // The same instrument and second again: the backup name is taken, the
    // new backup gets "_1" and the first stays.
    oldFile("second");
    {
        TSETUPKOLIBR d;
        d.OKBtn->click();
        EXPECT_EQ(ReadFileBytes(folder / "old7(12Мар2021 9_5_3).klb"), "first");
        EXPECT_EQ(ReadFileBytes(folder / "old7(12Мар2021 9_5_3)_1.klb"), "second");
    }
    EXPECT_EQ(questions,
              std::vector<std::string>(3, "Предупреждение: Запись уже существует. Продолжить ?"));

    // A file made after the dialog opened is not in its tree, but on disk.
    {
        TSETUPKOLIBR d;
        oldFile("third");
        d.OKBtn->click();
        EXPECT_EQ(questions.size(), 4u);
        EXPECT_EQ(ReadFileBytes(folder / "old7(12Мар2021 9_5_3)_2.klb"), "third");
    }
    // Opening asks nothing and renames nothing.
    oldFile("fourth");
    {
        TSETUPKOLIBR d(KlbFileUse::Open);
        d.OKBtn->click();
        EXPECT_EQ(KlbFilePath, file);
        EXPECT_EQ(ReadFileBytes(file), "fourth");
    }
    EXPECT_EQ(questions.size(), 4u);
}

TEST_F(KlbDialogs, TreeOfTheBaseAndItsClicks) {
    fs::create_directories(dir.path() / "База");
    WriteFileBytes(dir.path() / "База" / "x.klb", "");
    fs::create_directories(dir.path() / "Прочее");
    fs::create_directories(Base() / "ЛОФ3-С" / "Старые");
    fs::create_directories(Base() / "КЕБ4");
    WriteFileBytes(Base() / "ЛОФ3-С" / "a.klb", "");
    WriteFileBytes(Base() / "ЛОФ3-С" / "notes.txt", "");
    WriteFileBytes(Base() / "ЛОФ3-С" / "Старые" / "b.KLB", "");
    WriteFileBytes(Base() / "root.klb", "");

    TSETUPKOLIBR d;
    ASSERT_EQ(d.TREEBASE->topLevelItemCount(), 1);
    QTreeWidgetItem* root = d.TREEBASE->topLevelItem(0);
    auto describe = [](QTreeWidgetItem* node) {
        std::string out;
        for (int i = 0; i < node->childCount(); ++i)
            out += node->child(i)->text(0).toStdString() + ":" +
                   std::to_string(node->child(i)->data(0, kKlbTagRole).toInt()) + " ";
        return out;
    };
    // The folder "Колибровки" on disk, shown as the word is spelt.
    EXPECT_EQ(root->text(0), "Калибровки");
    EXPECT_EQ(root->data(0, kKlbTagRole).toInt(), 1);
    EXPECT_EQ(describe(root), "root.klb:0 КЕБ4:2 ЛОФ3-С:2 Прочее:2 ");
    QTreeWidgetItem* lof = root->child(2);
    EXPECT_EQ(describe(lof), "a.klb:0 Старые:3 ");
    EXPECT_EQ(describe(lof->child(1)), "b.KLB:0 ");

    auto click = [&](QTreeWidgetItem* node) {
        d.TREEBASE->setCurrentItem(node);
        d.TREEBASEClick();
        return d.DEVICENAME->text().toStdString() + "|" + d.KLBNAME->text().toStdString();
    };
    EXPECT_EQ(click(lof->child(0)), "ЛОФ3-С|a.klb");
    EXPECT_EQ(click(root->child(1)), "КЕБ4|a.klb");
    EXPECT_EQ(click(root->child(0)), "|root.klb");
    EXPECT_EQ(click(lof->child(1)->child(0)), "|b.KLB");
    EXPECT_EQ(click(root), "|b.KLB");
}

TEST_F(KlbDialogs, ModesAreExclusiveAndBrowseOnlyInFileMode) {
    int browsed = 0;
    Io().openFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
        ++browsed;
        return fs::path("/picked/c.klb");
    };
    TSETUPKOLIBR d(KlbFileUse::Open);
    EXPECT_TRUE(d.RadioButtonBase->isChecked());
    EXPECT_FALSE(d.RadioButtonFile->isChecked());
    EXPECT_EQ(d.DEVICENAME->text(), "ЛОФ3-С");
    EXPECT_EQ(d.KLBNAME->text(), "ЛОФ3-С(7)");
    // Under "База" the browse is off, and says why.
    EXPECT_FALSE(d.SpeedButton2->isEnabled());
    EXPECT_EQ(d.SpeedButton2->toolTip().toStdString(), kBrowseNeedsFileTip);
    QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(browsed, 0);
    QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton);
    EXPECT_FALSE(d.RadioButtonBase->isChecked());
    EXPECT_TRUE(d.SpeedButton2->isEnabled());
    EXPECT_TRUE(d.SpeedButton2->toolTip().isEmpty());
    QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton);
    EXPECT_TRUE(d.RadioButtonFile->isChecked());
    QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(d.PATHOFFILEKLB->text(), "/picked/c.klb");
    QTest::mouseClick(d.RadioButtonBase, Qt::LeftButton);
    EXPECT_TRUE(d.RadioButtonBase->isChecked());
    EXPECT_FALSE(d.RadioButtonFile->isChecked());
    EXPECT_FALSE(d.SpeedButton2->isEnabled());
}

// "Обзор" of a save asks where to save, in the calibration base, proposing
// the base's name (a new name is taken: the file is yet to be written); of a
// load, which file to open there. A cancelled browse keeps the path typed.
TEST_F(KlbDialogs, BrowseSavesInTheCalibrationBaseAndOpensThere) {
    fs::create_directories(Base() / "ЛОФ3-С");
    const struct {
        KlbFileUse use;
        const char* device;
        const char* typed;
        const char* caption;
        fs::path start;
    } cases[] = {
        {KlbFileUse::Save, "ЛОФ3-С", "", "Сохранить как", Base() / "ЛОФ3-С" / "ЛОФ3-С(7).klb"},
        // No folder of that type yet: the base itself.
        {KlbFileUse::Save, "КЕБ4", "", "Сохранить как", Base() / "ЛОФ3-С(7).klb"},
        {KlbFileUse::Open, "ЛОФ3-С", "", "Открыть", Base() / "ЛОФ3-С"},
        // A path typed in a folder there is: that path.
        {KlbFileUse::Save, "ЛОФ3-С", "/tmp/mine.klb", "Сохранить как", "/tmp/mine.klb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.device + " " + c.typed);
        const fs::path fresh = Base() / "ЛОФ3-С" / "новая";
        std::vector<std::string> asked;
        std::vector<fs::path> answers = {fresh, fs::path()};
        auto browse = [&](QWidget*, const std::string& caption, const fs::path& start,
                          const std::string&) {
            asked.push_back(caption);
            EXPECT_EQ(start, c.start);
            const fs::path answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        Io().openFile = browse;
        Io().saveFile = browse;
        TSETUPKOLIBR d(c.use);
        d.DEVICENAME->setText(QString::fromUtf8(c.device));
        QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton);
        d.PATHOFFILEKLB->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(d.PATHOFFILEKLB->text().toStdString(), fresh.string());
        // Cancelled: the path stays.
        d.PATHOFFILEKLB->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(d.PATHOFFILEKLB->text().toStdString(), c.typed);
        EXPECT_EQ(asked, std::vector<std::string>(2, c.caption));
        d.PATHOFFILEKLB->setText(QString::fromStdString(fresh.string()));
        d.OKBtn->click();
        EXPECT_EQ(KlbFilePath, fs::path(fresh.string() + ".klb"));
    }
    EXPECT_TRUE(questions.empty());
}

// A name the save dialog took without ".klb" is the existing calibration
// once the extension is added: that is asked about, and "Нет" keeps the
// path typed before.
TEST_F(KlbDialogs, BrowsedNameCompletedToAnExistingCalibrationIsAsked) {
    fs::create_directories(Base() / "ЛОФ3-С");
    const fs::path chosen = Base() / "ЛОФ3-С" / "старая";
    std::ofstream(chosen.string() + ".klb") << "x";
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed);
        questions.clear();
        answer = agreed;
        Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
            return chosen;
        };
        TSETUPKOLIBR d(KlbFileUse::Save);
        d.DEVICENAME->setText("ЛОФ3-С");
        QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton);
        d.PATHOFFILEKLB->setText("/tmp/typed.klb");
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(questions,
                  std::vector<std::string>{"Предупреждение: Файл уже существует. Продолжить ?"});
        EXPECT_EQ(d.PATHOFFILEKLB->text().toStdString(),
                  agreed ? chosen.string() : std::string("/tmp/typed.klb"));
    }
}

// Enter on the real question about a calibration already there is "Нет": a
// save in the base renames nothing and chooses nothing; a browsed name keeps
// the path typed before.
TEST_F(KlbDialogs, EnterOnTheQuestionKeepsTheCalibrationThere) {
    const fs::path folder = Base() / "ЛОФ3-С";
    const fs::path file = folder / "ЛОФ3-С(7).klb";
    fs::create_directories(folder);
    WriteFileBytes(file, "first");
    ResetIo();
    {
        DialogScript user({EnterOnQuestion("Запись уже существует")}, kRealQuestions);
        TSETUPKOLIBR d;
        d.OKBtn->click();
        EXPECT_EQ(user.questions.size(), 1u);
        EXPECT_FALSE(d.Chosen());
        EXPECT_EQ(KlbFilePath, "before");
    }
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"ЛОФ3-С(7).klb"}));
    EXPECT_EQ(ReadFileBytes(file), "first");
    {
        DialogScript user({EnterOnQuestion("Файл уже существует")}, kRealQuestions);
        Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
            return folder / "ЛОФ3-С(7)";
        };
        TSETUPKOLIBR d(KlbFileUse::Save);
        QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton);
        d.PATHOFFILEKLB->setText("/tmp/typed.klb");
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(user.questions.size(), 1u);
        EXPECT_EQ(d.PATHOFFILEKLB->text().toStdString(), "/tmp/typed.klb");
    }
}

TEST(KlbDataDialogs, AnswersOfTheSaveChoiceAndThePressureStep) {
    const struct {
        const char* what;
        std::function<void(TSAVEKLBDAT&)> act;
        int result;
        int mode;
        KlbDataChoice choice;
    } cases[] = {
        {"Enter", [](TSAVEKLBDAT& d) { QTest::keyClick(&d, Qt::Key_Return); }, 1, 9,
         KlbDataChoice::SaveCalibration},
        {"Button1", [](TSAVEKLBDAT& d) { d.Button1->click(); }, 2, 3, KlbDataChoice::WriteToDevice},
        {"Button2", [](TSAVEKLBDAT& d) { d.Button2->click(); }, 2, 4, KlbDataChoice::EraseInDevice},
        {"Button3", [](TSAVEKLBDAT& d) { d.Button3->click(); }, 2, 2, KlbDataChoice::SaveData},
        {"Escape", [](TSAVEKLBDAT& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2, 9,
         KlbDataChoice::None},
        {"close box", [](TSAVEKLBDAT& d) { d.close(); }, 2, 9, KlbDataChoice::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int mode = 9;
        TSAVEKLBDAT d;
        QObject::connect(&d, &TSAVEKLBDAT::ModeChosen, [&mode](uint8_t chosen) { mode = chosen; });
        EXPECT_EQ(d.windowTitle(), "Калибровки - Данные");
        QTimer::singleShot(0, &d, [&] { c.act(d); });
        EXPECT_EQ(d.ShowModal(), c.result);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(d.Choice(), c.choice);
    }
    for (bool apply : {true, false}) {
        TADJPRESS d;
        d.BEGPRESS->setText("10.000");
        QTimer::singleShot(0, &d, [&] {
            d.STEPPRESS->setText("0,5");
            (apply ? d.OKBtn : d.CancelBtn)->click();
        });
        EXPECT_EQ(d.ShowModal(), apply ? 1 : 2);
        EXPECT_EQ(d.STEPPRESS->text(), "0,5");
    }
}

}  // namespace
