// Named schedule programs in "setup.ini": saved from the grid, loaded back,
// replaced only after a question, and their names kept from breaking the
// file's heads.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "programming/setupdevice.h"
#include "programming/setupprograms.h"

namespace {

using grafon::ToCp1251;

class SetupPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupIniFolder = dir_.path();
        DeviceModelName = "ДОНК-3";
        DeviceMemorySize = 2162688;
        DeviceRecordSize = 10;
    }
    void TearDown() override { DeviceModelName.clear(); }
    std::string File() const { return testsupport::ReadFileBytes(dir_.path() / "setup.ini"); }
    std::filesystem::path Folder() const { return dir_.path(); }
    void Write(const std::string& utf8) const {
        testsupport::WriteFileBytes(dir_.path() / "setup.ini", ToCp1251(utf8));
    }
    static void Save(TSETUPDEVICE& d, const char* name) {
        d.LISTSETUP->setEditText(name);
        QTest::mouseClick(d.SAVESETUP, Qt::LeftButton);
    }
    static void Load(TSETUPDEVICE& d, const char* name) {
        d.LISTSETUP->setEditText(name);
        QTest::mouseClick(d.LOADSETUP, Qt::LeftButton);
    }
    // A grid whose every cell differs from the form's first texts.
    static ScheduleGridTexts Distinct() {
        ScheduleGridTexts t;
        for (int i = 0; i < kScheduleIntervals; ++i) {
            const std::string n = std::to_string(i + 2);
            t[i] = {n,
                    std::to_string(i + 20),
                    std::to_string(i + 30),
                    std::to_string(i + 40),
                    std::to_string(i),
                    std::to_string(i + 10),
                    "3" + n};
        }
        return t;
    }

  private:
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
};

std::string ChapterHead(const std::string& name) {
    return std::string(16, '#') + ToCp1251(name) + std::string(16, '#') + "\r\n";
}

TEST_F(SetupPrograms, SavedProgramComesBackWithEveryColumnAndTheSameFreeMemory) {
    ScheduleGridTexts saved;
    std::string freeBefore;
    {
        TSETUPDEVICE d;
        d.SetGridTexts(Distinct());
        RecalcSchedule();
        saved = d.GridTexts();
        freeBefore = d.NUMB->text().toStdString();
        Save(d, "Зимний");
        EXPECT_EQ(d.LISTSETUP->findText("Зимний"), 0);
    }
    TSETUPDEVICE d;
    EXPECT_EQ(d.LISTSETUP->itemText(0), QString("Зимний"));
    EXPECT_NE(d.GridTexts(), saved);
    Load(d, "Зимний");
    EXPECT_EQ(d.GridTexts(), saved);
    EXPECT_EQ(d.NUMB->text().toStdString(), freeBefore);
}

TEST_F(SetupPrograms, TheFileIsWindows1251WithCrLfAndFortyParagraphs) {
    TSETUPDEVICE d;
    ScheduleGridTexts t = Distinct();
    t[0] = {"7", "8", "9", "10", "1", "30", "0"};
    d.SetGridTexts(t);
    Save(d, "Лето");
    const std::string file = File();
    const std::string start = ChapterHead("Лето") + ToCp1251("[Период1_1]") + "\r\n7\r\n" +
                              ToCp1251("[Период1_2]") + "\r\n8\r\n" + ToCp1251("[Период1_3]") +
                              "\r\n9\r\n" + ToCp1251("[Период1_4]") + "\r\n10\r\n" +
                              ToCp1251("[Интервал1]") + "\r\n1:30:0\r\n" + ToCp1251("[Период2_1]") +
                              "\r\n";
    EXPECT_EQ(file.substr(0, start.size()), start);
    size_t heads = 0;
    for (char c : file) heads += c == '[';
    EXPECT_EQ(heads, 40u);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < file.size(); ++i)
        if (file[i] == '\n') lf++, crlf += i > 0 && file[i - 1] == '\r';
    EXPECT_EQ(lf, 81u);
    EXPECT_EQ(crlf, lf);
}

// Replacing a program asks first, since the scenario editor's programs share
// the names; "No", or Enter on the question, keeps the file as it was.
TEST_F(SetupPrograms, SavingOverAProgramAsksAndLeavesOneChapter) {
    Write("################Другой################\r\n[Сценарий1]\r\nx\r\n");
    TSETUPDEVICE d;
    Save(d, "П");
    const std::string once = File();
    d.T[0]->setEditText("77");
    {
        DialogScript user({}, {false});
        Save(d, "П");
        EXPECT_EQ(user.questions,
                  std::vector<std::string>{"Предупреждение: Запись уже существует. Продолжить ?"});
    }
    EXPECT_EQ(File(), once);
    // Enter on the real question is "No" too.
    {
        DialogScript user({EnterOnQuestion("Запись уже существует")}, kRealQuestions);
        Save(d, "П");
        EXPECT_EQ(user.questions.size(), 1u);
    }
    EXPECT_EQ(File(), once);
    {
        DialogScript user({}, {true});
        Save(d, "П");
    }
    const std::string file = File();
    EXPECT_EQ(file.find(ChapterHead("П")), file.rfind(ChapterHead("П")));
    EXPECT_NE(file.find(ChapterHead("Другой")), std::string::npos);
    EXPECT_NE(file.find(ToCp1251("[Период1_1]") + "\r\n77\r\n"), std::string::npos);
    EXPECT_EQ(d.LISTSETUP->count(), 2);
}

TEST_F(SetupPrograms, LoadingReadsWhatItKnowsAndSkipsTheRest) {
    Write(
        "################Старый################\r\n"
        "[Период3]\r\n15\r\n"
        "[Интервал3]\r\n1:30:0\r\n"
        "[Интервал4]\r\n2\r\n"
        "[Период4_2]\r\n9\r\n"
        "[период5_1]\r\n99\r\n"
        "[Период9_1]\r\n99\r\n"
        "[Интервал5]\r\n"
        "[Сценарий1]\r\n55\r\n"
        "################Сценарий################\r\n"
        "[Сценарий1]\r\n1 2 3\r\n[Задача1]\r\n4\r\n");
    TSETUPDEVICE d;
    ScheduleGridTexts before = d.GridTexts();
    Load(d, "Сценарий");
    EXPECT_EQ(d.GridTexts(), before) << "a scenario program holds nothing of a schedule";
    Load(d, "Нет такого");
    EXPECT_EQ(d.GridTexts(), before);

    ScheduleGridTexts loaded = before;
    ASSERT_TRUE(LoadSetupProgram(SetupIniFolder, "Старый", loaded));
    EXPECT_EQ(loaded[2].T, "15");
    EXPECT_EQ((std::vector<std::string>{loaded[2].H, loaded[2].M, loaded[2].S}),
              (std::vector<std::string>{"1", "30", "0"}));
    EXPECT_EQ((std::vector<std::string>{loaded[3].H, loaded[3].M, loaded[3].S}),
              (std::vector<std::string>{"2", "", ""}));
    EXPECT_EQ(loaded[3].TT, "9");
    EXPECT_EQ(loaded[4].T, before[4].T) << "names are compared with their case";
    EXPECT_EQ((std::vector<std::string>{loaded[4].H, loaded[4].M, loaded[4].S}),
              (std::vector<std::string>{"", "", ""}))
        << "a paragraph without a line";

    // Loading into the form recalculates.
    Load(d, "Старый");
    EXPECT_EQ(d.T[2]->currentText(), QString("15"));
    EXPECT_EQ(ScheduleCounts[2], 5400u / 15);
    EXPECT_EQ(ScheduleCounts[3], 7200u);
}

TEST_F(SetupPrograms, NamesThatWouldBreakTheFileAreRefusedAndTheEmptyNameIsKept) {
    TSETUPDEVICE d;
    EXPECT_TRUE(SetupProgramNameProblem("two\r\nlines"));
    for (const char* name : {"a[b", "#x"}) {
        SCOPED_TRACE(name);
        DialogScript user;
        Save(d, name);
        EXPECT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(File(), "");
    }
    d.T[0]->setEditText("12");
    Save(d, "");
    EXPECT_EQ(File().substr(0, 34), std::string(32, '#') + "\r\n");
    // The list's line of the empty name shows nothing: the status bar says
    // under which name the program stands, and the list holds that line.
    EXPECT_EQ(d.SETUPDEVSB->currentMessage(),
              QString("Сценарий сохранён под пустым именем: в списке сценариев это пустая строка"));
    EXPECT_GE(d.LISTSETUP->findText(QString(), Qt::MatchExactly), 0);
    d.T[0]->setEditText("1");
    Load(d, "");
    EXPECT_EQ(d.T[0]->currentText(), QString("12"));
}

// A file holding a zero byte: the programs before it are listed and load,
// and a save, which nothing could read back, is refused with the reason and
// leaves the file as it was.
TEST_F(SetupPrograms, AZeroByteInTheFileRefusesTheSaveAndKeepsWhatIsBeforeIt) {
    const std::string before = ChapterHead("Зима") + ToCp1251("[Период1_1]\r\n7\r\n");
    const std::string damaged = before + std::string(1, '\0') + ChapterHead("Лето");
    testsupport::WriteFileBytes(Folder() / "setup.ini", damaged);
    TSETUPDEVICE d;
    ASSERT_EQ(d.LISTSETUP->count(), 1);
    EXPECT_EQ(d.LISTSETUP->itemText(0), QString("Зима"));
    Load(d, "Зима");
    EXPECT_EQ(d.T[0]->currentText(), QString("7"));
    DialogScript user;
    Save(d, "Осень");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].find("нулевой байт в позиции " + std::to_string(before.size())),
              std::string::npos);
    EXPECT_EQ(d.SETUPDEVSB->currentMessage(), QString("Ошибка записи сценария"));
    EXPECT_EQ(File(), damaged);
}

}  // namespace
