// "Прибор" against simulated instruments: which branch each type takes, the
// bytes each procedure sends, and what the user is told.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>

#include "base/clearmemoryyesno.h"
#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/modbus.h"
#include "link/progresschannel.h"
#include "link/simulated_port.h"
#include "mainwindow/deviceactions.h"
#include "mainwindow/zultmain.h"
#include "records/bytememoryread.h"
#include "records/devicesearch.h"
#include "records/search_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ActionModel;

Bytes Text(const char* s) {
    return Bytes(s, s + std::strlen(s));
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the windows of other subsystems were asked to show.
struct OpenedWindows {
    std::vector<std::string> opened;
    GaugeControls gauge;
    std::optional<bool> photomultiplierButtons;
    std::optional<SurveyFamily> survey;
};

class DeviceActions : public ::testing::Test {
  protected:
    void SetUp() override {
        // Slack for a busy machine: an erase the simulator never confirms
        // ends at once, as it is the port's far end.
        ActionTimeouts().simpleClearFinalMs = 5000;
        ActionTimeouts().defectoscopeClearFinalMs = 5000;
        ActionTimeouts().depthRecorderClearMs = 5000;
        ActionTimeouts().clockSettleMs = 0;
        ActionTimeouts().depthRecorderPauseMs = 0;
        DeviceActionWindows& w = ActionWindows();
        w.gaugeLiveTest = [this](const GaugeControls& controls) {
            windows.opened.push_back("gauge");
            windows.gauge = controls;
        };
        w.flowmeterLiveTest = [this] { windows.opened.push_back("flowmeter"); };
        w.tevo42LiveTest = [this] { windows.opened.push_back("tevo42"); };
        w.gammaLiveTest = [this](bool feu) {
            windows.opened.push_back("gamma");
            windows.photomultiplierButtons = feu;
        };
        w.felaSetup = [this] { windows.opened.push_back("fela"); };
        w.scenarioEditor = [this] { windows.opened.push_back("scenario"); };
        w.liveSurvey = [this](SurveyFamily f) {
            windows.opened.push_back("survey");
            windows.survey = f;
        };
        ctx.status = [this](const std::string& s) { status.push_back(s); };
    }
    void TearDown() override {
        ResetActionWindows();
        PortClose();
    }

    std::string LastStatus() const { return status.empty() ? "" : status.back(); }

    OpenedWindows windows;
    std::vector<std::string> status;
    DeviceActionContext ctx;

  private:
    testsupport::Restore<DeviceActionTimeouts> timeouts_{ActionTimeouts()};
    testsupport::Restore<std::string> options_{CommandLineOptions};
};

// What the instrument received: every write returns once the simulator, the
// port's far end, has its bytes.
Bytes Settled(devsim::Simulator& sim) {
    return sim.Received();
}

int ClearsDone(devsim::Simulator& sim) {
    return sim.WithModel([](devsim::Model& m) { return static_cast<ActionModel&>(m).clearsDone; });
}

TEST(DeviceBranches, EveryTypeOfTheListAndOfRecordsTakesItsBranch) {
    using B = DeviceBranch;
    const std::pair<const char*, B> cases[] = {
        {"ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", B::InfraredReader},
        {"КЕБ3-150", B::Gauge},
        {"КЕБ3", B::Gauge},
        {"ЛОФ-И", B::Gauge},
        {"ЛОФ-И2", B::Gauge},
        {"КЕБ4", B::Gauge},
        {"ДОНК-5", B::Gauge},
        {"ДОНК-5.2", B::Gauge},
        {"ГОЗ", B::Gauge},
        {"ДОНК-3", B::Gauge},
        {"БИХ", B::DepthRecorder},
        {"BIH", B::DepthRecorder},
        {"РАСХОДОМЕР", B::Flowmeter},
        {"ТЕВО-42", B::Tevo42},
        {"ФЕЛ-А", B::FelA},
        {"FEL-A", B::FelA},
        {"ФЕЛ-НМ-АД", B::FelNmAd},
        {"FEL-NM-AD", B::FelNmAd},
        {"ФЕЛ-ОРП", B::Defectoscope},
        {"ФЕЛ-ОРП1", B::Defectoscope},
        {"ФЕЛ-НМ-АС", B::Defectoscope},
        {"FEL-ORP", B::Defectoscope},
        {"FEL-ORP1", B::Defectoscope},
        {"FEL-NM-AS", B::Defectoscope},
        {"ПЕЛ-32", B::Gamma},
        {"ПЕЛ-32М", B::Gamma},
        {"ГК", B::Gamma},
        {"ЛОФ3-Т", B::Lof3T},
        {"ЛОФ3-С", B::Lof3S},
        {"ВЕРОН", B::Veron},
        {"ДИЭЛЬКОМЕТР", B::DielectricMeter},
        {"КЕБ6", B::Keb6},
        {"КЕБ7", B::Keb7},
        {"КЕБ", B::None},
        {"ЛОФ", B::None},
        {"ПРИВЯЗЧИК", B::None},
        {"", B::None},
        {"КЕБ3 ", B::None},  // exact comparison
        {"ЛОФ3", B::None},
    };
    for (const auto& [name, branch] : cases) EXPECT_EQ(ChooseDeviceBranch(name), branch) << name;

    // Every entry of the type box reaches its branch.
    testsupport::RestoreWorkFolders folders;
    testsupport::TempDir dir;
    testsupport::ChangeDir cd(dir.path());
    TZULTMAIN w;
    for (int i = 0; i < w.TYPEDEV->count(); ++i) {
        w.TYPEDEV->setCurrentIndex(i);
        emit w.TYPEDEV->activated(i);
        if (DeviceModelName == "ЛОФ3-С") {
            EXPECT_EQ(ChooseDeviceBranch(DeviceModelName), B::Lof3S);
        }
        if (DeviceModelName == "КЕБ" || DeviceModelName == "ЛОФ" || DeviceModelName == "ПРИВЯЗЧИК")
            continue;
        EXPECT_NE(ChooseDeviceBranch(DeviceModelName), B::None) << DeviceModelName;
    }
    DeviceModelName.clear();
}

// An erase far shorter than any instrument's would end within the echo wait;
// the simulated ones take longer than the longest (1000 ms), with slack for a
// busy machine.
constexpr int kEraseMs = 2500;
constexpr const char* kMemoryUnknown =
    "Нет эха команды очистки и ответа о её окончании: состояние памяти прибора неизвестно";
constexpr const char* kNoEnd =
    "Нет ответа об окончании очистки: состояние памяти прибора неизвестно";
constexpr const char* kNotConfirmed =
    "Прибор не подтвердил, что память пуста: состояние памяти прибора неизвестно";
constexpr const char* kMayBeArmed =
    "Прибор не ответил на завершающую команду и может ждать второй команды очистки: состояние "
    "памяти прибора неизвестно";

TEST_F(DeviceActions, MemoryClearsSendTheirCommandsAndTellTheOutcome) {
    struct Case {
        const char* what;
        const char* model;      // device type
        const char* simulated;  // simulator model
        bool confirm;           // the answer to the question or dialog
        std::optional<devsim::Fault> fault;
        uint8_t finalByte;
        Bytes sent;
        const char* status;  // "" when nothing is shown
        int clears;
        bool finalNeverComes = false;
        int eraseMs = 0;
        // Enter pressed on the question or dialog instead; for "Да" (confirm)
        // after Tab has moved the focus to it.
        bool enter = false;
        // The piece given the length read and the name of the family it
        // stands for (the defectoscopes' reads differ).
        std::optional<devsim::LengthRead> read{};
        Bytes name{};
    };
    const devsim::Fault noEcho{.kind = devsim::FaultKind::NoReply};
    const devsim::Fault noFinal{.kind = devsim::FaultKind::NoReply, .skip = 1};
    // A glitch in place of the echo, and a stray byte before it.
    const devsim::Fault zeroForEcho{.kind = devsim::FaultKind::Replace, .bytes = {0}};
    const devsim::Fault strayThenEcho{.kind = devsim::FaultKind::Replace, .bytes = {0x55, 2}};
    // The reader's length read 'r', which confirms its final 0, unanswered.
    const devsim::Fault noLength{.kind = devsim::FaultKind::NoReply, .code = 'r', .times = -1};
    // ФЕЛ-ОРП1's length read (4, three bytes low first) and ФЕЛ-НМ-АС's name.
    const devsim::LengthRead felOrp1Read{.command = 4};
    const Bytes felNmAsName = Text("FEL-NM-AS1");
    const Case cases[] = {
        // The final 0 confirmed by the length read 'r': the memory announced
        // empty.
        {"infrared reader",
         "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         "infrared-clear",
         true,
         {},
         0,
         Text("EEr"),
         "Память стерта",
         1,
         false,
         kEraseMs},
        // A final 0 that the length read does not bear out is not known:
        // the read is asked twice.
        {"infrared reader whose length read goes unanswered",
         "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         "infrared-clear",
         true,
         noLength,
         0,
         Text("EErr"),
         kNotConfirmed,
         1,
         false,
         kEraseMs},
        {"infrared reader, not confirmed",
         "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         "infrared-clear",
         false,
         {},
         0,
         {},
         kMemoryNotCleared,
         0},
        {"infrared reader, Enter on the question",
         "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         "infrared-clear",
         false,
         {},
         0,
         {},
         kMemoryNotCleared,
         0,
         false,
         0,
         true},
        // Without its echo the instrument may be erasing already: no second
        // byte, and the memory is not known.
        {"infrared reader without echo gets no second byte", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         "infrared-clear", true, noEcho, 0, Text("EVVV"), kMemoryUnknown, 0, true},
        // The erase was started and may have ended or not: neither done nor
        // failed.
        // Not asked once more after the whole time in silence (that would
        // take a second final wait): told so, and the closing 'V' drops a
        // first half in case the second was lost.
        {"infrared reader silent at the end", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "infrared-clear", true,
         noFinal, 0, Text("EEVVV"), kNoEnd, 1, true},
        {"infrared reader reports a failed erase",
         "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         "infrared-clear",
         true,
         {},
         7,
         Text("EEEEVVV"),  // a failure is told when a new clear fails as well
         "Ошибка очистки памяти",
         0},
        {"dielectric meter",
         "ДИЭЛЬКОМЕТР",
         "dielectric-actions",
         true,
         {},
         0,
         Bytes{2, 2, 4},
         "Память стерта",
         1},
        {"defectoscope",
         "ФЕЛ-ОРП",
         "defectoscope-clear",
         true,
         {},
         0,
         Bytes{2, 2, 'V', 'V', 'V'},
         "Память очищена",
         1,
         false,
         kEraseMs},
        {"defectoscope, Нет",
         "FEL-NM-AS",
         "defectoscope-clear",
         false,
         {},
         0,
         {},
         kMemoryNotCleared,
         0},
        {"defectoscope, Enter on the dialog",
         "FEL-NM-AS",
         "defectoscope-clear",
         false,
         {},
         0,
         {},
         kMemoryNotCleared,
         0,
         false,
         0,
         true},
        {"defectoscope, Tab to Да and Enter",
         "ФЕЛ-ОРП",
         "defectoscope-clear",
         true,
         {},
         0,
         Bytes{2, 2, 'V', 'V', 'V'},
         "Память очищена",
         1,
         false,
         kEraseMs,
         true},
        {"defectoscope without echo", "ФЕЛ-ОРП1", "defectoscope-clear", true, noEcho, 0,
         Bytes{2, 'V', 'V', 'V'}, kMemoryUnknown, 0, true},
        // A 0 in place of the echo may be the final answer of an instrument
        // that took the command for the second half of a clear it was
        // waiting for; a glitch that turned the echo into 0 reads the same.
        // The command once more tells: this one still waits, takes it as the
        // second half and erases.
        // The answer to the repeat may in turn be its spoilt echo: a third
        // command tells, and the clear is completed.
        {"defectoscope whose echo a glitch turned into 0", "ФЕЛ-ОРП1", "defectoscope-clear", true,
         zeroForEcho, 0, Bytes{2, 2, 2, 2, 4, 4}, kNotConfirmed, 2, true},
        {"defectoscope with a stray byte before its echo", "ФЕЛ-ОРП1", "defectoscope-clear", true,
         strayThenEcho, 0, Bytes{2, 2, 4, 4}, kNotConfirmed, 1},
        // The same with the piece answering ФЕЛ-ОРП1's length read: its
        // memory announced empty confirms the final 0.
        {"ФЕЛ-ОРП1 whose echo a glitch turned into 0, its length read answered", "ФЕЛ-ОРП1",
         "defectoscope-clear", true, zeroForEcho, 0, Bytes{2, 2, 2, 2, 4}, "Память очищена", 2,
         true, 0, false, felOrp1Read},
        {"ФЕЛ-ОРП1 with a stray byte before its echo, its length read answered", "ФЕЛ-ОРП1",
         "defectoscope-clear", true, strayThenEcho, 0, Bytes{2, 2, 4}, "Память очищена", 1, false,
         0, false, felOrp1Read},
        {"defectoscope silent at the end", "ФЕЛ-ОРП", "defectoscope-clear", true, noFinal, 0,
         Bytes{2, 2, 'V', 'V', 'V'}, kNoEnd, 1, true},
        {"defectoscope reports a failed erase",
         "ФЕЛ-НМ-АС",
         "defectoscope-clear",
         true,
         {},
         1,
         // A failure is told when a new clear fails as well; ФЕЛ-НМ-АС
         // answers 'V' with its name, which the piece does not.
         Bytes{2, 2, 2, 2, 'V', 'V', 'V'},
         kMayBeArmed,
         0},
        // With the piece telling ФЕЛ-НМ-АС's name to 'V', the first 'V'
        // answered shows it idle: the failure is told.
        {"ФЕЛ-НМ-АС reports a failed erase and answers 'V' with its name", "ФЕЛ-НМ-АС",
         "defectoscope-clear", true, {}, 1, Bytes{2, 2, 2, 2, 'V'}, "Ошибка в очистке памяти", 0,
         false, 0, false, {}, felNmAsName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status.clear();
        SimulatedPort port(devsim::MakeActionModel(c.simulated));
        // The simulated port is open when the action starts: the action must
        // take it over, not give up.
        ASSERT_TRUE(PortHandle.IsOpen());
        port.sim().WithModel([&](devsim::Model& m) {
            auto& s = static_cast<ActionModel&>(m);
            s.clearResult = c.finalByte;
            if (c.eraseMs) s.clearMs = c.eraseMs;
            if (c.read) devsim::AddLengthRead(s, *c.read);
            if (!c.name.empty()) devsim::AddName(s, c.name);
        });
        if (c.fault) port.sim().AddFault(*c.fault);
        // The erase's wait is read in slices, each ended by the simulator's
        // silence, until its time is up: an answer that never comes costs the
        // whole wait, one that comes has all the slack.
        const int finalMs = c.finalNeverComes ? 300 : 5000;
        ActionTimeouts().simpleClearFinalMs = finalMs;
        ActionTimeouts().defectoscopeClearFinalMs = finalMs;
        const bool defectoscope = ChooseDeviceBranch(c.model) == DeviceBranch::Defectoscope;
        std::vector<DialogScript::Step> steps;
        std::deque<bool> answers;
        if (defectoscope)
            steps.push_back(!c.enter    ? Press(c.confirm ? "OKBtn" : "CancelBtn")
                            : c.confirm ? DialogScript::Step(PressTabThenEnter)
                                        : DialogScript::Step(PressEnter));
        else if (c.enter)
            steps.push_back(EnterOnQuestion("Память будет очищена"));
        else
            answers.push_back(c.confirm);
        {
            const auto user = c.enter && !defectoscope
                                  ? std::make_unique<DialogScript>(steps, kRealQuestions)
                                  : std::make_unique<DialogScript>(steps, answers);
            RunDeviceAction(ctx, c.model);
            if (defectoscope) {
                EXPECT_EQ(user->shown, std::vector<std::string>{"Очистка памяти"});
            }
        }
        EXPECT_EQ(Settled(port.sim()), c.sent);
        EXPECT_EQ(LastStatus(), c.status);
        EXPECT_EQ(ClearsDone(port.sim()), c.clears);
        if (!c.sent.empty()) {
            EXPECT_FALSE(PortHandle.IsOpen());
        }
    }
}

// The erase wait runs on a worker under the progress window: the window
// stays responsive, tells why the wait goes on, and "Прервать" ends it. A
// clear without an echo waits as long, since the instrument may be erasing.
TEST_F(DeviceActions, LongEraseWaitCanBeBrokenOff) {
    const struct {
        const char* what;
        std::optional<devsim::Fault> fault;
        const char* shown;  // in the progress window while it waits
    } cases[] = {
        {"echoed", std::nullopt, "Очистка памяти . . ."},
        {"no echo", devsim::Fault{.kind = devsim::FaultKind::NoReply},
         "Нет эха команды очистки, ожидание ответа о её окончании"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        status.clear();
        ActionTimeouts().simpleClearFinalMs = 20000;
        SimulatedPort port(devsim::MakeActionModel("infrared-clear"));
        port.sim().WithModel(
            [](devsim::Model& m) { static_cast<ActionModel&>(m).clearMs = 20000; });
        if (c.fault) port.sim().AddFault(*c.fault);
        int progressShown = 0;
        std::string shown;
        QTimer breaker;
        breaker.setInterval(100);
        QObject::connect(&breaker, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TProgressForm*>(w); p && p->isVisible()) {
                    ++progressShown;
                    // Broken off once the wait for the final answer is told.
                    if (p->TextProgBar->text().toStdString() == c.shown && shown.empty()) {
                        shown = c.shown;
                        p->ButtonBreak->click();
                    }
                }
        });
        breaker.start();
        DialogScript user({}, {true});
        RunDeviceAction(ctx, "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
        EXPECT_EQ(shown, c.shown);
        EXPECT_GE(progressShown, 1);
        // Broken off before the erase ended, which may go on: neither done
        // nor failed.
        EXPECT_EQ(LastStatus(),
                  "Ожидание очистки памяти прервано: состояние памяти прибора неизвестно");
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

// While it waits for the end of an erase, the progress window tells under its
// text how long the wait may still last and that breaking it off loses
// nothing.
TEST_F(DeviceActions, EraseWaitTellsHowLongItMayLastAndThatBreakingItLosesNothing) {
    const struct {
        const char* what;
        const char* model;
        const char* simulated;
        bool echo;
        int waitSeconds;  // the family's own final wait
        // The clear's whole bound, told once: two echo waits and three of
        // the family's final waits (an erase under way, its own, and a
        // failure's new clear); the family's final wait alone before.
        int boundSeconds;
        const char* text;
    } cases[] = {
        {"defectoscope", "ФЕЛ-ОРП", "defectoscope-clear", true, 300, 902, "Очистка памяти... "},
        {"simple recorder without echo", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "infrared-clear", false, 120, 361,
         "Нет эха команды очистки, ожидание ответа о её окончании"},
    };
    const QRegularExpression note(
        "^Ожидание ответа об окончании очистки: ещё не более (?:(\\d+) мин)? ?(?:(\\d+) с)?\n"
        "«Прервать» ничего не теряет: прервётся только ожидание, не очистка$");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        status.clear();
        ActionTimeouts() = DeviceActionTimeouts{};
        SimulatedPort port(devsim::MakeActionModel(c.simulated));
        port.sim().WithModel([&](devsim::Model& m) {
            auto& s = static_cast<ActionModel&>(m);
            s.clearMs = 1000 * c.waitSeconds;
            if (!c.echo) s.clearEcho = ActionModel::ClearEcho::None;
        });
        std::string text, told;
        bool broken = false;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TProgressForm*>(w); p && p->isVisible()) {
                    // Read once the note shows, or once the wait is under way
                    // (the bar moves on), by when it should have shown.
                    if (broken || (!p->TextNote->isVisible() && p->ProgressBar->value() < 1))
                        continue;
                    text = p->TextProgBar->text().toStdString();
                    if (p->TextNote->isVisible()) told = p->TextNote->text().toStdString();
                    broken = true;
                    p->ButtonBreak->click();
                }
        });
        watcher.start();
        {
            DialogScript user(c.echo ? std::vector<DialogScript::Step>{Press("OKBtn")}
                                     : std::vector<DialogScript::Step>{},
                              c.echo ? std::deque<bool>{} : std::deque<bool>{true});
            RunDeviceAction(ctx, c.model);
        }
        watcher.stop();
        EXPECT_EQ(text, c.text);
        const QRegularExpressionMatch m = note.match(QString::fromStdString(told));
        ASSERT_TRUE(m.hasMatch()) << told;
        const int left = 60 * m.captured(1).toInt() + m.captured(2).toInt();
        EXPECT_LE(left, c.boundSeconds);
        EXPECT_GT(left, c.boundSeconds - 60);
        EXPECT_EQ(LastStatus(),
                  "Ожидание очистки памяти прервано: состояние памяти прибора неизвестно");
    }
}

TEST_F(DeviceActions, DefectoscopeSetUpWindowsFollowWhateverTheAnswer) {
    struct Case {
        const char* model;
        const char* window;
        uint32_t memory;
    };
    const Case cases[] = {
        {"ФЕЛ-А", "fela", 17825792},
        {"FEL-NM-AD", "scenario", 35651584},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        windows = {};
        SimulatedPort port(devsim::MakeActionModel("defectoscope-clear"));
        DeviceMemorySize = 1;
        DeviceRecordSize = 16;
        {
            DialogScript user({Press("CancelBtn")});
            RunDeviceAction(ctx, c.model);
        }
        EXPECT_TRUE(Settled(port.sim()).empty());
        EXPECT_EQ(windows.opened, std::vector<std::string>{c.window});
        EXPECT_EQ(DeviceMemorySize, c.memory);
        EXPECT_EQ(DeviceRecordSize, 0u);
    }
}

// "Поиск прибора" and then "Прибор": whatever the search sent, the clear is
// the first one the defectoscope gets, is told as done, and shows before a
// set-up window that opens next.
TEST_F(DeviceActions, DefectoscopeClearedAfterASearchIsToldCleared) {
    struct Case {
        const char* simulated;
        const char* model;  // found by the search, or chosen when it finds none
        const char* window;
    };
    const Case cases[] = {
        {"fel-orp1-memory", "ФЕЛ-ОРП1", nullptr},   {"fel-nm-as-memory", "ФЕЛ-НМ-АС", nullptr},
        {"fel-a-memory", "ФЕЛ-А", "fela"},          {"fel-nm-ad-memory", "ФЕЛ-НМ-АД", "scenario"},
        {"defectoscope-clear", "ФЕЛ-ОРП", nullptr},
    };
    devsim::RegisterByteMemoryModels();
    devsim::RegisterActionModels();
    testsupport::Restore<SearchTimings> timings(DeviceSearchTimings, kTestTimings);
    testsupport::Restore<int> modbusMs(ModbusReplyTimeoutMs, kTestModbusReplyMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simulated);
        windows = {};
        status.clear();
        SimulatedPort port(devsim::MakeModel(c.simulated), kLineFormat8N1, 1);
        auto memory = [&] {
            return port.sim().WithModel([](devsim::Model& m) { return m.memory; });
        };
        const std::vector<uint8_t> held = memory();
        PortClose();
        DeviceSearchOutcome out = SearchDevice({port.sim().SlavePath()}, std::stop_token{}, {});
        if (out.found) {
            EXPECT_EQ(out.found->model, c.model);
            TakeOverIdentity(*out.found, out.port);
        }
        ASSERT_EQ(memory(), held) << "the search cleared the memory";

        std::vector<std::string> toldBeforeWindow;
        {
            DialogScript user({Press("OKBtn")});
            ActionWindows().felaSetup = [&] {
                windows.opened.push_back("fela");
                toldBeforeWindow = user.messages;
            };
            ActionWindows().scenarioEditor = [&] {
                windows.opened.push_back("scenario");
                toldBeforeWindow = user.messages;
            };
            RunDeviceAction(ctx, c.model);
        }
        EXPECT_EQ(LastStatus(), "Память очищена");
        EXPECT_NE(memory(), held) << "not cleared";
        if (c.window) {
            EXPECT_EQ(windows.opened, std::vector<std::string>{c.window});
            EXPECT_EQ(toldBeforeWindow, std::vector<std::string>{"Память очищена"});
        }
    }
}

// The simulated infrared reader, found by "Поиск прибора", answers the clear
// that "Прибор" then starts as the simple recorders do: 'E', its echo, 'E'
// again, and 0 when its memory is erased.
TEST_F(DeviceActions, SimulatedInfraredReaderAnswersTheClearOfItsButton) {
    devsim::RegisterByteMemoryModels();
    testsupport::Restore<SearchTimings> timings(DeviceSearchTimings, kTestTimings);
    testsupport::Restore<int> modbusMs(ModbusReplyTimeoutMs, kTestModbusReplyMs);
    SimulatedPort port(devsim::MakeModel("ir-reader-memory"), kLineFormat8N1, 1);
    auto reader = [&](auto&& f) {
        return port.sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<devsim::ByteMemoryModel&>(m)); });
    };
    ASSERT_FALSE(reader([](devsim::ByteMemoryModel& m) { return m.memory.empty(); }));
    PortClose();
    DeviceSearchOutcome out = SearchDevice({port.sim().SlavePath()}, std::stop_token{}, {});
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
    TakeOverIdentity(*out.found, out.port);
    ASSERT_FALSE(reader([](devsim::ByteMemoryModel& m) { return m.cleared; }));
    port.sim().ClearReceived();
    {
        DialogScript user({}, {true});
        RunDeviceAction(ctx, "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
    }
    EXPECT_EQ(Settled(port.sim()), Text("EEr"));
    EXPECT_EQ(LastStatus(), "Память стерта");
    EXPECT_TRUE(reader([](devsim::ByteMemoryModel& m) { return m.cleared && m.memory.empty(); }));
    // A read after it says the memory is empty.
    std::vector<uint8_t> memory(65536);
    ProgressChannel progress;
    EXPECT_EQ(ByteReadMessage(ReadReaderMemory(memory, 1, progress)),
              "Память прибора пуста: прибор сообщил длину 0");
}

// An instrument that an earlier stray command byte left waiting for the
// second half of its clear erases on the first byte of this one, and answers
// when the erase is over: within the echo wait, in place of the echo, or long
// after it. Within the echo wait or later, that answer reads as a spoilt
// (or late and spoilt) echo would, so the command goes once more: the
// instrument, idle again, echoes it and erases again on the second byte,
// which loses nothing more, and is told cleared by the answer to that.
TEST_F(DeviceActions, ClearOfAnInstrumentAlreadyAskedOnceIsToldCleared) {
    const struct {
        const char* model;
        const char* simulated;
        uint8_t command;
        bool defectoscope;  // confirmed in "Очистка памяти", or else in a question
        const char* status;
        int eraseMs;
    } cases[] = {
        {"ФЕЛ-ОРП", "defectoscope-clear", 2, true, "Память очищена", kEraseMs},
        {"ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "infrared-clear", 'E', false, "Память стерта", kEraseMs},
        {"ФЕЛ-ОРП", "defectoscope-clear", 2, true, "Память очищена", 50},
        {"ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "infrared-clear", 'E', false, "Память стерта", 50},
        {"ФЕЛ-ОРП", "defectoscope-clear", 2, true, "Память очищена", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ", erase " + std::to_string(c.eraseMs) + " ms");
        status.clear();
        SimulatedPort port(devsim::MakeActionModel(c.simulated), kLineFormat8N1, 1);
        port.sim().WithModel(
            [&](devsim::Model& m) { static_cast<ActionModel&>(m).clearMs = c.eraseMs; });
        ASSERT_EQ(ComWrite(&c.command, 1, 100), 1);
        uint8_t echo = 0;
        ASSERT_EQ(ComRead(&echo, 1, 5000), 1);
        {
            DialogScript user(c.defectoscope ? std::vector<DialogScript::Step>{Press("OKBtn")}
                                             : std::vector<DialogScript::Step>{},
                              c.defectoscope ? std::deque<bool>{} : std::deque<bool>{true});
            RunDeviceAction(ctx, c.model);
        }
        // Later than the echo wait or within it, the answer has two readings
        // (the end of that erase, or a spoilt echo): the command once more,
        // the clear completed, and the closing 'V'.
        // The reader's final 0 is confirmed by its 'r', the memory announced
        // empty; ФЕЛ-ОРП has no such read, and tells no name to 'V'.
        Bytes sent(4, c.command);
        const Bytes closing = c.command == 'E' ? Text("r") : Text("VVV");
        sent.insert(sent.end(), closing.begin(), closing.end());
        EXPECT_EQ(Settled(port.sim()), sent);
        EXPECT_EQ(LastStatus(), c.status);
        EXPECT_EQ(ClearsDone(port.sim()), 2);
        EXPECT_FALSE(port.sim().WithModel(
            [](devsim::Model& m) { return static_cast<ActionModel&>(m).clearArmed; }));
    }
}

TEST_F(DeviceActions, AnUnopenablePortIsReported) {
    struct Case {
        const char* model;
        const char* options;
        std::vector<DialogScript::Step> steps;
        std::deque<bool> answers;
    };
    const Case cases[] = {
        {"ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "", {}, {true}},
        {"ФЕЛ-ОРП", "", {Press("OKBtn")}, {}},
        {"БИХ", "", {}, {true}},
        {"ДИЭЛЬКОМЕТР", "/pnd", {}, {}},
        {"ЛОФ-И2", "", {Press("OKBtn")}, {}},
    };
    testsupport::TempDir dir;
    PortClose();
    PortName = (dir.path() / "no-such-port").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        status.clear();
        CommandLineOptions = c.options;
        {
            DialogScript user(c.steps, c.answers);
            RunDeviceAction(ctx, c.model);
        }
        EXPECT_EQ(LastStatus(), "Нет связи с прибором");
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

// The BCD clock the gauge answers with: flags above the hour's and the
// month's tens are not part of them. ЛОФ-И2 is judged by its answer to the
// write; ТЕВО-42, whose answer means nothing, by its clock read back.
TEST_F(DeviceActions, GaugeClockIsShownAndSetFromTheComputer) {
    struct Case {
        const char* model;
        uint8_t ack;
        const char* button;
        bool liveTest;
        bool keeps = true;  // the gauge's clock takes the time written
    };
    const Case cases[] = {
        {"ЛОФ-И2", 0, "OKBtn", true},
        {"ЛОФ-И2", 1, "OKBtn", false},         // refused: no live test
        {"ТЕВО-42", 1, "OKBtn", true},         // set, whatever it answers
        {"ТЕВО-42", 0, "OKBtn", true, false},  // not set, however it answers
        {"ЛОФ-И2", 1, "CancelBtn", true},
    };
    for (const Case& c : cases) {
        const bool tevo = std::string(c.model) == "ТЕВО-42";
        const bool set = std::string(c.button) == "OKBtn";
        SCOPED_TRACE(std::string(c.model) + " ack " + std::to_string(c.ack) + " " + c.button +
                     (c.keeps ? "" : " not kept"));
        windows = {};
        status.clear();
        SimulatedPort port(devsim::MakeActionModel("gauge-clock"), kLineFormat8N1, 1);
        port.sim().WithModel([&](devsim::Model& m) {
            auto& s = static_cast<ActionModel&>(m);
            s.clock = {0x59, 0x58, 0x80 | 0x23, 0x01, 0x31, 0x80 | 0x12, 0x99};
            s.clockAck = c.ack;
            s.keepsClock = c.keeps;
        });
        std::vector<std::string> device;
        std::vector<std::string> computer;
        std::vector<std::string> messages;
        {
            DialogScript user({[&](QDialog& d) {
                for (const char* f : {"DH", "DM", "DS", "DD", "DMO", "DY"})
                    device.push_back(Edit(d, f)->text().toStdString());
                for (const char* f : {"CH", "CM", "CS", "CD", "CMO", "CY"})
                    computer.push_back(Edit(d, f)->text().toStdString());
                Click(d, c.button);
            }});
            RunDeviceAction(ctx, c.model);
            EXPECT_EQ(user.shown, std::vector<std::string>{"Время"});
            messages = user.messages;
        }
        EXPECT_EQ(device, (std::vector<std::string>{"23", "58", "59", "31", "12", "2099"}));
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        EXPECT_EQ(computer[5], std::to_string(local.tm_year + 1900));

        const Bytes sent = Settled(port.sim());
        std::tm written{};
        if (!set) {
            EXPECT_EQ(sent, Text("t"));
        } else {
            // ТЕВО-42's clock is read back after the write.
            ASSERT_EQ(sent.size(), tevo ? 10u : 9u) << ::testing::PrintToString(sent);
            EXPECT_EQ(sent[0], 't');
            EXPECT_EQ(sent[1], 'T');
            EXPECT_EQ(sent[5], 0);
            if (tevo) {
                EXPECT_EQ(sent[9], 't');
            }
            // Seconds .. year of the computer's clock in BCD, taken a moment ago.
            auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 15); };
            written.tm_sec = bcd(sent[2]);
            written.tm_min = bcd(sent[3]);
            written.tm_hour = bcd(sent[4]);
            written.tm_mday = bcd(sent[6]);
            written.tm_mon = bcd(sent[7]) - 1;
            written.tm_year = bcd(sent[8]) + 100;
            written.tm_isdst = -1;
            std::tm copy = written;
            EXPECT_LE(std::abs(std::difftime(now, std::mktime(&copy))), 10.0);
        }
        if (set && !c.keeps) {
            // What the gauge shows against what was set, where the user
            // looks before the live test covers the status bar.
            char setText[40];
            std::snprintf(setText, sizeof setText, "%02d:%02d:%02d %02d.%02d.%04d", written.tm_hour,
                          written.tm_min, written.tm_sec, written.tm_mday, written.tm_mon + 1,
                          written.tm_year + 1900);
            const std::string told =
                "Время прибора не установлено: прибор показывает 23:58:59 31.12.2099, "
                "установлено " +
                std::string(setText);
            EXPECT_EQ(LastStatus(), told);
            EXPECT_EQ(messages, std::vector<std::string>{told});
        } else if (set) {
            EXPECT_EQ(LastStatus(), c.ack == 0 || tevo ? "Время прибора установлено"
                                                       : "Ошибка установки времени прибора");
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_EQ(windows.opened, c.liveTest ? std::vector<std::string>{tevo ? "tevo42" : "gauge"}
                                             : std::vector<std::string>{});
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

// The whole instruments: "Установить" sets the clock, which "Прибор" then
// reads back as the computer's; an instrument that does not answer the read
// or the write is told, a set one too. ТЕВО-42 is judged by its clock, so a
// write it does not answer but takes is a set.
TEST_F(DeviceActions, GaugeClockSetIsReadBackAndAMissingAnswerTold) {
    const struct {
        const char* profile;
        const char* model;
        const char* liveTest;
    } cases[] = {
        {"lof-i2-memory", "ЛОФ-И2", "gauge"},
        {"tevo42-memory", "ТЕВО-42", "tevo42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const bool tevo = std::string(c.model) == "ТЕВО-42";
        SimulatedPort port(devsim::MakeByteMemoryModel(c.profile), kLineFormat8N1, 1);
        // Shows what the dialog shows, then presses button.
        std::vector<std::string> device;
        std::string said;
        const auto run = [&](const char* button) {
            windows = {};
            status.clear();
            device.clear();
            DialogScript user({[&](QDialog& d) {
                for (const char* f : {"DH", "DM", "DS", "DD", "DMO", "DY"})
                    device.push_back(Edit(d, f)->text().toStdString());
                const auto* line = d.findChild<QLabel*>("DeviceStatus");
                said = line ? line->text().toStdString() : "no status line";
                Click(d, button);
            }});
            RunDeviceAction(ctx, c.model);
            return user.messages;
        };
        EXPECT_TRUE(run("OKBtn").empty());
        EXPECT_EQ(device[5], "2021");
        EXPECT_EQ(said, "");
        EXPECT_EQ(LastStatus(), "Время прибора установлено");
        EXPECT_EQ(windows.opened, std::vector<std::string>{c.liveTest});
        // Read back: the computer's date.
        run("CancelBtn");
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        EXPECT_EQ(device[5], std::to_string(local.tm_year + 1900));
        EXPECT_EQ(device[4], std::to_string(local.tm_mon + 1));

        // No answer to the write: told, in a message too; ТЕВО-42's clock
        // read back shows it set all the same.
        port.sim().AddFault({devsim::FaultKind::NoReply, 'T'});
        std::vector<std::string> messages = run("OKBtn");
        if (tevo) {
            EXPECT_EQ(LastStatus(), "Время прибора установлено");
            EXPECT_TRUE(messages.empty());
            // Neither the write nor the read back answered.
            port.sim().AddFault({devsim::FaultKind::NoReply, 'T'});
            port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 't', .skip = 1});
            messages = run("OKBtn");
        }
        EXPECT_EQ(LastStatus(), "Нет связи с прибором");
        EXPECT_EQ(messages,
                  std::vector<std::string>{"Нет связи с прибором: время прибора не установлено"});
        if (tevo) {
            // The write answered, the clock read back did not: not known set.
            port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 't', .skip = 1});
            messages = run("OKBtn");
            EXPECT_EQ(LastStatus(), "Нет связи с прибором");
            EXPECT_EQ(messages,
                      std::vector<std::string>{"Нет связи с прибором: время прибора не проверено"});
        }
        // No answer to the read: the dialog says so over its empty row.
        port.sim().AddFault({devsim::FaultKind::NoReply, 't'});
        run("CancelBtn");
        EXPECT_EQ(device, std::vector<std::string>(6));
        EXPECT_EQ(said, "Нет связи с прибором");
    }
}

TEST_F(DeviceActions, DepthRecorderGetsTheTypedDepthAsWholeSteps) {
    struct Case {
        const char* what;
        QString depth, step;
        Bytes afterStepRead;  // what follows the wake-up and 'S'
        uint32_t steps;
        const char* status;
    };
    const Bytes wake = Text("dept");
    const Case cases[] = {
        {"10 m in 1.0 cm", "10", " 1.0",
         wake + Bytes{'T', 10} + wake + Bytes{'Q', 0x00, 0x03, 0xE8}, 1000, "Память очищена"},
        {"decimal commas", "10,5", "0,5", wake + Bytes{'T', 5} + wake + Bytes{'Q', 0, 0x08, 0x34},
         2100, "Память очищена"},
        // 0.3 m / 0.1 cm is 299.99... through floats: still 300 steps.
        {"no float truncation", "0.3", "0.1", wake + Bytes{'T', 1} + wake + Bytes{'Q', 0, 1, 0x2C},
         300, "Память очищена"},
        {"depth not a number", "abc", "1.0", {}, 0, ""},
        {"step of 0", "10", "0", {}, 0, ""},
        {"step above a byte", "10", "30", {}, 0, ""},
        {"negative depth", "-1", "1.0", {}, 0, ""},
        {"more steps than three bytes hold", "200000", "0.1", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status.clear();
        SimulatedPort port(devsim::MakeActionModel("depth-recorder"), kLineFormat8N1, 1);
        QString offered, depthShown;
        {
            DialogScript user({[&](QDialog& d) {
                                  offered = Edit(d, "SENS")->text();
                                  depthShown = Edit(d, "DEPTH")->text();
                                  Fill({{"DEPTH", c.depth}, {"SENS", c.step}}, "OKBtn")(d);
                              }},
                              {true, true});
            RunDeviceAction(ctx, "БИХ");
            EXPECT_EQ(user.shown, std::vector<std::string>{"Установка параметров"});
            EXPECT_EQ(user.messages.size(), c.afterStepRead.empty() ? 1u : 0u);
        }
        EXPECT_EQ(offered, QString("  1.0"));
        EXPECT_EQ(depthShown, QString("0"));
        EXPECT_EQ(Settled(port.sim()), wake + Text("S") + c.afterStepRead);
        EXPECT_EQ(LastStatus(), c.status);
        port.sim().WithModel([&](devsim::Model& m) {
            auto& s = static_cast<ActionModel&>(m);
            EXPECT_EQ(s.depthSet, !c.afterStepRead.empty());
            if (s.depthSet) {
                EXPECT_EQ(s.depthSteps, c.steps);
            }
        });
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

TEST_F(DeviceActions, DepthRecorderClearWithoutDepthAndSilentRecorder) {
    const Bytes wake = Text("dept");
    {
        SCOPED_TRACE("clear only");
        SimulatedPort port(devsim::MakeActionModel("depth-recorder"), kLineFormat8N1, 1);
        {
            DialogScript user({}, {true, false});
            RunDeviceAction(ctx, "BIH");
        }
        EXPECT_EQ(Settled(port.sim()), wake + Text("U"));
        EXPECT_EQ(LastStatus(), "Память очищена");
        EXPECT_EQ(ClearsDone(port.sim()), 1);
    }
    {
        SCOPED_TRACE("asleep");
        status.clear();
        SimulatedPort port(devsim::MakeActionModel("depth-recorder"), kLineFormat8N1, 1);
        port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .times = -1});
        {
            DialogScript user({}, {true, false});
            RunDeviceAction(ctx, "БИХ");
        }
        EXPECT_EQ(Settled(port.sim()), wake);
        EXPECT_EQ(LastStatus(), "Нет связи с прибором");
    }
}

TEST_F(DeviceActions, DielectricNumberAcceptsOnlyAByte) {
    SimulatedPort port(devsim::MakeActionModel("dielectric-actions"));
    port.sim().WithModel([](devsim::Model& m) { static_cast<ActionModel&>(m).number = 200; });
    CommandLineOptions = "/pnd";
    std::vector<QString> offered;
    auto answer = [&](QString typed) {
        return [&offered, typed](QDialog& d) {
            offered.push_back(Edit(d, "NUMBER")->text());
            Fill({{"NUMBER", typed}}, "OKBtn")(d);
        };
    };
    {
        DialogScript user({answer("300"), answer("-1"), answer("4x"), answer(" 45 ")}, {false});
        RunDeviceAction(ctx, "ДИЭЛЬКОМЕТР");
        EXPECT_EQ(user.shown.size(), 4u);
        EXPECT_EQ(user.messages.size(), 3u);
        // The memory clear follows and asks first; "No" ends it.
        EXPECT_EQ(user.questions.size(), 1u);
    }
    EXPECT_EQ(offered, (std::vector<QString>{"200", "200", "200", "200"}));
    EXPECT_EQ(Settled(port.sim()), (Bytes{19, 20, 45, 19}));
    port.sim().WithModel(
        [](devsim::Model& m) { EXPECT_EQ(static_cast<ActionModel&>(m).number, 45); });
    EXPECT_FALSE(PortHandle.IsOpen());
}

TEST_F(DeviceActions, DielectricNumberIsOfferedAgainUntilTheMeterTakesIt) {
    SimulatedPort port(devsim::MakeActionModel("dielectric-actions"));
    // The first write is lost on the way: the meter still says 17.
    port.sim().WithModel([](devsim::Model& m) {
        auto& s = static_cast<ActionModel&>(m);
        auto store = s.commands[20];
        auto lost = std::make_shared<bool>(false);
        s.commands[20] =
            devsim::Command{1, [store, lost](devsim::Model& model, std::span<const uint8_t> a) {
                                if (!*lost) {
                                    *lost = true;
                                    return devsim::Reply{{0}, 0};
                                }
                                return store.handler(model, a);
                            }};
    });
    CommandLineOptions = "/pnd";
    std::vector<QString> offered;
    auto answer = [&](QString typed, const char* button = "OKBtn") {
        return [&offered, typed, button](QDialog& d) {
            offered.push_back(Edit(d, "NUMBER")->text());
            Fill({{"NUMBER", typed}}, button)(d);
        };
    };
    {
        DialogScript user({answer("5"), answer("5")}, {false});
        RunDeviceAction(ctx, "ДИЭЛЬКОМЕТР");
    }
    EXPECT_EQ(offered, (std::vector<QString>{"17", "17"}));
    EXPECT_EQ(Settled(port.sim()), (Bytes{19, 20, 5, 19, 20, 5, 19}));
}

TEST_F(DeviceActions, WindowsOfOtherSubsystemsAreAskedFor) {
    struct Case {
        const char* model;
        const char* options;
        std::vector<std::string> opened;
        GaugeControls gauge;
        std::optional<bool> feu;
        std::optional<SurveyFamily> survey;
    };
    const std::vector<std::string> goz = {"MIDVALP", "MIDVALTP",    "VALP",        "VALTP", "VALLM",
                                          "PHVALP",  "PHVALTP",     "ADDP",        "ADDTP", "PHP",
                                          "PHTP",    "StaticText2", "StaticText3", "Label1"};
    const Case cases[] = {
        {"КЕБ3", "", {"gauge"}, {}, {}, {}},
        {"ГОЗ", "", {"gauge"}, {goz, {}}, {}, {}},
        // The locator's row, hidden at design, is shown.
        {"ДОНК-5.2", "", {"gauge"}, {{}, {"VALLM", "Label1"}}, {}, {}},
        {"ДОНК-3", "", {"gauge"}, {{}, {"VALLM", "Label1"}}, {}, {}},
        {"РАСХОДОМЕР", "", {"flowmeter"}, {}, {}, {}},
        {"ПЕЛ-32", "/pel32m-feu", {"gamma"}, {}, false, {}},
        {"ПЕЛ-32М", "", {"gamma"}, {}, false, {}},
        {"ПЕЛ-32М", "x /pel32m-feu", {"gamma"}, {}, true, {}},
        {"ВЕРОН", "", {"survey"}, {}, {}, SurveyFamily::Veron},
        {"КЕБ6", "", {"survey"}, {}, {}, SurveyFamily::Keb6},
        {"КЕБ7", "", {"survey"}, {}, {}, SurveyFamily::Keb7},
        {"ЛОФ", "", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        windows = {};
        CommandLineOptions = c.options;
        {
            DialogScript user;
            RunDeviceAction(ctx, c.model);
        }
        EXPECT_EQ(windows.opened, c.opened);
        EXPECT_EQ(windows.gauge.hide, c.gauge.hide);
        EXPECT_EQ(windows.gauge.show, c.gauge.show);
        EXPECT_EQ(windows.photomultiplierButtons, c.feu);
        EXPECT_EQ(windows.survey, c.survey);
    }
}

TEST_F(DeviceActions, Lof3SurveyStartsWithTheToolClock) {
    testsupport::Restore tries(ModbusTriesMany, 2);
    for (auto [model, family] :
         {std::pair{"ЛОФ3-Т", SurveyFamily::Lof3T}, std::pair{"ЛОФ3-С", SurveyFamily::Lof3S}}) {
        SCOPED_TRACE(model);
        windows = {};
        SimulatedPort port(devsim::MakeActionModel("tool-clock"));
        PortClose();
        QString hour;
        {
            DialogScript user({[&](QDialog& d) {
                hour = Edit(d, "HourTool")->text();
                Click(d, "CloseSetTimeWindow");
            }});
            RunDeviceAction(ctx, model);
            EXPECT_EQ(user.shown, std::vector<std::string>{"Установка времени прибора"});
        }
        EXPECT_EQ(hour, QString("13"));
        EXPECT_EQ(windows.opened, std::vector<std::string>{"survey"});
        EXPECT_EQ(windows.survey, family);
    }
}

TEST_F(DeviceActions, MainWindowButtonShowsTheOutcomeInItsStatusBar) {
    testsupport::RestoreWorkFolders folders;
    testsupport::TempDir dir;
    testsupport::ChangeDir cd(dir.path());
    TZULTMAIN w;
    SimulatedPort port(devsim::MakeActionModel("infrared-clear"));
    DeviceModelName = "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ";
    {
        DialogScript user({}, {true});
        QTest::mouseClick(w.TESTDEVBTN, Qt::LeftButton);
    }
    EXPECT_EQ(w.SBMAIN->currentMessage(), QString::fromUtf8("Память стерта"));
    EXPECT_EQ(Settled(port.sim()), Text("EEr"));
    DeviceModelName.clear();
}

}  // namespace
