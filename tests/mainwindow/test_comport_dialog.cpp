/*
 * Drives the port settings dialog through its widgets and checks what reaches the rest of the
 * program. FillFromPort shows the current port settings, Apply puts the controls' values into
 * TuneComChoice and closes the port, and after TakeChoice the port globals hold that choice.
 * Closing without Apply must leave the globals alone. All of this state is process-wide, so each
 * test starts from the values given in SetUp.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "base/buttonkeys.h"
#include "common/support.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "mainwindow/portdialog.h"

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

class PortDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        PortName = "/dev/ttyS0";
        PortBaud = 460800;
        PortUsbAdapter = 1;
        // Clears what an earlier test applied, so a test cannot pass on a choice left over from
        // it.
        TuneComChoice = {};
    }
    // Members are constructed before SetUp runs, so they see the settings as they were before
    // SetUp overwrites them.
    testsupport::Restore<std::string> portName_{PortName};
    testsupport::Restore<int> portBaud_{PortBaud};
    testsupport::Restore<int> portUsb_{PortUsbAdapter};
};

TEST_F(PortDialog, ShowsItsControls) {
    TTUNECOMWND d;
    EXPECT_EQ(d.windowTitle(), U("Настройка связи"));
    EXPECT_EQ(d.USBONOFF->text(), U("USB"));
    EXPECT_EQ(d.USBONOFF->toolTip(), U("Связь с использованием USB адаптера"));
    EXPECT_EQ(d.NAMECOM->toolTip(), U("Имя порта к которому подключен прибор"));
    EXPECT_EQ(d.APPLYTYNECOM->text(), U("Применить"));
    EXPECT_EQ(d.Button1->text(), U("Закрыть"));
    EXPECT_TRUE(d.Button1->isDefault());
    EXPECT_EQ(d.RATEGROUP->title(), U("Скорость"));
    // Shorter rates carry leading spaces in their captions but not in their tooltips, hence
    // trimmed() below: "  57600" goes with "Скорость 57600 б/c".
    const std::pair<QRadioButton*, const char*> rates[] = {
        {d.BODE460800, "460800"},  {d.BODE230400, "230400"}, {d.BODE115200, "115200"},
        {d.BODE57600, "  57600"},  {d.BODE10472, "  10472"}, {d.BODE9600, "    9600"},
        {d.BODE1500000, "1500000"}};
    for (auto [button, text] : rates) {
        EXPECT_EQ(button->text(), U(text));
        if (button != d.BODE1500000) {
            EXPECT_EQ(button->toolTip(), U("Скорость ") + U(text).trimmed() + U(" б/c"));
        }
    }
}

TEST_F(PortDialog, FillsFromThePortSettings) {
    struct Case {
        int baud;
        int usb;
        // A pointer to member lets the table name a button before any dialog exists; each case
        // applies it to its own dialog.
        QRadioButton* Ui::TTUNECOMWND::*button;
    };
    const Case cases[] = {
        {460800, 1, &Ui::TTUNECOMWND::BODE460800}, {10472, 0, &Ui::TTUNECOMWND::BODE10472},
        {115200, 0, &Ui::TTUNECOMWND::BODE115200}, {1500000, 1, &Ui::TTUNECOMWND::BODE1500000},
        {9600, 1, &Ui::TTUNECOMWND::BODE9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        PortBaud = c.baud;
        PortUsbAdapter = c.usb;
        TTUNECOMWND d;
        d.FillFromPort({"/dev/ttyS0", "/dev/ttyUSB0"});
        EXPECT_EQ(d.NAMECOM->count(), 2);
        EXPECT_EQ(d.NAMECOM->itemText(1), U("/dev/ttyUSB0"));
        EXPECT_EQ(d.NAMECOM->currentText(), U("/dev/ttyS0")) << "the port in use";
        EXPECT_EQ(d.USBONOFF->isChecked(), c.usb != 0);
        EXPECT_TRUE((d.*c.button)->isChecked());
    }
    // With no port in use the box shows the prompt, even though the list has an entry to offer.
    PortName.clear();
    TTUNECOMWND d;
    d.FillFromPort({"/dev/ttyS0"});
    EXPECT_EQ(d.NAMECOM->currentText(), U("Выбирите порт"));
}

TEST_F(PortDialog, ApplyKeepsTheChoiceAndClosesThePort) {
    SimulatedPort port(devsim::MakeModel("modbus"));
    ASSERT_TRUE(PortHandle.IsOpen());
    // Kept because TakeChoice replaces PortName, and the reopening at the end needs the
    // simulator's path.
    const std::string simPath = PortName;
    TTUNECOMWND d;
    d.FillFromPort({"/dev/ttyS0"});
    d.show();
    // The name is not in the list given to FillFromPort: a typed port counts as much as a listed
    // one.
    d.NAMECOM->setEditText(U("/dev/ttyUSB3"));
    d.USBONOFF->setChecked(false);
    d.BODE1500000->setChecked(true);
    QTest::mouseClick(d.APPLYTYNECOM, Qt::LeftButton);

    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(TuneComChoice.name, "/dev/ttyUSB3");
    EXPECT_EQ(TuneComChoice.usbAdapter, 0);
    EXPECT_EQ(TuneComChoice.baud, 1500000);
    // The new rate waits for the next opening.
    EXPECT_EQ(PortDcbText, "baud=460800 parity=N data=8 stop=1");
    // Apply itself closes the port; TakeChoice has not been called yet.
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    EXPECT_TRUE(d.TakeChoice());
    EXPECT_EQ(PortName, "/dev/ttyUSB3");
    EXPECT_EQ(PortUsbAdapter, 0);
    EXPECT_EQ(PortBaud, 1500000);
    // The device was released, not forgotten: it opens again.
    PortName = simPath;
    EXPECT_TRUE(PortOpen());
    PortClose();
}

TEST_F(PortDialog, CloseWithoutApplyKeepsTheSettings) {
    TTUNECOMWND d;
    d.FillFromPort({"/dev/ttyS0"});
    d.show();
    d.BODE9600->setChecked(true);
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    // Closing gives Accepted just as Apply does, so result() cannot tell the two apart; TakeChoice
    // returning false does.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.TakeChoice());
    EXPECT_EQ(PortName, "/dev/ttyS0");
    EXPECT_EQ(PortBaud, 460800);
    EXPECT_EQ(PortUsbAdapter, 1);
}

TEST_F(PortDialog, UnsetControlsLeaveTheirValues) {
    // A grayed USB box keeps the adapter flag; no rate button keeps the rate,
    // and a rate never chosen in this run is the current one, not 0.
    TuneComChoice.usbAdapter = 1;
    // Differs from the 460800 of SetUp, so the 57600 expected below can only come from the current
    // rate.
    PortBaud = 57600;
    // FillFromPort is left out on purpose, as it would check a rate button.
    TTUNECOMWND d;
    d.USBONOFF->setTristate(true);
    d.USBONOFF->setCheckState(Qt::PartiallyChecked);
    d.NAMECOM->setEditText(U("/dev/ttyACM0"));
    d.APPLYTYNECOMClick();
    EXPECT_EQ(TuneComChoice.usbAdapter, 1);
    EXPECT_EQ(TuneComChoice.baud, 57600);
    EXPECT_EQ(TuneComChoice.name, "/dev/ttyACM0");

    // A rate chosen earlier in the run comes before the current one: 230400 stays although
    // PortBaud is 57600.
    TuneComChoice.baud = 230400;
    TTUNECOMWND again;
    again.APPLYTYNECOMClick();
    EXPECT_EQ(TuneComChoice.baud, 230400);
}

// Enter where the port, the adapter flag or the rate was just changed
// applies the change; Enter with nothing changed, or everything changed
// back, closes the dialog through "Закрыть" and the settings stay.
TEST_F(PortDialog, EnterAppliesWhatWasJustChanged) {
    InstallButtonKeys();
    // Focus may arrive only after events are processed, hence the wait. A failed ASSERT_TRUE
    // leaves just this lambda, so the case goes on to its later checks.
    auto focus = [](QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->hasFocus(); }));
    };
    // Ctrl+A selects the old text so that the typed name replaces it instead of being added to it.
    auto typePort = [](TTUNECOMWND& d, const char* port) {
        QTest::keyClick(d.NAMECOM, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.NAMECOM, port);
    };
    struct Case {
        const char* what;
        std::function<void(TTUNECOMWND&)> keys;  // ends with the focus where Enter goes
        bool applied;
        std::string port;
        int usb;
        int baud;
    };
    // Cases that apply nothing expect "", 0 and 0, the cleared TuneComChoice, which shows that
    // Apply never wrote to it.
    const Case cases[] = {
        {"a port typed",
         [&](TTUNECOMWND& d) {
             focus(d.NAMECOM);
             typePort(d, "/dev/ttyUSB3");
         },
         true, "/dev/ttyUSB3", 1, 460800},
        {"the next rate by the arrow key",
         [&](TTUNECOMWND& d) {
             focus(d.BODE460800);
             // In a group of radio buttons an arrow key moves the focus and checks the button it
             // lands on, so Enter then goes to BODE230400.
             QTest::keyClick(d.BODE460800, Qt::Key_Down);
             ASSERT_TRUE(d.BODE230400->isChecked());
         },
         true, "/dev/ttyS0", 1, 230400},
        {"the adapter flag by Space",
         [&](TTUNECOMWND& d) {
             focus(d.USBONOFF);
             // The box starts checked, since PortUsbAdapter is 1, so one Space gives 0.
             QTest::keyClick(d.USBONOFF, Qt::Key_Space);
         },
         true, "/dev/ttyS0", 0, 460800},
        {"nothing changed", [&](TTUNECOMWND& d) { focus(d.NAMECOM); }, false, "", 0, 0},
        {"a port typed and typed back",
         [&](TTUNECOMWND& d) {
             focus(d.NAMECOM);
             typePort(d, "/dev/ttyUSB3");
             // Ends on the name the dialog opened with: what counts is the difference from the
             // opening values, not that keys were pressed.
             typePort(d, "/dev/ttyS0");
         },
         false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case has to clear the choice of the one
        // before.
        TuneComChoice = {};
        TTUNECOMWND d;
        d.FillFromPort({"/dev/ttyS0", "/dev/ttyUSB0"});
        d.show();
        // A widget has keyboard focus only in the active window; without this wait the focus
        // helper could time out.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        c.keys(d);
        // The frame shows which button Enter presses.
        EXPECT_EQ(d.APPLYTYNECOM->isDefault(), c.applied);
        EXPECT_EQ(d.Button1->isDefault(), !c.applied);
        // Sent to the focused widget, not to a button, so the key has to find its way to the
        // default button as a user's Enter would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.Applied(), c.applied);
        EXPECT_EQ(TuneComChoice.name, c.port);
        EXPECT_EQ(TuneComChoice.usbAdapter, c.usb);
        EXPECT_EQ(TuneComChoice.baud, c.baud);
    }
}

}  // namespace
