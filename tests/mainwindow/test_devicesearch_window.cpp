// labels: thread
// "Поиск прибора" pressed in the main window: the probing runs on a worker
// behind the progress window, the main window keeps running its events, and
// the result lands in the status bar, the type box, the port settings and
// orvik.ini.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "base/progressform.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "mainwindow/portdialog.h"
#include "mainwindow/search_fixture.h"
#include "mainwindow/zultmain.h"

namespace {

using testsupport::ChangeDir;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

template <class T>
T* Visible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// Runs act on the window's thread once a visible T satisfies check.
template <class T>
void WhenShown(std::function<bool(T&)> check, std::function<void(T&)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        T* w = Visible<T>();
        if (!w || !check(*w)) return;
        timer->stop();
        timer->deleteLater();
        act(*w);
    });
    timer->start(5);
}

class SearchWindow : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        window_ = std::make_unique<TZULTMAIN>();
        window_->show();
        Io().message = [this](QWidget*, const std::string& caption, const std::string& text,
                              MessageKind) { messages_.push_back(caption + ": " + text); };
    }
    void TearDown() override {
        window_.reset();
        ResetIo();
        SearchTest::TearDown();
    }
    std::string Ini() const { return (SettingsFolder / "orvik.ini").string(); }
    static std::string Cp(const std::string& utf8) { return grafon::ToCp1251(utf8); }
    std::string Status() const { return window_->SBMAIN->currentMessage().toStdString(); }
    // Presses the button; returns once the search and any dialog are over.
    void Press() {
        QTest::mouseClick(window_->TUNECOMBTN, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The port dialog, when it comes, lists its ports and is closed with the
    // given button.
    void AnswerPortDialog(bool apply, std::function<void(TTUNECOMWND&)> fill = {}) {
        WhenShown<TTUNECOMWND>([](TTUNECOMWND&) { return true; },
                               [=, this](TTUNECOMWND& d) {
                                   dialogShown_ = true;
                                   for (int i = 0; i < d.NAMECOM->count(); ++i)
                                       dialogPorts_.push_back(d.NAMECOM->itemText(i).toStdString());
                                   if (fill) fill(d);
                                   QTest::mouseClick(apply ? d.APPLYTYNECOM : d.Button1,
                                                     Qt::LeftButton);
                               });
    }

    TempDir dir_;
    ChangeDir cd_{dir_.path()};
    std::unique_ptr<TZULTMAIN> window_;
    std::vector<std::string> messages_;
    bool dialogShown_ = false;
    std::vector<std::string> dialogPorts_;
};

// A Modbus instrument on the remembered port: found while the main window
// goes on with its events, and the command-protocol format of the file, not
// the probe's 8E1, is written back.
TEST_F(SearchWindow, ModbusInstrumentOnTheRememberedPort) {
    AddSilent();
    devsim::Simulator& sim = Add("id-lof3-t");
    const std::string chapter =
        "################Параметры связи################\r\n"
        "[Порт и параметры]\r\n";
    WriteFileBytes(Ini(),
                   Cp(chapter + sim.SlavePath() + "=baud=460800,parity=N,data=8,stop=1\r\n"));
    DeviceRecordSize = 1;

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    std::string statusWhileSearching, caption;
    bool buttonsOff = false;
    WhenShown<TProgressForm>([](TProgressForm& f) { return !f.TextProgBar->text().isEmpty(); },
                             [&](TProgressForm& f) {
                                 caption = f.windowTitle().toStdString();
                                 buttonsOff = !window_->TUNECOMBTN->isEnabled();
                                 QApplication::processEvents();
                                 statusWhileSearching = Status();
                             });
    Press();

    EXPECT_EQ(caption, "Поиск прибора");
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(statusWhileSearching, "Поиск прибора на порте " + sim.SlavePath());
    // The ladder and the two Modbus rows before the hit take a second here.
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(Status(), "ЛОФ3-Т №40961 найден");
    EXPECT_EQ(window_->TYPEDEV->currentText(), QString("ЛОФ3-Т"));
    EXPECT_EQ(DeviceModelName, "ЛОФ3-Т");
    EXPECT_EQ(DeviceRecordSize, 16u);
    EXPECT_EQ(DeviceMemorySize, 8388608u);
    EXPECT_EQ(PortName, sim.SlavePath());
    EXPECT_EQ(PortBaud, 1500000);
    EXPECT_EQ(PortUsbAdapter, 0);
    EXPECT_FALSE(PortHandle.IsOpen());
    EXPECT_TRUE(window_->TUNECOMBTN->isEnabled());
    EXPECT_TRUE(sims_[0]->Received().empty());
    EXPECT_FALSE(dialogShown_);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ReadFileBytes(Ini()),
              Cp(chapter + sim.SlavePath() + "=baud=460800,parity=N,data=8,stop=1\r\n"));
}

TEST_F(SearchWindow, NothingAnswersEndsInThePortDialogAndTheTypeBox) {
    AddSilent();
    AddSilent();
    DeviceModelName = "ГОЗ";
    AnswerPortDialog(false);
    Press();
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(dialogPorts_, ports_);
    EXPECT_EQ(Status(), "Прибор не найден");
    QApplication::processEvents();
    EXPECT_TRUE(window_->TYPEDEV->isVisible());
    EXPECT_EQ(DeviceModelName, "ГОЗ");
    EXPECT_TRUE(PortName.empty());
    EXPECT_EQ(ReadFileBytes(Ini()), "");  // made empty on reading, never written
    EXPECT_TRUE(messages_.empty());
}

// Under a window manager the main window is activated only after the port
// dialog's exec() has returned and the search has shown the type list; the
// activation, delivered here as the window system delivers it then, hides
// the list and the list comes back. A later activation (the user returning
// from another program) hides it for good.
TEST_F(SearchWindow, TypeListStaysAfterTheActivationThatClosingTheDialogCauses) {
    AddSilent();
    AnswerPortDialog(false);
    Press();
    ASSERT_TRUE(dialogShown_);
    // Offscreen, as under a window manager, nothing is active right after
    // the dialog closed; the activation comes through the window system.
    ASSERT_FALSE(window_->isActiveWindow());
    EXPECT_TRUE(window_->TYPEDEV->isVisible());
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
    QApplication::processEvents();
    EXPECT_TRUE(window_->TYPEDEV->isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
    EXPECT_FALSE(window_->TYPEDEV->isVisible());
}

TEST_F(SearchWindow, ModbusOptionGoesStraightToThePortDialog) {
    devsim::Simulator& sim = Add("id-pel-32m");
    CommandLineOptions = "orvik /modbus";
    AnswerPortDialog(true, [&](TTUNECOMWND& d) {
        d.NAMECOM->setEditText(QString::fromStdString(sim.SlavePath()));
        d.BODE1500000->setChecked(true);
        d.USBONOFF->setChecked(false);
    });
    Press();
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(Status(), "Прибор не найден");
    QApplication::processEvents();
    EXPECT_TRUE(window_->TYPEDEV->isVisible());
    EXPECT_TRUE(sim.Received().empty());
    EXPECT_FALSE(std::filesystem::exists(Ini()));
    EXPECT_EQ(PortName, sim.SlavePath());
    EXPECT_EQ(PortBaud, 1500000);
    EXPECT_EQ(PortUsbAdapter, 0);
}

TEST_F(SearchWindow, BreakStopsWithinOneProbe) {
    for (int i = 0; i < 3; ++i) AddSilent();
    QElapsedTimer shown, sinceBreak;
    qint64 breakToDialog = -1;
    // Well into the first port's ladder, in the middle of some probe.
    WhenShown<TProgressForm>(
        [&](TProgressForm&) {
            if (!shown.isValid()) shown.start();
            return shown.elapsed() > 350;
        },
        [&](TProgressForm& f) {
            sinceBreak.start();
            QTest::mouseClick(f.ButtonBreak, Qt::LeftButton);
        });
    WhenShown<TTUNECOMWND>([](TTUNECOMWND&) { return true; },
                           [&](TTUNECOMWND& d) {
                               breakToDialog = sinceBreak.elapsed();
                               QTest::mouseClick(d.Button1, Qt::LeftButton);
                           });
    Press();
    // Without the break the three silent ports would take about six seconds.
    const int longest = std::max(kTestTimings.streamReadMs, 3 * kTestModbusReplyMs);
    EXPECT_GE(breakToDialog, 0);
    EXPECT_LT(breakToDialog, longest + 400);
    EXPECT_TRUE(sims_[1]->Received().empty());
    EXPECT_TRUE(sims_[2]->Received().empty());
    EXPECT_EQ(Status(), "Прибор не найден");
}

// The instrument's port disappears in the middle of its probes: the search
// stops probing it and tells the user, instead of timing out probe by probe.
TEST_F(SearchWindow, PortLostDuringTheProbesIsReported) {
    devsim::Simulator& sim = AddSilent();
    std::atomic<bool> done{false};
    std::jthread unplug([&] {
        while (!done) {
            const std::vector<uint8_t> got = sim.Received();
            if (std::find(got.begin(), got.end(), uint8_t('5')) != got.end()) {
                sim.Stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    AnswerPortDialog(false);
    QElapsedTimer took;
    took.start();
    Press();
    done = true;
    EXPECT_LT(took.elapsed(), 1500);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].starts_with("Предупреждение: Порт потерян во время поиска: Порт " +
                                         sim.SlavePath() + " "))
        << messages_[0];
    EXPECT_EQ(Status(), "Прибор не найден");
}

}  // namespace
