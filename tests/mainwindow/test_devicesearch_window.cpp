// labels: thread
// "Поиск прибора" pressed in the main window: the probing runs on a worker
// behind the progress window, the main window keeps running its events, and
// the result lands in the status bar, the type box, the port settings and
// orvik.ini.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/buttonkeys.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/guide.h"
#include "grafon/cp1251.h"
#include "mainwindow/portdialog.h"
#include "mainwindow/zultmain.h"
#include "records/search_fixture.h"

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
                              MessageKind) {
            messages_.push_back(caption + ": " + text);
            statusAtMessages_.push_back(Status());
        };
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

    testsupport::RestoreWorkFolders folders_;
    TempDir dir_;
    ChangeDir cd_{dir_.path()};
    std::unique_ptr<TZULTMAIN> window_;
    std::vector<std::string> messages_;
    // What the status bar said while each message was on screen.
    std::vector<std::string> statusAtMessages_;
    bool dialogShown_ = false;
    std::vector<std::string> dialogPorts_;
};

// A Modbus instrument on the remembered port: found while the main window
// goes on with its events, and the command-protocol format of the file, not
// the probe's 8E1, is written back.
TEST_F(SearchWindow, ModbusInstrumentOnTheRememberedPort) {
    AddSilent();
    devsim::Simulator& sim = Add("id-lof3-t");
    // Its identification waits until the window has shown what it shows
    // during a search and has gone on with its events meanwhile.
    sim.AddFault({.kind = devsim::FaultKind::Hold, .code = 0x03, .firstRegister = 0x1015});
    const std::string chapter =
        "################Параметры связи################\r\n"
        "[Порт и параметры]\r\n";
    WriteFileBytes(Ini(),
                   Cp(chapter + sim.SlavePath() + "=baud=460800,parity=N,data=8,stop=1\r\n"));
    DeviceRecordSize = 1;

    int ticks = 0;
    bool seen = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks >= 20 && seen) sim.Release();
    });
    ticker.start(10);
    std::string statusWhileSearching, caption;
    bool buttonsOff = false;
    WhenShown<TProgressForm>([](TProgressForm& f) { return !f.TextProgBar->text().isEmpty(); },
                             [&](TProgressForm& f) {
                                 caption = f.windowTitle().toStdString();
                                 buttonsOff = !window_->TUNECOMBTN->isEnabled();
                                 QApplication::processEvents();
                                 statusWhileSearching = Status();
                                 seen = true;
                             });
    Press();

    EXPECT_EQ(caption, "Поиск прибора");
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(statusWhileSearching, "Поиск прибора на порте " + sim.SlavePath());
    // Released only by the window's own timer: a blocked window would have
    // left the identification unanswered.
    EXPECT_GE(ticks, 20);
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
    // The type known before is not the one of whatever is on the port: the
    // list shows none, and the actions take none.
    EXPECT_EQ(DeviceModelName, "");
    EXPECT_EQ(window_->TYPEDEV->currentIndex(), -1);
    EXPECT_TRUE(PortName.empty());
    EXPECT_EQ(ReadFileBytes(Ini()), "");  // made empty on reading, never written
    EXPECT_TRUE(messages_.empty());
}

// With no type known, the list that a search which found nothing shows
// stands on no type (its prompt), and "Чтение из прибора" reads nothing as
// any type: it asks for one.
TEST_F(SearchWindow, NothingFoundAndNoTypeKnownAsksTheUserForOne) {
    AddSilent();
    DeviceModelName.clear();
    AnswerPortDialog(false);
    Press();
    ASSERT_TRUE(dialogShown_);
    QApplication::processEvents();
    EXPECT_TRUE(window_->TYPEDEV->isVisible());
    EXPECT_EQ(window_->TYPEDEV->currentIndex(), -1);
    EXPECT_EQ(window_->TYPEDEV->currentText(), QString());
    window_->READDATADEVClick();
    EXPECT_EQ(DeviceModelName, "");
    EXPECT_EQ(messages_,
              std::vector<std::string>{"Предупреждение: Тип прибора не известен: нажмите "
                                       "\"Поиск прибора\" или выберите тип в списке"});
}

// A search that finds an instrument, and then one that finds nothing (the
// instrument unplugged, another one plugged in): the box shows no type and
// "Чтение из прибора" does not read the port as the type found first.
TEST_F(SearchWindow, SearchThatFindsNothingForgetsTheTypeFoundBefore) {
    devsim::RegisterEveryModel();
    devsim::Simulator& first = Add("id-keb3");
    Press();
    ASSERT_EQ(DeviceModelName, "КЕБ3");
    EXPECT_EQ(window_->TYPEDEV->currentText(), QString("КЕБ3"));
    Unplug(first);
    AddSilent();
    AnswerPortDialog(false);
    Press();
    ASSERT_TRUE(dialogShown_);
    EXPECT_EQ(Status(), "Прибор не найден");
    EXPECT_TRUE(window_->TYPEDEV->isVisible());
    EXPECT_EQ(window_->TYPEDEV->currentIndex(), -1);
    EXPECT_EQ(DeviceModelName, "");
    window_->READDATADEVClick();
    EXPECT_EQ(messages_,
              std::vector<std::string>{"Предупреждение: Тип прибора не известен: нажмите "
                                       "\"Поиск прибора\" или выберите тип в списке"});
}

// The instrument found first is unplugged, and another program opens a
// terminal at once (another test's simulated instrument, on a busy machine):
// the path orvik.ini remembers is not given to it while the test holds the
// unplugged one, so the second search reaches only the test's own silent
// port, finds nothing and ends in the port dialog, and the other program's
// instrument hears nothing.
TEST_F(SearchWindow, UnpluggedRememberedPortIsNotAnotherProgramsTerminal) {
    devsim::RegisterEveryModel();
    devsim::Simulator& first = Add("id-keb3");
    Press();
    ASSERT_EQ(DeviceModelName, "КЕБ3");
    const std::string remembered = first.SlavePath();
    Unplug(first);
    devsim::Simulator other(devsim::MakeModel("id-keb3"));
    ASSERT_TRUE(other.Start()) << other.Error();
    EXPECT_NE(other.SlavePath(), remembered);
    AddSilent();
    AnswerPortDialog(false);
    Press();
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(Status(), "Прибор не найден");
    EXPECT_EQ(DeviceModelName, "");
    EXPECT_TRUE(other.Received().empty());
    other.Stop();
}

// After a search that found nothing the type list stays: through the
// activation that closing the port dialog causes, the user's visits to
// other programs and a live test's modal window, so that one model after
// another can be tried without searching again. Each pick sets the type.
TEST_F(SearchWindow, TypeListStaysAfterASearchThatFoundNothing) {
    AddSilent();
    AnswerPortDialog(false);
    Press();
    ASSERT_TRUE(dialogShown_);
    EXPECT_TRUE(window_->TYPEDEV->isVisible());
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
    EXPECT_TRUE(window_->TYPEDEV->isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
    EXPECT_TRUE(window_->TYPEDEV->isVisible());

    for (const char* model : {"ГОЗ", "ЛОФ3-С", "КЕБ7"}) {
        SCOPED_TRACE(model);
        const int item = window_->TYPEDEV->findText(QString::fromUtf8(model));
        ASSERT_GE(item, 0);
        window_->TYPEDEV->setCurrentIndex(item);
        emit window_->TYPEDEV->activated(item);
        EXPECT_EQ(DeviceModelName, model);
        // A live test: a modal window over the main one, closed by the user.
        QDialog live(window_.get());
        QTimer::singleShot(0, &live, [&live] {
            live.activateWindow();
            live.accept();
        });
        live.exec();
        window_->activateWindow();
        QTRY_VERIFY(window_->isActiveWindow());
        EXPECT_TRUE(window_->TYPEDEV->isVisible());
    }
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
    // The first port's instrument keeps its answer to '5' back: the break
    // comes while the search waits in that probe.
    auto model = std::make_unique<devsim::Model>("slow");
    model->AddFixedReply('5', {1});
    devsim::Simulator& first = Add(std::move(model));
    first.AddFault({.kind = devsim::FaultKind::Hold, .code = uint8_t('5'), .times = -1});
    AddSilent();
    AddSilent();
    DeviceSearchTimings.streamReadMs = 300;
    QElapsedTimer sinceBreak;
    qint64 breakToDialog = -1;
    WhenShown<TProgressForm>([&](TProgressForm&) { return first.Line().received >= 2; },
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
    EXPECT_EQ(first.Received(), (std::vector<uint8_t>{'V', '5'}));
    EXPECT_TRUE(sims_[1]->Received().empty());
    EXPECT_TRUE(sims_[2]->Received().empty());
    // The waiting probe ends at its time-out; slack for a busy machine.
    EXPECT_GE(breakToDialog, 0);
    EXPECT_LT(breakToDialog, DeviceSearchTimings.streamReadMs + 2000);
    EXPECT_EQ(Status(), "Прибор не найден");
}

// Behind an adapter that echoes every byte a Modbus tool is not understood:
// the search ends as one that found nothing, and says why.
TEST_F(SearchWindow, LineThatEchoesIsToldOf) {
    devsim::Simulator& sim = Add("id-veron");
    sim.SetEcho(true);
    AnswerPortDialog(false);
    Press();
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(Status(), "Прибор не найден");
    EXPECT_EQ(messages_, std::vector<std::string>{"Предупреждение: Порт " + sim.SlavePath() +
                                                  " возвращает всё, что ему послано (эхо линии)"});
}

// While the warning of a search is on screen, the status bar says what the
// search ended with, not the port it probed last: found or not.
TEST_F(SearchWindow, StatusTellsTheEndWhileTheWarningIsShown) {
    const struct {
        const char* profile;
        const char* status;
        bool found;
    } cases[] = {{"id-veron", "Прибор не найден", false}, {"id-keb3", "КЕБ3 найден", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        devsim::Simulator& sim = Add(c.profile);
        sim.SetEcho(true);
        messages_.clear();
        statusAtMessages_.clear();
        // Only a search that found nothing ends in the port dialog.
        if (!c.found) AnswerPortDialog(false);
        Press();
        EXPECT_EQ(messages_,
                  std::vector<std::string>{"Предупреждение: Порт " + sim.SlavePath() +
                                           " возвращает всё, что ему послано (эхо линии)"});
        EXPECT_EQ(statusAtMessages_, std::vector<std::string>{c.status});
        EXPECT_EQ(Status(), c.status);
        Stop(sim);
    }
}

// A port left with an instrument on it that no answer named: a depth linker
// whose answer to 'V' after its wake-up is a name no instrument has.
TEST_F(SearchWindow, PortLeftWithAnUnnamedInstrumentIsToldOf) {
    devsim::Simulator& sim = Add("id-privyazchik");
    sim.AddFault({.kind = devsim::FaultKind::Replace,
                  .code = uint8_t('V'),
                  .skip = 1,
                  .bytes = {'D', 'E', 'P', 'T', 'H', '2', 'a', 0x01},
                  .line = true});
    AnswerPortDialog(false);
    Press();
    EXPECT_TRUE(dialogShown_);
    EXPECT_EQ(messages_, std::vector<std::string>{
                             "Предупреждение: На порте " + sim.SlavePath() +
                             " отвечает прибор, но поиск не опознал его: после пробуждения он "
                             "назвал себя «DEPTH2a\\x01», а так не называет себя ни один прибор"});
    EXPECT_EQ(statusAtMessages_, std::vector<std::string>{"Прибор не найден"});
    EXPECT_EQ(Status(), "Прибор не найден");
}

// The instrument's port disappears in the middle of its probes: the search
// stops probing it and tells the user, instead of timing out probe by probe.
// The terminal stays allocated throughout, so its number cannot go to
// another test's instrument meanwhile.
TEST_F(SearchWindow, PortLostDuringTheProbesIsReported) {
    devsim::Simulator& sim = AddSilent();
    sim.AddFault({.kind = devsim::FaultKind::Unplug, .code = uint8_t('5')});
    AnswerPortDialog(false);
    Press();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].starts_with("Предупреждение: Порт потерян во время поиска: Порт " +
                                         sim.SlavePath() + " "))
        << messages_[0];
    EXPECT_EQ(Status(), "Прибор не найден");
    // Nothing is sent once the port could not be opened again: the probes
    // before the loss ('V', '5' twice and the first of the single bytes) only.
    EXPECT_EQ(sim.Received(), (std::vector<uint8_t>{'V', '5', '5', 0x18}));
}

// The port applied in "Настройка связи" by keys, a name of its own for the
// instrument's terminal (a link, as under /dev/serial/by-id), is the one the
// next search tries first, ahead of the one orvik.ini remembers, and the one
// the port window shows after a search that found nothing; orvik.ini is
// written only once an instrument answered, with the port it answered on.
TEST_F(SearchWindow, TheAppliedPortIsTriedFirstAndShownAfter) {
    InstallButtonKeys();
    devsim::Simulator& sim = Add("id-keb3");
    // The instrument is reachable only by the name the user applies.
    std::erase(ports_, sim.SlavePath());
    TempDir links;
    const std::string remembered = (links / "gone").string();
    const std::string quiet = (links / "quiet").string();  // nothing behind it
    const std::string device = (links / "device").string();
    std::filesystem::create_symlink(links / "nowhere", quiet);
    std::filesystem::create_symlink(sim.SlavePath(), device);
    const std::string ini =
        Cp("################Параметры связи################\r\n[Порт и параметры]\r\n" +
           remembered + "=baud=460800,parity=N,data=8,stop=1\r\n");
    WriteFileBytes(Ini(), ini);

    // Each port window shown: what it offers, then the next port typed in
    // and Enter; with none left, "Закрыть".
    std::vector<std::string> toApply = {quiet, device};
    std::vector<std::string> offered;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TTUNECOMWND* d = Visible<TTUNECOMWND>();
        if (!d) return;
        offered.push_back(d->NAMECOM->currentText().toStdString());
        if (toApply.empty()) {
            QTest::mouseClick(d->Button1, Qt::LeftButton);
            return;
        }
        d->NAMECOM->setFocus(Qt::TabFocusReason);
        QTest::keyClick(d->NAMECOM, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d->NAMECOM, toApply.front().c_str());
        toApply.erase(toApply.begin());
        QTest::keyClick(d->NAMECOM, Qt::Key_Return);
    });
    answer.start(5);

    Press();
    EXPECT_EQ(Status(), "Прибор не найден");
    EXPECT_EQ(PortName, quiet);
    Press();
    EXPECT_EQ(Status(), "Прибор не найден");
    EXPECT_EQ(offered, (std::vector<std::string>{remembered, quiet}));
    EXPECT_EQ(ReadFileBytes(Ini()), ini);
    EXPECT_TRUE(sim.Received().empty());
    Press();
    EXPECT_EQ(Status(), "КЕБ3 найден");
    EXPECT_EQ(DeviceModelName, "КЕБ3");
    EXPECT_EQ(PortName, device);
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(ReadFileBytes(Ini()),
              Cp("################Параметры связи################\r\n[Порт и параметры]\r\n" +
                 device + "=baud=460800,parity=N,data=8,stop=1\r\n"));
}

}  // namespace
