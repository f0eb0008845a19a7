// Scenario programs in "setup.ini": what a saved chapter holds, and what
// loading applies of complete, damaged and foreign chapters.
#include <gtest/gtest.h>

#include <string>

#include "common/support.h"
#include "grafon/cp1251.h"
#include "programming/scenarioini.h"
#include "programming/setupprograms.h"

namespace {

class ScenarioIni : public ::testing::Test {
  protected:
    std::filesystem::path folder() const { return dir_.path(); }
    // The file is kept in Windows-1251; these speak UTF-8.
    std::string File() const {
        return grafon::FromCp1251(testsupport::ReadFileBytes(SetupIniPath(folder())));
    }
    void Write(const std::string& text) const {
        testsupport::WriteFileBytes(SetupIniPath(folder()), grafon::ToCp1251(text));
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

  private:
    testsupport::TempDir dir_;
};

TEST_F(ScenarioIni, TheDefaultProgramIsStoredAndComesBack) {
    const ScenarioForm defaults = DefaultScenarioForm();
    ASSERT_TRUE(SaveScenarioProgram(folder(), "ФЕЛ утро", defaults));
    ASSERT_TRUE(SaveScenarioProgram(folder(), "ФЕЛ утро", defaults));
    const std::string file = File();
    EXPECT_EQ(Count(file, "ФЕЛ утро"), 1u) << file;
    EXPECT_NE(file.find("[Сценарий1]\r\nЗадержка=0:0:0\r\nРегистрация=14:0:0\r\n"
                        "Микросценарий1=1,1,1,0,200,1,51,300,1,0,0,100,1,42,100\r\n"
                        "Микросценарий2=0,0,0,0,200,1,51,300,0,0,0,100,1,42,100\r\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(Count(file, "Микросценарий"), 16u);
    EXPECT_EQ(SetupProgramNames(folder()), std::vector<std::string>{"ФЕЛ утро"});

    ScenarioForm loaded;
    ASSERT_TRUE(LoadScenarioProgram(folder(), "ФЕЛ утро", loaded));
    EXPECT_EQ(loaded, defaults);
    EXPECT_EQ(ScenarioFreeMemoryText(EstimateScenarioMemory(loaded)),
              "Свободная память 18693500 из 35651584 байт");
}

TEST_F(ScenarioIni, EmptyFieldsAreStoredAsZeroAndLoadBack) {
    ScenarioForm form = DefaultScenarioForm();
    form.tasks[1].scenarios[0].big.pump = "";
    form.tasks[1].scenarios[0].tp = true;
    form.tasks[2].hDelay = "";
    ASSERT_TRUE(SaveScenarioProgram(folder(), "p", form));
    EXPECT_NE(File().find("Микросценарий1=1,0,0,0,0,1,51,300,"), std::string::npos);
    ScenarioForm loaded;
    ASSERT_TRUE(LoadScenarioProgram(folder(), "p", loaded));
    EXPECT_TRUE(loaded.tasks[1].scenarios[0].tp);
    EXPECT_EQ(loaded.tasks[1].scenarios[0].big.pump, "0");
    EXPECT_EQ(loaded.tasks[2].hDelay, "0");
}

// Only whole lines load: a short line, an empty value or a missing chapter
// leave the form as it was; numbers are read as written.
TEST_F(ScenarioIni, OnlyCompleteLinesAreApplied) {
    Write(
        "################schedule################\r\n[Период1_1]\r\n5\r\n[Интервал1]\r\n1:0:0\r\n"
        "################damaged################\r\n"
        "[Сценарий2]\r\n"
        "Задержка=1::3\r\n"
        "Регистрация=007:5:6\r\n"
        "Микросценарий1=1,1,0,0,007,1,51,300,0,0,0,100,1,42,100\r\n"
        "Микросценарий2=1,1,0,0,200,1,51,300,0,0,0,100,1,42\r\n"
        "Микросценарий3=1,1,0,0,,1,51,300,0,0,0,100,1,42,100\r\n"
        "[Прочее]\r\n"
        "Микросценарий4=0,0,0,1,9,1,51,300,1,1,1,100,1,42,100\r\n"
        "[Сценарий12]\r\n"
        "Задержка=0:0:9\r\n");
    const ScenarioForm before = DefaultScenarioForm();

    ScenarioForm schedule = before;
    EXPECT_TRUE(LoadScenarioProgram(folder(), "schedule", schedule));
    EXPECT_EQ(schedule, before);
    ScenarioForm missing = before;
    EXPECT_FALSE(LoadScenarioProgram(folder(), "nothing", missing));
    EXPECT_EQ(missing, before);

    ScenarioForm form = before;
    ASSERT_TRUE(LoadScenarioProgram(folder(), "damaged", form));
    ScenarioForm expected = before;
    TaskTexts& t2 = expected.tasks[1];
    t2.hReg = "7";  // "007"
    t2.mReg = "5";
    t2.sReg = "6";
    t2.scenarios[0].tp = true;
    t2.scenarios[0].big = {true, true, false, true, false, "7", "300", "1", "51"};
    // A paragraph without a task name continues task 2.
    t2.scenarios[3].big = {false, false, false, true, true, "9", "300", "1", "51"};
    t2.scenarios[3].small = {true, true, true, false, true, "100", "100", "1", "42"};
    // "Сценарий12" holds "Сценарий1" only: task 1.
    expected.tasks[0].sDelay = "9";
    EXPECT_EQ(form, expected);
}

// A file holding a zero byte, after which nothing could be read back: the
// save is refused and the file left as it was.
TEST_F(ScenarioIni, AZeroByteInTheFileRefusesTheSave) {
    const std::string damaged =
        std::string(16, '#') + "A" + std::string(16, '#') + "\r\n" + std::string(1, '\0') + "\r\n";
    testsupport::WriteFileBytes(SetupIniPath(folder()), damaged);
    EXPECT_FALSE(SaveScenarioProgram(folder(), "p", DefaultScenarioForm()));
    EXPECT_EQ(testsupport::ReadFileBytes(SetupIniPath(folder())), damaged);
}

}  // namespace
