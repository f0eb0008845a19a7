// The counting characteristic window and the DAC coefficient dialog against
// the simulated ПЕЛ-32М: the sweep from the window, its parameters refused,
// "Стоп" in the middle of a step, the working voltage and the comparator
// read and written, the LAS of the characteristic, and the coefficient
// calibrated against a typed voltage.

#include <QPointer>
#include <QSignalSpy>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/dialog_script.h"
#include "feuwindow_support.h"
#include "grafon/datafloat.h"
#include "grafon/planshetwindows98hnd.h"
#include "livetest/feuplot.h"
#include "livetest/kdacform.h"

namespace {

using feuwindow::Bytes;
using feuwindow::FeuWindowTest;

TEST_F(FeuWindowTest, OpensWithTheBoardsWorkingVoltageAndNoCharacteristic) {
    // The coefficient is changed before Open(), because the window reads the board's record while
    // it opens and shows the voltage from it.
    Board([](devsim::FeuBoard& b) { b.coefficient = 0.5f; });
    Open();
    EXPECT_EQ(window->UWFEU->text(), "1024");  // 2048 × 0.5
    EXPECT_EQ(window->DacCoefficient(), 0.5f);
    // The window's own text ends its lines with CR LF, while QPlainTextEdit gives back plain LF,
    // hence the two expectations.
    EXPECT_EQ(window->TableText(), "Uфэу=0(В) Счёт=0(имп/сек)\r\n");
    EXPECT_EQ(window->MEMOFEU->toPlainText().toStdString(), "Uфэу=0(В) Счёт=0(имп/сек)\n");
    // The point (0, 0) the plot starts with is no reading: nothing to save,
    // no file asked for or written.
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> data(DataFolder, dir.path());
    // Stays empty unless the file question is asked, so an empty path at the end proves that the
    // save stopped before it.
    std::filesystem::path proposed;
    Io().saveFile = [&](QWidget*, const std::string&, const std::filesystem::path& start,
                        const std::string& filter) {
        proposed = start;
        EXPECT_EQ(filter, "Файл данных (*.las)");
        return dir / "feu";
    };
    std::vector<std::string> told;
    Io().message = [&told](QWidget*, const std::string&, const std::string& text, MessageKind) {
        told.push_back(text);
    };
    window->SAVEFEUClick();
    // The handlers hold references to locals of this test, so they must be taken out before those
    // locals go.
    ResetIo();
    EXPECT_EQ(told, std::vector<std::string>{TCNTRFEU::kNothingToSave});
    EXPECT_EQ(proposed, std::filesystem::path());
    EXPECT_FALSE(std::filesystem::exists(dir / "feu.las"));
}

// "Сохранить" says there is nothing to save until a sweep has taken a
// point (a sweep stopped before its first point took none); the points of a
// whole sweep are written, one row each, and read back by a LAS reader.
TEST_F(FeuWindowTest, SavesOnlyACharacteristicTaken) {
    Open();
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> data(DataFolder, dir.path());
    std::filesystem::path proposed;
    Io().saveFile = [&](QWidget*, const std::string&, const std::filesystem::path& start,
                        const std::string&) {
        proposed = start;
        return dir / "feu";
    };
    std::vector<std::string> told;
    Io().message = [&told](QWidget*, const std::string&, const std::string& text, MessageKind) {
        told.push_back(text);
    };
    // The spy is connected before the sweep starts, so that the end signal of either sweep can be
    // seen.
    QSignalSpy ended(window.get(), &TCNTRFEU::SweepEnded);
    SweepWaits().stepMs = 60000;  // held in the first step's pause until stopped
    Sweep("1000", "1300", "100", "2");
    ASSERT_TRUE(FirstStepSet());
    // The one button both starts and stops: this second click ends the sweep while it is held in
    // its first pause.
    QTest::mouseClick(window->STSTPFEU, Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    window->SAVEFEUClick();
    EXPECT_EQ(told, std::vector<std::string>{TCNTRFEU::kNothingToSave});
    EXPECT_EQ(proposed, std::filesystem::path());

    // The first refusal is dropped, so that the list compared below holds only the message of the
    // successful save.
    told.clear();
    SweepWaits().stepMs = 0;
    Board([](devsim::FeuBoard& b) {
        // The count equals the voltage in volts while the tube is on and is 0 while it is off.
        // Each row of the file can then be checked by eye: 1000 V gives "1000 1000", and a reading
        // taken with the tube off would show as 0.
        b.counts = [](double volts, bool on, uint32_t) {
            return on ? uint32_t(std::lround(volts)) : 0u;
        };
    });
    // From 1000 to 1300 by 100 with both ends included gives 1000, 1100, 1200 and 1300, the four
    // rows expected in the file.
    Sweep("1000", "1300", "100", "2");
    ASSERT_TRUE(ended.wait(10000));
    window->SAVEFEUClick();
    ResetIo();
    // The file question answered "feu" without an extension; the save adds ".las" itself.
    const std::filesystem::path file = dir / "feu.las";
    EXPECT_EQ(told, std::vector<std::string>{"Характеристика записана в файл " + file.string()});
    EXPECT_EQ(proposed.parent_path(), dir / "База");
    // rfind with position 0 succeeds only at the start of the string, so this checks the prefix
    // and leaves the rest of the proposed name open.
    EXPECT_EQ(proposed.filename().string().rfind("ПЕЛ-32М(ФЭУ)№", 0), 0u) << proposed;
    auto facts = testsupport::ReadLasFacts(file);
    EXPECT_EQ(facts["STRICT"], "OK");
    EXPECT_EQ(facts["ROWS"], "4");
    EXPECT_EQ(facts["FIRST"], "1000 1000");
    EXPECT_EQ(facts["LAST"], "1300 1300");
}

TEST_F(FeuWindowTest, SweepsFromTheWindowWithItsWritesDisabled) {
    Open();
    QSignalSpy ended(window.get(), &TCNTRFEU::SweepEnded);
    SweepWaits().stepMs = 60000;  // held in the first step's pause until released
    // Two readings are asked for at each voltage, but the 60 s pause before the first one keeps
    // the sweep at 1000 V while the buttons are checked.
    Sweep("1000", "1300", "100", "2");
    EXPECT_EQ(window->STSTPFEU->text(), "Стоп");
    ASSERT_TRUE(FirstStepSet());
    // These three lead to writes of the board's record or comparator, which would mix with the
    // sweep's own exchanges on the same line.
    for (QWidget* w : std::initializer_list<QWidget*>{window->SAVEKUFEU, window->SAVEUCOMP,
                                                      window->SpeedButton1})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(window->LOADKUFEU->isEnabled());
    EXPECT_EQ(window->CURRWORKU->text(), "Напряжение ФЭУ=1000В");
    // "Стоп" in the pause: no reading is waited for, the step adds no point,
    // and the board is switched off and its record written back.
    QTest::mouseClick(window->STSTPFEU, Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    // {2048, 0.48828125} is the record the simulated board starts with, 2048 × 0.48828125 = 1000
    // V. It is the record from before the sweep that has to come back, not the last voltage set.
    EXPECT_TRUE(EndsWith(Received(), OffAndRestore({2048, 0.48828125f})));
    // The row "Uфэу=0(В) Счёт=0" of a fresh window is gone as well: starting a sweep empties the
    // table, and this one took no point.
    EXPECT_EQ(window->TableText(), "");
    EXPECT_EQ(window->STSTPFEU->text(), "Старт");
    EXPECT_EQ(window->CURRWORKU->text(), QString(25, ' '));
    // The voltage label is blanked with 25 spaces at the end, but the status bar keeps the last
    // voltage.
    EXPECT_EQ(window->STBFEU->currentMessage(), "Напряжение ФЭУ=1000В");
    EXPECT_TRUE(window->SAVEKUFEU->isEnabled());

    // A whole sweep: four points, listed and plotted.
    SweepWaits().stepMs = 0;
    Board([](devsim::FeuBoard& b) {
        b.counts = [](double volts, bool on, uint32_t) {
            return on ? uint32_t(std::lround(volts)) : 0u;
        };
    });
    Sweep("1000", "1300", "100", "2");
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(window->TableText(),
              "Uфэу=1000(В) Счёт=1000(имп/сек)\r\nUфэу=1100(В) Счёт=1100(имп/сек)\r\n"
              "Uфэу=1200(В) Счёт=1200(имп/сек)\r\nUфэу=1300(В) Счёт=1300(имп/сек)\r\n");
    EXPECT_EQ(window->Plot()->Points().size(), 4u);
    // The sweep wrote other codes on its way, such as 2662 for 1300 V; at its end the working
    // record is back on the board.
    EXPECT_EQ(Record(), (FeuDacRecord{2048, 0.48828125f}));
}

// Points that queued up while the window's thread was busy are taken
// together: the table and the plot are made once for them, not once a point,
// and show what they showed point by point.
TEST_F(FeuWindowTest, QueuedPointsAreShownWithOneRepaint) {
    Open();
    Board([](devsim::FeuBoard& b) {
        b.counts = [](double volts, bool on, uint32_t) {
            return on ? uint32_t(std::lround(volts)) : 0u;
        };
    });
    // Setting the table's text emits textChanged, so the number of signals stands for the number
    // of repaints.
    QSignalSpy texts(window->MEMOFEU, &QPlainTextEdit::textChanged);
    window->FormPaint();
    // One repaint may emit more than one signal, so the measure is taken from a single FormPaint
    // instead of being assumed to be 1.
    const qsizetype perRepaint = texts.count();
    // With a measure of 0 the limit on the signals below would be 0 as well and would say nothing
    // about repaints.
    ASSERT_GT(perRepaint, 0);
    texts.clear();
    QSignalSpy ended(window.get(), &TCNTRFEU::SweepEnded);
    Sweep("1000", "1900", "100", "1");
    // These bytes are the last the sweep sends, so once they have arrived all ten readings have
    // been taken.
    const Bytes tail = OffAndRestore({2048, 0.48828125f});
    // The window's thread takes nothing until the board has its record back.
    while (!EndsWith(Received(), tail)) std::this_thread::yield();
    // Only now does the event loop run, and it finds the ten points and the sweep's end queued
    // together.
    ASSERT_TRUE(ended.wait(10000));
    std::string table;
    for (int u = 1000; u <= 1900; u += 100)
        table += "Uфэу=" + std::to_string(u) + "(В) Счёт=" + std::to_string(u) + "(имп/сек)\r\n";
    EXPECT_EQ(window->TableText(), table);
    EXPECT_EQ(window->Plot()->Points().size(), 10u);
    // The end's repaint, and at most one of the repaint timer.
    EXPECT_LE(texts.count(), 2 * perRepaint);
    // The same picture as a characteristic painted point by point.
    const QImage queued = window->PLANFEU->grab().toImage();
    window->Plot()->StartSweep(1000, 1900);
    for (int u = 1000; u <= 1900; u += 100) {
        window->Plot()->AddPoint(float(u), float(u));
        window->Plot()->FitToData();
        window->FormPaint();
    }
    // The last fit, relayout and repaint stand for what the window does at the end of a sweep;
    // without them the two pictures could differ in scale or layout.
    window->Plot()->FitToData();
    window->Plot()->RequestRelayout();
    window->FormPaint();
    EXPECT_EQ(window->PLANFEU->grab().toImage(), queued);
}

TEST_F(FeuWindowTest, WrongParametersAreShownForAWhileAndSendNothing) {
    // The error is shown for 50 ms instead of the program's own time, so that the test can wait
    // for it to go in every case.
    TCNTRFEU::ParamErrorMs = 50;
    Open();
    // Each row spoils one thing in an otherwise usable set: the upper voltage, an empty range, a
    // step of 0, of 101 or of 0.5 V, and no readings at all. Steps of 1 and 100 V are accepted by
    // other sweeps of this window.
    const struct {
        const char *u1, *u2, *du, *n;
    } cases[] = {
        {"1000", "1950", "100", "3"}, {"1900", "1900", "100", "3"}, {"1000", "1900", "0", "3"},
        {"1000", "1900", "101", "3"}, {"1000", "1900", "0.5", "3"}, {"1000", "1900", "100", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.u1) + " " + c.u2 + " " + c.du + " " + c.n);
        Sweep(c.u1, c.u2, c.du, c.n);
        EXPECT_FALSE(window->SweepRunning());
        EXPECT_EQ(window->STBFEU->currentMessage(), "Ошибка в параметрах");
        // The message is replaced by 29 spaces, not by an empty string. qWaitFor keeps the event
        // loop running, without which the timer that clears the message could not fire.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->STBFEU->currentMessage() == QString(29, ' '); }, 5000));
    }
    // Nothing has been cleared since Open(), so this one check covers all the refused sets.
    EXPECT_TRUE(Received().empty());
}

TEST_F(FeuWindowTest, WorkingVoltageReadAndWritten) {
    Open();
    window->UWFEU->setText("1200");
    window->SAVEKUFEUClick();
    // The typed text stays as it was, although the truncated code 2457 gives back only about
    // 1199.7 V.
    EXPECT_EQ(window->UWFEU->text(), "1200");
    EXPECT_EQ(Record(), (FeuDacRecord{2457, 0.48828125f}));  // 1200 / 0.48828125 = 2457.6

    using devsim::Fault;
    using devsim::FaultKind;
    // The bytes sent show how far each write got. 26 reads the record for its coefficient, a
    // single 25 announces the block and waits for its echo, and 25 with six bytes is the block
    // itself. A short record stops the write at once, a wrong echo stops it before the block.
    const struct {
        const char* what;
        std::optional<Fault> fault;
        int finalByte;
        const char* shown;
        Bytes sent;
    } cases[] = {
        {"refused",
         std::nullopt,
         1,
         "Ошибка записи",
         {26, 25, 25, 0x08, 0x00, 0x00, 0x00, 0xFA, 0x3E}},
        {"wrong echo",
         Fault{.kind = FaultKind::Replace, .code = 25, .bytes = {24}},
         0,
         "Ошибка связи",
         {26, 25}},
        {"short record",
         Fault{.kind = FaultKind::ShortReply, .code = 26, .keepBytes = 5},
         0,
         "Ошибка связи",
         {26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port->sim().ClearFaults();
        if (c.fault) port->sim().AddFault(*c.fault);
        // The final byte is 0 in the two fault cases, so there the failure comes from the fault
        // alone; 1 makes the board refuse the block.
        Board([&](devsim::FeuBoard& b) { b.dacWriteResult = uint8_t(c.finalByte); });
        port->sim().ClearReceived();
        window->UWFEU->setText("1000");
        window->SAVEKUFEUClick();
        EXPECT_EQ(window->UWFEU->text(), c.shown);
        EXPECT_EQ(Received(), c.sent);
        // What a failed exchange leaves on the line must not be taken for an answer in the next
        // case.
        ComPurge();
    }
    // The record is still the one from the 1200 V write, so none of the three failed writes
    // reached the board's working voltage.
    EXPECT_EQ(Record(), (FeuDacRecord{2457, 0.48828125f}));
    // A silent board: "XXXX".
    port->sim().ClearFaults();
    port->sim().AddFault({.kind = FaultKind::NoReply, .code = 26, .times = -1});
    window->LOADKUFEUClick();
    EXPECT_EQ(window->UWFEU->text(), "XXXX");
}

TEST_F(FeuWindowTest, ComparatorReadAndWritten) {
    Open();
    // 2.048 V corresponds to the full code 4095. Code 0x07FF, or 2047, is 1.02375 V and is shown
    // rounded to 1.024.
    for (const auto& [code, shown] :
         {std::pair<uint16_t, const char*>{0x07FF, "1.024"}, {4095, "2.048"}}) {
        Board([&](devsim::FeuBoard& b) { b.comparator = code; });
        window->LOADUCOMPClick();
        EXPECT_EQ(window->UCOMP->text(), shown);
    }
    window->UCOMP->setText("1.5");
    window->SAVEUCOMPClick();
    EXPECT_EQ(window->UCOMP->text(), "1.5");
    // 1.5 × 4095 / 2.048 = 2999.27, truncated to 2999.
    EXPECT_EQ(Board([](devsim::FeuBoard& b) { return b.comparator; }), 2999);
    // A final byte other than 0 means refusal, and the message takes the place of the typed
    // voltage in the field.
    Board([](devsim::FeuBoard& b) { b.comparatorWriteResult = 1; });
    window->SAVEUCOMPClick();
    EXPECT_EQ(window->UCOMP->text(), "Ошибка записи");
}

TEST_F(FeuWindowTest, RightClickOnThePlotTypesTheVoltage) {
    Open();
    FeuPlot* plot = window->Plot();
    plot->StartSweep(1000, 1900);
    for (int u = 1000; u <= 1900; u += 100) plot->AddPoint(float(u), float(u));
    plot->FitToData();
    window->FormPaint();
    PLANSHET* s = plot->Surface();
    // The click is aimed at 1500 V but at a count of 1900, away from the curve, which passes 1500
    // there. The voltage must come from the position along its axis, not from the nearest point.
    const POSITIONPOINT p = s->ConvertAO2Abs(plot->Feu()->Phys2PointA(1500, s, 0),
                                             plot->Feu()->Phys2PointO(1900, s, 0));
    QTest::mouseClick(window->PLANFEU, Qt::RightButton, {}, QPoint(p.x, p.y));
    bool ok = false;
    // The position is rounded to whole pixels on the way to the click, so the voltage comes back
    // only near 1500.
    EXPECT_NEAR(window->UWFEU->text().toInt(&ok), 1500, 2);
    EXPECT_TRUE(ok);
}

TEST_F(FeuWindowTest, ShownModallyAndLeavesThePhotomultiplierOff) {
    // The script answers the modal window by rejecting it, which closes it without a user.
    DialogScript user({[](QDialog& d) { d.reject(); }});
    port->sim().ClearReceived();
    // A QPointer turns null when its object is deleted, so it can tell that the window has deleted
    // itself without touching freed memory.
    QPointer<TCNTRFEU> opened = OpenCountingCharacteristic(nullptr);
    ASSERT_TRUE(opened);
    // The call has returned while the window is still up, so the caller isn't held until it
    // closes.
    EXPECT_EQ(QApplication::activeModalWidget(), opened.data());
    // Closed, it goes by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened; }, 10000));
    EXPECT_EQ(user.shown, std::vector<std::string>{"Счётная характеристика ФЭУ"});
    // 26 is the record read at opening and 33 the switching off at closing; with no sweep run
    // there is nothing to write back.
    EXPECT_EQ(Received(), (Bytes{26, 33}));
}

// ------------------------------------------------------------ "Расчёт Кцап"

TEST_F(FeuWindowTest, DacDialogStoresTheCoefficientOfTheMeasuredVoltage) {
    // An empty option selects the binary commands and "/modbus" the ':' frames; the dialog must
    // leave the same record on the board with either.
    for (const char* options : {"", "/modbus"}) {
        SCOPED_TRACE(options);
        CommandLineOptions = options;
        Board([](devsim::FeuBoard& b) {
            b.code = 1000;
            b.coefficient = 1.0f;
        });
        port->sim().ClearReceived();
        float coefficient = 0;
        std::vector<std::string> told;
        Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
            told.push_back(text);
        };
        {
            // The constructor reads the board's record: the code goes into the field and the
            // coefficient into the caller's variable, which the dialog keeps by reference.
            TKDACFORM dialog(coefficient);
            EXPECT_EQ(dialog.UFEUED->text(), "1000");
            EXPECT_EQ(coefficient, 1.0f);
            // The new coefficient is the measured voltage divided by the code: 1000 / 2048 =
            // 0.48828125. The old coefficient 1.0 plays no part in it.
            dialog.UFEUED->setText("2048");
            dialog.UFEU->setText("1000");
            dialog.SpeedButton3Click();
            EXPECT_FALSE(dialog.isVisible());
        }
        ResetIo();
        EXPECT_EQ(Record(), (FeuDacRecord{2048, 0.48828125f}));
        EXPECT_EQ(coefficient, 0.48828125f);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("записан"), std::string::npos) << told[0];
        // Taken after the dialog's scope has ended, so whatever it sends while closing is
        // included.
        const Bytes sent = Received();
        const std::string text(sent.begin(), sent.end());
        // The frame is only searched for, because single-byte commands share the line with it. In
        // the binary dialect the whole exchange is compared: the read 26, the write 25 and its
        // block, the switch-on 32 and the two switch-offs 33.
        if (*options)
            EXPECT_NE(text.find(":0208000000FA3E17"), std::string::npos) << text;
        else
            EXPECT_EQ(sent, (Bytes{26, 25, 25, 0x08, 0x00, 0x00, 0x00, 0xFA, 0x3E, 32, 33, 33}));
    }
}

TEST_F(FeuWindowTest, DacDialogCodesTypedWithAFractionOrZero) {
    float coefficient = 0;
    std::vector<std::string> told;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
        told.push_back(text);
    };
    {
        TKDACFORM dialog(coefficient);
        // A code of 0 has no coefficient: refused, nothing written, the dialog stays.
        dialog.UFEUED->setText("0");
        dialog.UFEU->setText("1000");
        // Clears the read made by the constructor, so that any byte found below could only come
        // from the refused button.
        port->sim().ClearReceived();
        dialog.SpeedButton3Click();
        EXPECT_EQ(told.size(), 1u);
        EXPECT_TRUE(Received().empty());
        EXPECT_EQ(Record(), (FeuDacRecord{2048, 0.48828125f}));
        // 2048.7 is written as 2048 with the coefficient of 2048.7.
        dialog.UFEUED->setText("2048.7");
        // The coefficient is 1000 / 2048.7, computed from the number as typed, while the board's
        // code is 16 bits wide and takes only the whole part.
        dialog.SpeedButton3Click();
    }
    ResetIo();
    EXPECT_EQ(Record(), (FeuDacRecord{2048, 1000.0f / 2048.7f}));
    // "Запись" of a typed code with the board's coefficient.
    {
        // A new dialog reads the board again and so starts from the coefficient the previous one
        // stored.
        TKDACFORM dialog(coefficient);
        dialog.UFEUED->setText("1500");
        // This button changes only the code; the coefficient goes back to the board unchanged,
        // with no voltage needed.
        dialog.SpeedButton1Click();
        EXPECT_EQ(dialog.UFEUED->text(), "1500");
        EXPECT_EQ(Record(), (FeuDacRecord{1500, 1000.0f / 2048.7f}));
        // With command 26 silent, the button's exchange fails and its message replaces the code in
        // the field.
        port->sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 26, .times = -1});
        dialog.SpeedButton1Click();
        EXPECT_EQ(dialog.UFEUED->text(), "Ошибка связи");
        port->sim().ClearFaults();
    }
}

TEST_F(FeuWindowTest, KcapButtonOpensTheDialogAndReadsTheBoardAfter) {
    Open();
    // 1000 V measured at code 2000 gives a coefficient of 0.5.
    DialogScript user({[](QDialog& d) {
        Edit(d, "UFEUED")->setText("2000");
        Edit(d, "UFEU")->setText("1000");
        d.findChild<QPushButton*>("SpeedButton3")->click();
    }});
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(user.shown, std::vector<std::string>{"Расчёт Кцап"});
    // The window holds the new coefficient only because it reads the board again after the dialog:
    // 2000 × 0.5 = 1000 V.
    EXPECT_EQ(window->DacCoefficient(), 0.5f);
    EXPECT_EQ(window->UWFEU->text(), "1000");
}

}  // namespace
