// "Сценарий работы прибора" offscreen: its controls, the estimate that
// follows every edit, the program written into and read from the simulated
// ФЕЛ-НМ-АД, the refusals and failures, and programs in "setup.ini".
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <vector>

#include "base/buttonkeys.h"
#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "programming/scenarioeditor.h"
#include "programming/scenarioexchange.h"
#include "programming/scenarioini.h"
#include "programming/setupprograms.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ByteMemoryModel;

// Operates the scenario editor through its widgets and compares the form, the two status lines,
// the bytes on the wire and "setup.ini". Data is followed both ways: from the form through the
// 296-byte image into the simulated instrument and back into a second form, and from the form into
// the ini file and back. Instrument() returns a closed port which the editor opens for each
// exchange. State() and Held() look into the simulator directly, so that a write is judged by what
// the instrument holds and not by the editor's own report.
class ScenarioEditor : public ::testing::Test {
  protected:
    void SetUp() override { SetupIniFolder = dir_.path(); }
    void TearDown() override { PortClose(); }

    // Closes the port after making it, so that each button has to open the connection itself; the
    // tests later check that it was closed again.
    static std::unique_ptr<SimulatedPort> Instrument() {
        auto port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("fel-nm-ad-memory"),
                                                    kLineFormat8N1);
        PortClose();
        return port;
    }
    // Returns by value, so no reference into the model leaves WithModel. The cast is unchecked and
    // needs a port made by Instrument().
    template <class F>
    static auto State(SimulatedPort& port, F&& f) {
        return port.sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<ByteMemoryModel&>(m)); });
    }
    static Bytes Held(SimulatedPort& port) {
        return State(port, [](ByteMemoryModel& m) {
            const auto p = m.ScenarioProgramNow();
            return Bytes(p.begin(), p.end());
        });
    }
    // The estimate has a status bar of its own, apart from the one for results, so an edit can
    // change it without wiping the outcome of the last exchange.
    static std::string Free(const TdlgwndScenar& d) {
        return d.SBFreeMemory->currentMessage().toStdString();
    }
    static std::string Status(const TdlgwndScenar& d) {
        return d.SBdlgwndScenar->currentMessage().toStdString();
    }

  private:
    // Stands before the restorers so that it is destroyed after them, when SetupIniFolder has its
    // former value again.
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
    testsupport::Restore<ScenarioExchangeTimings> timings_{ScenarioTimings()};
};

TEST_F(ScenarioEditor, ANewFormAsDescribed) {
    TdlgwndScenar d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Сценарий работы прибора");
    EXPECT_EQ(Free(d), "Свободная память 35651584 из 35651584 байт");
    ASSERT_EQ(d.Tasks->count(), 4);
    EXPECT_EQ(d.Tasks->tabText(3).toStdString(), "Задание 4");
    EXPECT_EQ(d.task[1]->Scenarios->tabPosition(), QTabWidget::West);
    EXPECT_EQ(d.task[1]->Scenarios->tabText(2).toStdString(), "Сценарий 3");
    // Names carry task and scenario.
    EXPECT_EQ(d.findChild<QCheckBox*>("Big2_3"), d.Scenario(2, 3).Big);
    // The numbers in object names and in Scenario() start at 1, those of the task array at 0:
    // HReg4 belongs to task[3].
    EXPECT_EQ(d.findChild<QComboBox*>("HReg4"), d.task[3]->HReg);
    EXPECT_NE(d.findChild<QLineEdit*>("MeasSmall4_4"), nullptr);
    EXPECT_EQ(d.task[0]->HDelay->count(), 4001);
    EXPECT_EQ(d.Scenario(1, 1).PointSmallE->count(), 42);
    EXPECT_EQ(d.Scenario(1, 1).PointBigS->count(), 51);
    // The window is not shown in this test, so isVisible() would be false for every child;
    // isVisibleTo() tells whether the box would appear with its window.
    EXPECT_FALSE(d.Scenario(1, 1).GroupBoxIntervalB->isVisibleTo(&d));
    const ScenarioPage& p = d.Scenario(4, 2);
    EXPECT_FALSE(p.MaxIBig->isChecked() || p.MinIBig->isChecked());
    EXPECT_TRUE(p.GroupBig->isEnabled());
    // A new editor holds the empty form; the default values come with Button1.
    EXPECT_EQ(d.Form(), ScenarioForm{});
}

// Every edit that changes what the program takes recomputes the estimate.
TEST_F(ScenarioEditor, TheEstimateFollowsEveryEdit) {
    TdlgwndScenar d;
    d.Button1Click();
    // The defaults give 59294 cycles of 850 ms at 286 bytes each, 16958084 bytes in all, which
    // leaves 18693500.
    EXPECT_EQ(Free(d), "Свободная память 18693500 из 35651584 байт");
    ScenarioPage& s = d.Scenario(1, 1);
    // Emptied first because keyClicks adds to the text already there. Typed keys pass the field's
    // validator, which setText goes round.
    s.MeasBig->setText("");
    QTest::keyClicks(s.MeasBig, "1300");  // a second more per cycle
    // Cycles of 1850 ms fit 27243 times into the 14 hours of registration; at 286 bytes each they
    // take 7791498 bytes.
    EXPECT_EQ(Free(d), "Свободная память 27860086 из 35651584 байт");
    QTest::keyClicks(s.PumpSmall, "x#[");  // digits only
    EXPECT_EQ(s.PumpSmall->text().toStdString(), "100");
    s.Big->click();
    EXPECT_FALSE(s.GroupBig->isEnabled());
    // No registration time means no cycles and an untouched memory, yet the length of a cycle is
    // still worked out: 150 ms plus 200 ms of the small coil, the big one being switched off
    // above.
    d.task[0]->HReg->setEditText("0");
    EXPECT_EQ(Free(d), "Свободная память 35651584 из 35651584 байт");
    EXPECT_EQ(d.Estimate().cycleCount[0], 0);
    EXPECT_EQ(d.Estimate().cycleTimeUs[0], 150000 + 200000);
}

// A filled scenario away from the first task and scenario, against the
// bytes of the image written out by hand: task 2's header (delay 1:02:03,
// 600 s of registration over cycles of 150 + 501 + 179 ms), then scenario 3
// of task 2 at 74 + 6 + 2 * 17: flags, the big coil (Мин with gain, pump 201,
// points 1..51, 300 ms less 274 ms little-endian), the small coil (Макс, pump
// 99, points 1..42, 80 ms less 75 ms). Everything else is zero.
TEST_F(ScenarioEditor, AFilledScenarioIsSentAsWrittenOutByHand) {
    auto port = Instrument();
    TdlgwndScenar d;
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    ScenarioPage& first = d.Scenario(1, 1);
    // The defaults have these three boxes on, so the clicks turn them off, and the 74 bytes of
    // task 1 are expected to be zero.
    for (QCheckBox* box : {first.TP, first.Big, first.Small}) box->click();
    TaskPage& t = *d.task[1];
    t.HDelay->setEditText("1");
    t.MDelay->setEditText("2");
    t.SDelay->setEditText("3");
    t.HReg->setEditText("0");
    t.MReg->setEditText("10");
    t.SReg->setEditText("0");
    ScenarioPage& s = d.Scenario(2, 3);
    // Must come before the coil settings: a coil's group is disabled while its box is off, and
    // click() does nothing on a disabled button.
    for (QCheckBox* box : {s.TP, s.Big, s.Small}) box->click();
    s.MinIBig->click();
    s.GaneBig->setChecked(true);
    s.PumpBig->setText("201");
    s.MeasBig->setText("300");
    s.MaxISmall->click();
    s.PumpSmall->setText("99");
    s.MeasSmall->setText("80");
    QTest::mouseClick(d.SetProgDev, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Прибор запрограммирован");

    // Four tasks of 74 bytes, each a header of 6 and four scenarios of 17.
    Bytes expected(296, 0);
    // Two three-byte numbers, high byte first, unlike the coil times: 0x000E8B is the delay of
    // 3723 s, and 0x0002D2 is 722, the whole cycles of 830 ms that fit into 600 s.
    const Bytes header{0x00, 0x0E, 0x8B, 0x00, 0x02, 0xD2};
    std::copy(header.begin(), header.end(), expected.begin() + 74);
    // The times are microseconds: 0x6590 is 26000 for the 26 ms left of 300, and 0x1388 is 5000
    // for the 5 ms left of 80.
    const Bytes scenario{0x07,                                            // T,P, small, big
                         0x10, 0xC9, 0x01, 0x33, 0x90, 0x65, 0x00, 0x00,  // big coil
                         0x01, 0x63, 0x01, 0x2A, 0x88, 0x13, 0x00, 0x00};  // small coil
    std::copy(scenario.begin(), scenario.end(), expected.begin() + 74 + 6 + 2 * 17);
    EXPECT_EQ(Held(*port), expected);
    Bytes wire{'T'};
    wire.insert(wire.end(), expected.begin(), expected.end());
    // The read command after the image is the editor's read-back, without which it does not report
    // success.
    wire.push_back('t');
    EXPECT_EQ(port->sim().Received(), wire);
}

TEST_F(ScenarioEditor, TheDefaultsAreWrittenInOneGoAndReadBack) {
    auto port = Instrument();
    TdlgwndScenar d;
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QTest::mouseClick(d.SetProgDev, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Прибор запрограммирован");
    // ScenarioProgram is a global that holds the image just sent; it is copied here, before the
    // second editor reads the instrument.
    Bytes image(ScenarioProgram.begin(), ScenarioProgram.end());
    EXPECT_EQ(Held(*port), image);
    Bytes wire{'T'};
    wire.insert(wire.end(), image.begin(), image.end());
    wire.push_back('t');
    EXPECT_EQ(port->sim().Received(), wire);
    // No delay, then 0x00E79E = 59294 cycles, then the flags of the first scenario with all three
    // boxes on.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 7), (Bytes{0, 0, 0, 0, 0xE7, 0x9E, 0x07}));

    // A second editor starts empty, so what it shows after the read can come from the instrument
    // alone.
    TdlgwndScenar again;
    port->sim().ClearReceived();
    QTest::mouseClick(again.LoadProgDev, Qt::LeftButton);
    EXPECT_EQ(Status(again), "Установка прибора прочитана");
    EXPECT_EQ(port->sim().Received(), Bytes{'t'});
    const TaskPage& t1 = *again.task[0];
    // The image keeps cycles and not the time: 59294 * 0.85 s is 50399.9 s, and the fraction is
    // dropped.
    EXPECT_EQ((t1.HReg->currentText() + ":" + t1.MReg->currentText() + ":" + t1.SReg->currentText())
                  .toStdString(),
              "13:59:59");
    const ScenarioPage& s = again.Scenario(1, 1);
    EXPECT_TRUE(s.TP->isChecked() && s.Big->isChecked() && s.Small->isChecked());
    EXPECT_TRUE(s.MaxIBig->isChecked() && s.MinISmall->isChecked());
    EXPECT_EQ(s.MeasBig->text().toStdString(), "300");
    EXPECT_EQ(s.PointSmallE->currentText().toStdString(), "42");
    // A scenario that is off in the program comes back with its group disabled and zeros in the
    // fields.
    const ScenarioPage& off = again.Scenario(2, 1);
    EXPECT_FALSE(off.Big->isChecked());
    EXPECT_FALSE(off.GroupBig->isEnabled());
    EXPECT_EQ((off.PumpBig->text() + " " + off.MeasBig->text() + " " +
               off.PointBigS->currentText() + " " + off.PointBigE->currentText())
                  .toStdString(),
              "0 0 0 0");
    // From 13:59:59 the estimate gets 59292 cycles, two fewer than before the write, hence 572
    // bytes more free.
    EXPECT_EQ(Free(again), "Свободная память 18694072 из 35651584 байт");
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
}

// A silent or refusing instrument gives "Ошибка" and changes nothing in the form.
TEST_F(ScenarioEditor, FailuresAreToldAndChangeNothing) {
    using devsim::FaultKind;
    // One failing exchange: the button to press, how the instrument misbehaves, and how far the
    // exchange gets before the editor gives up.
    struct Case {
        const char* what;
        bool write;
        std::optional<devsim::Fault> fault;
        // The instrument's answer to a written program: 0 accepts it, 1 refuses it.
        uint8_t answer;
        Bytes wire;  // what went out, 'T' standing for the whole 297-byte write
    };
    // A failed write must stop after 'T', while a failed read-back shows both commands. 295 bytes
    // is one short of the image, and a single flipped bit is enough for the read-back to count as
    // different.
    const Case cases[] = {
        {"silent instrument, read",
         false,
         devsim::Fault{FaultKind::NoReply, {}, {}, 0, -1},
         0,
         {'t'}},
        {"295 bytes",
         false,
         devsim::Fault{.kind = FaultKind::ShortReply, .code = 't', .keepBytes = 295},
         0,
         {'t'}},
        {"refused program", true, std::nullopt, 1, {'T'}},
        {"silent after the program",
         true,
         devsim::Fault{.kind = FaultKind::NoReply, .code = 'T'},
         0,
         {'T'}},
        {"short read-back",
         true,
         devsim::Fault{.kind = FaultKind::ShortReply, .code = 't', .keepBytes = 295},
         0,
         {'T', 't'}},
        {"differing read-back",
         true,
         devsim::Fault{.kind = FaultKind::FlipBit, .code = 't', .bitIndex = 100},
         0,
         {'T', 't'}},
    };
    ScenarioTimings().answerMs = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto port = Instrument();
        State(*port, [&](ByteMemoryModel& m) { m.programAnswer = c.answer; });
        if (c.fault) port->sim().AddFault(*c.fault);
        TdlgwndScenar d;
        d.Button1Click();
        // Makes the form differ from the empty one and from the plain defaults, so a failed read
        // that overwrote or reset it would be noticed.
        d.task[2]->HDelay->setEditText("5");
        const ScenarioForm before = d.Form();
        c.write ? d.SetProgDevClick() : d.LoadProgDevClick();
        EXPECT_EQ(Status(d), "Ошибка");
        EXPECT_EQ(d.Form(), before);
        Bytes wire = port->sim().Received();
        if (!wire.empty() && wire[0] == 'T') {
            // Guards the erase below, which needs the command and all 296 bytes after it. Once
            // they are cut out, a write with its read-back is just 'T', 't'.
            ASSERT_GE(wire.size(), 297u);
            wire.erase(wire.begin() + 1, wire.begin() + 297);
        }
        EXPECT_EQ(wire, c.wire);
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

TEST_F(ScenarioEditor, ValuesTheImageCannotHoldAreNotSent) {
    auto port = Instrument();
    TdlgwndScenar d;
    d.Button1Click();
    d.Scenario(1, 3).Small->click();
    // The pump length has one byte in the image, so 256 is the first value that does not fit. The
    // coil was switched on above so that its fields count.
    d.Scenario(1, 3).PumpSmall->setText("256");
    DialogScript user;
    d.SetProgDevClick();
    const std::string problem =
        "Задание 1, сценарий 3, малая катушка: длительность накачки 256, допустимо от 0 до 255";
    EXPECT_EQ(user.messages, std::vector<std::string>{"Программа не записана. " + problem});
    // The same reason is told twice, in a message and in the status line, each with its own
    // beginning.
    EXPECT_EQ(Status(d), "Ошибка: " + problem);
    EXPECT_TRUE(port->sim().Received().empty());
}

TEST_F(ScenarioEditor, NoPortIsTold) {
    auto port = Instrument();
    // The test takes the port itself, so the editor finds it busy.
    ASSERT_TRUE(PortOpenLazily(kLineFormat8N1, 0));
    TdlgwndScenar d;
    d.Button1Click();
    const std::string noPort = "Ошибка: нет связи с прибором (порт занят или не открывается)";
    d.LoadProgDevClick();
    EXPECT_EQ(Status(d), noPort);
    d.SetProgDevClick();
    EXPECT_EQ(Status(d), noPort);
    EXPECT_TRUE(port->sim().Received().empty());
    // The editor must not close a port it did not open: after both refusals the test's connection
    // is still there.
    EXPECT_EQ(PortHandle.State(), PortState::Open);
    PortClose();
    // The same window succeeds once the port is free, so a refusal leaves nothing behind that
    // blocks the next try.
    d.SetProgDevClick();
    EXPECT_EQ(Status(d), "Прибор запрограммирован");
}

// Saved, loaded into another form, and the overwrite question of the
// shared program names.
TEST_F(ScenarioEditor, ProgramsInSetupIni) {
    TdlgwndScenar d;
    d.Button1Click();
    // The leading zeros stay in the form but not in the file, where the value is a number: the
    // loaded form has "7".
    d.Scenario(3, 2).PumpBig->setText("007");
    d.ListScenar->setEditText("утро");
    {
        // A new name is saved without a question, so the script has no answers to give.
        DialogScript user({}, {});
        d.SaveScenarFileClick();
        EXPECT_EQ(Status(d), "Сценарий \"утро\" сохранён");
    }
    {
        DialogScript user({}, {true});
        d.SaveScenarFileClick();
        EXPECT_EQ(user.questions,
                  std::vector<std::string>{"Предупреждение: Запись уже существует. Продолжить ?"});
    }
    // Enter on the real question keeps the program saved.
    const std::string saved = testsupport::ReadFileBytes(SetupIniFolder / "setup.ini");
    d.Scenario(3, 2).PumpBig->setText("008");
    {
        DialogScript user({EnterOnQuestion("Запись уже существует")}, kRealQuestions);
        d.SaveScenarFileClick();
        EXPECT_EQ(user.questions.size(), 1u);
    }
    // The status no longer tells the save before: this one was refused.
    EXPECT_EQ(Status(d), "Сценарий \"утро\" не сохранён");
    EXPECT_EQ(testsupport::ReadFileBytes(SetupIniFolder / "setup.ini"), saved);
    // Puts the form back to what the file holds, since it serves below as the expected content of
    // the loaded one.
    d.Scenario(3, 2).PumpBig->setText("007");
    EXPECT_EQ(d.ListScenar->count(), 2);
    EXPECT_EQ(SetupProgramNames(SetupIniFolder), std::vector<std::string>{"утро"});

    TdlgwndScenar other;
    EXPECT_EQ(other.ListScenar->count(), 1);
    other.ListScenar->setEditText("утро");
    other.LoadScenarFileClick();
    ScenarioForm expected = d.Form();
    expected.tasks[2].scenarios[1].big.pump = "7";
    EXPECT_EQ(other.Form(), expected);
    EXPECT_EQ(Free(other), "Свободная память 18693500 из 35651584 байт");

    DialogScript user;
    // Square brackets mark section names in an ini file, so a name with one is refused with a
    // message and no program is added.
    d.ListScenar->setEditText("a[b");
    d.SaveScenarFileClick();
    EXPECT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(SetupProgramNames(SetupIniFolder).size(), 1u);

    // A program is found again by its name: one without a name is refused
    // with a word, and the file stays as it was.
    const std::string named = testsupport::ReadFileBytes(SetupIniFolder / "setup.ini");
    d.ListScenar->setEditText("");
    d.SaveScenarFileClick();
    // The same script is still in force, so its messages add up: the first is about the bracket,
    // the second about the empty name.
    EXPECT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages.back(), "Не указано имя сценария: введите его в списке сценариев");
    EXPECT_EQ(Status(d), "Сценарий с пустым именем не сохранён");
    EXPECT_EQ(testsupport::ReadFileBytes(SetupIniFolder / "setup.ini"), named);
    EXPECT_EQ(SetupProgramNames(SetupIniFolder), std::vector<std::string>{"утро"});
    // A program a file already holds under the empty name stands in the
    // list as an empty line, and loads back from there.
    ASSERT_TRUE(SaveScenarioProgram(SetupIniFolder, "", d.Form()));
    TdlgwndScenar third;
    const int empty = third.ListScenar->findText(QString(), Qt::MatchExactly);
    // findText gives -1 when nothing matches, and selecting that index would leave no line chosen.
    ASSERT_GE(empty, 0);
    third.ListScenar->setCurrentIndex(empty);
    third.LoadScenarFileClick();
    EXPECT_EQ(third.Form(), other.Form());
}

// Enter in a field of the editor presses no button: a name and times typed,
// each with Enter, write nothing into "setup.ini" and send nothing to the
// instrument. Enter on the focused "Сохранить программу" saves, as the user
// pressed it.
TEST_F(ScenarioEditor, EnterInAFieldWritesNothing) {
    // Comes before the editor is made and shown, so that the key handling under test is in place
    // for its first key press.
    InstallButtonKeys();
    auto port = Instrument();
    TdlgwndScenar d;
    const std::string file = testsupport::ReadFileBytes(SetupIniFolder / "setup.ini");
    d.show();
    // A widget gets the keyboard focus only in an active window, and the typing below depends on
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    DialogScript user;
    // Ctrl+A selects the old text so that the typed one replaces it. A failed ASSERT leaves the
    // lambda alone, and the test goes on with the next field.
    auto type = [](QWidget* field, const char* text) {
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    type(d.ListScenar, "night");
    type(d.task[0]->HReg, "14");
    type(d.task[0]->MReg, "30");
    type(d.task[0]->SDelay, "5");
    type(d.Scenario(1, 1).PumpBig, "200");
    // Enter in a dialog normally presses its default button; here the window has to stay open with
    // nothing said, saved or sent.
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(Status(d), "");
    EXPECT_EQ(testsupport::ReadFileBytes(SetupIniFolder / "setup.ini"), file);
    EXPECT_TRUE(port->sim().Received().empty());
    // The list holds what the file holds.
    EXPECT_EQ(d.ListScenar->count(), 0);

    // The counterpart: with the focus on the button itself, Enter does press it, and the name and
    // times typed above are what gets saved.
    d.SaveScenarFile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.SaveScenarFile->hasFocus(); }));
    QTest::keyClick(d.SaveScenarFile, Qt::Key_Return);
    EXPECT_EQ(Status(d), "Сценарий \"night\" сохранён");
    EXPECT_EQ(SetupProgramNames(SetupIniFolder), std::vector<std::string>{"night"});
    EXPECT_EQ(d.Form().tasks[0].hReg, "14");
}

}  // namespace
