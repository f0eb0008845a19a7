// "Настройка прибора" of the ФЕЛ-А: the durations and free memory the boxes
// give, and the set-up block read from and written into the simulated
// instrument, with every failure told as one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/window_layout.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "programming/setupfela.h"
#include "programming/setupfelaexchange.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ByteMemoryModel;

constexpr uint32_t kFelaMemory = 17825792;

class FelaSetup : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupIniFolder = dir_.path();
        DeviceMemorySize = kFelaMemory;
        DeviceRecordSize = 0;
        FelaTimings().bytePauseMs = 100;
    }
    void TearDown() override { PortClose(); }

    static std::unique_ptr<SimulatedPort> Instrument() {
        auto port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("fel-a-memory"),
                                                    kLineFormat8N1);
        PortClose();
        return port;
    }
    static Bytes Kept(SimulatedPort& port) {
        return port.sim().WithModel([](devsim::Model& m) {
            const auto& s = static_cast<ByteMemoryModel&>(m).setup;
            return Bytes(s.begin(), s.end());
        });
    }
    static void Keep(SimulatedPort& port, const Bytes& block) {
        port.sim().WithModel([&](devsim::Model& m) {
            std::copy(block.begin(), block.end(), static_cast<ByteMemoryModel&>(m).setup.begin());
        });
    }
    static std::string Status(const TSETUPFELA& d) {
        return d.SETUPDEVSB->currentMessage().toStdString();
    }
    // "h:m h:m h:m h:m switches" of delay 1, work 1, delay 2, work 2.
    static std::string Shown(const TSETUPFELA& d) {
        auto hm = [](const QComboBox* h, const QComboBox* m) {
            return (h->currentText() + ":" + m->currentText()).toStdString();
        };
        std::string s = hm(d.H1, d.M1) + " " + hm(d.WH1, d.WM1) + " " + hm(d.H2, d.M2) + " " +
                        hm(d.WH2, d.WM2) + " ";
        for (const QCheckBox* b : {d.TP1, d.K1_1, d.K2_1, d.TP2, d.K1_2, d.K2_2})
            s += b->isChecked() ? '1' : '0';
        return s;
    }
    static std::string Memory(const TSETUPFELA& d) {
        return (d.NUMB->text() + " / " + d.SB1->text() + " / " + d.SB2->text()).toStdString();
    }

  private:
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
    testsupport::Restore<FelaExchangeTimings> timings_{FelaTimings()};
};

// Little-endian delay and work of an interval, and its switch byte.
Bytes Block(uint32_t d1, uint32_t w1, uint8_t s1, uint32_t d2, uint32_t w2, uint8_t s2) {
    Bytes b;
    auto put24 = [&](uint32_t v) {
        for (int k = 0; k < 3; ++k) b.push_back(uint8_t(v >> (8 * k)));
    };
    put24(d1);
    put24(w1);
    b.push_back(s1);
    put24(d2);
    put24(w2);
    b.push_back(s2);
    return b;
}

// The set-up gains nothing from growing: it keeps its own size, with its
// status line at the bottom. Each interval's number, boxes, switches and
// vectors stand on one line, every head over its field, and the vectors'
// panels keep a margin from the window's edge.
TEST_F(FelaSetup, KeepsItsSizeWithEachIntervalOnOneLine) {
    TSETUPFELA d;
    d.UpdateScheduleAndFreeMemory();
    layout::ExpectKeepsItsSize(d);
    testsupport::PictureOnFailure picture(d.grab(), "fela_setup.png");
    const auto box = [&d](const QWidget* w) { return QRect(w->mapTo(&d, QPoint()), w->size()); };
    const auto head = [&d](const char* name) { return d.findChild<QLabel*>(name); };
    const struct {
        const char* number;
        std::vector<QWidget*> fields;
    } rows[] = {{"Label5", {d.H1, d.M1, d.WH1, d.WM1, d.TP1, d.K1_1, d.K2_1, d.SB1}},
                {"Label6", {d.H2, d.M2, d.WH2, d.WM2, d.TP2, d.K1_2, d.K2_2, d.SB2}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        const int middle = box(head(row.number)).center().y();
        for (QWidget* field : row.fields)
            EXPECT_NEAR(box(field).center().y(), middle, 2) << field->objectName().toStdString();
    }
    constexpr int kGap = 24;
    const std::pair<const char*, QWidget*> heads[] = {
        {"GroupDelayHourHead", d.H1}, {"GroupDelayMinHead", d.M1}, {"GroupWorkHourHead", d.WH1},
        {"GroupWorkMinHead", d.WM1},  {"Label10", d.TP1},          {"Label11", d.K1_1},
        {"Label12", d.K2_1},          {"Label13", d.SB1}};
    for (const auto& [name, field] : heads) layout::ExpectBeside(head(name), field, kGap);
    // The boxes lie inside their group's frame, under its title.
    for (const auto& [group, fields] :
         {std::pair<const char*, std::vector<QWidget*>>{"GroupDelay", {d.H1, d.M2}},
          {"GroupWork", {d.WH1, d.WM2}}}) {
        const QRect frame = box(d.findChild<QWidget*>(group));
        for (QWidget* f : fields) EXPECT_TRUE(frame.contains(box(f))) << group;
        EXPECT_GT(box(fields.front()).top() - frame.top(), d.fontMetrics().height()) << group;
    }
    EXPECT_LE(box(d.SB1).right(), d.width() - 1 - d.layout()->contentsMargins().right());
    EXPECT_GE(box(d.SETUPDEVSB).top(), box(d.SB2).bottom());
}

TEST_F(FelaSetup, ANewFormAndItsMemory) {
    TSETUPFELA d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Настройка прибора");
    EXPECT_EQ(d.H1->count(), 73);
    EXPECT_EQ(d.WM2->count(), 60);
    EXPECT_EQ(Shown(d), "0:0 0:1 0:0 0:1 111000");
    d.UpdateScheduleAndFreeMemory();
    // A minute of 104 bytes a second and a minute of 1.
    EXPECT_EQ(Memory(d), "Свободно 17819492 байт / 60 / 60");
    EXPECT_FALSE(d.SAVESETUP->isEnabled());
    EXPECT_FALSE(d.LOADSETUP->isEnabled());
    EXPECT_TRUE(d.SAVESETUP->isVisibleTo(&d));
}

// What the instrument holds, shown and recomputed; intervals larger than the
// memory still show their working seconds, and the free-memory panel how
// much is missing.
TEST_F(FelaSetup, ReadBlocksAndTheirMemory) {
    struct Case {
        const char* what;
        Bytes block;
        const char* shown;
        const char* memory;
        uint32_t work1;  // the first working time after the recomputation
    };
    const Case cases[] = {
        {"90 s of work shows as one minute", Block(3600 + 120, 90, 0x01, 0, 0, 0),
         "1:2 0:1 0:0 0:0 100000", "Свободно 17825312 байт / 60 / 0", 60},
        {"all off, one hour each", Block(0, 3600, 0, 0, 3600, 0), "0:0 1:0 0:0 1:0 000000",
         "Свободно 17818592 байт / 3600 / 3600", 3600},
        {"all on, 72 hours each", Block(0, 72 * 3600, 0x07, 0, 72 * 3600, 0x07),
         "0:0 72:0 0:0 72:0 111111", "Не хватает 36087808 байт / 259200 / 259200", 72 * 3600},
        // 109 h 35 min at 104 bytes a second and 237 h 30 min (the 51 s
        // dropped) at 97: 123963000 bytes of the 17825792.
        {"bytes 1 to 14", Block(0x030201, 0x060504, 0x07, 0x0A0908, 0x0D0C0B, 0x0E),
         "54:45 109:35 182:41 237:30 111011", "Не хватает 106137208 байт / 394500 / 855000",
         394500},
        {"bit 1 is K1", Block(0, 0, 0x02, 0, 0, 0x04), "0:0 0:0 0:0 0:0 010001",
         "Свободно 17825792 байт / 0 / 0", 0},
    };
    auto port = Instrument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keep(*port, c.block);
        port->sim().ClearReceived();
        TSETUPFELA d;
        QTest::mouseClick(d.READSETUP, Qt::LeftButton);
        EXPECT_EQ(Status(d), "Установка прибора прочитана");
        EXPECT_EQ(Shown(d), c.shown);
        EXPECT_EQ(Memory(d), c.memory);
        EXPECT_EQ(d.Intervals()[0].workSeconds, c.work1);
        EXPECT_EQ(port->sim().Received(), Bytes{'t'});
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

TEST_F(FelaSetup, AWriteSendsTheBytesOneAtATimeAndVerifies) {
    auto port = Instrument();
    TSETUPFELA d;
    d.H2->setEditText("2");
    d.WH2->setEditText("3");
    d.WM2->setEditText("75");  // shown again as 4:15
    d.K1_2->click();
    EXPECT_EQ(Shown(d), "0:0 0:1 2:0 4:15 111010");
    QTest::mouseClick(d.WRITESETUP, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Прибор запрограммирован");
    const Bytes block = Block(0, 60, 0x07, 7200, 4 * 3600 + 15 * 60, 0x02);
    EXPECT_EQ(Kept(*port), block);
    Bytes wire{'T'};
    wire.insert(wire.end(), block.begin(), block.end());
    wire.push_back('t');
    EXPECT_EQ(port->sim().Received(), wire);
    // The simulator stamps what it reads a little late at times, so a single
    // gap may look shorter than the pause; the thirteen together may not.
    using std::chrono::milliseconds;
    const auto at = port->sim().ReceivedTimes();
    for (size_t i = 2; i <= 14; ++i) EXPECT_GE(at[i] - at[i - 1], milliseconds(50)) << i;
    EXPECT_GE(at[14] - at[1], milliseconds(13 * 100 - 50));
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
}

// A set-up larger than the memory would stop the recording part-way: the
// write asks first, and "Нет" (or Enter on the question) sends the
// instrument nothing. One that fits is written without a question.
TEST_F(FelaSetup, ASetUpThatDoesNotFitIsWrittenOnlyWhenTheUserSaysYes) {
    FelaTimings().bytePauseMs = 1;
    auto port = Instrument();
    const Bytes held = Block(60, 120, 0x01, 0, 60, 0x00);
    struct Case {
        const char* what;
        const char* work1Hours;
        std::deque<bool> answers;
        bool written;
        const char* status;
        bool enter = false;  // Enter on the real question instead
    };
    // 72 h 1 min at 104 bytes a second and a minute at 1: 26963100 bytes.
    const Case cases[] = {
        {"does not fit, no", "72", {false}, false, "Установка не записана в прибор"},
        {"does not fit, yes", "72", {true}, true, "Прибор запрограммирован"},
        {"fits", "1", {}, true, "Прибор запрограммирован"},
        {"does not fit, Enter", "72", {}, false, "Установка не записана в прибор", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keep(*port, held);
        port->sim().ClearReceived();
        TSETUPFELA d;
        d.WH1->setEditText(c.work1Hours);
        const auto script =
            c.enter
                ? std::make_unique<DialogScript>(
                      std::vector<DialogScript::Step>{EnterOnQuestion("Установка не помещается")},
                      kRealQuestions)
                : std::make_unique<DialogScript>(std::vector<DialogScript::Step>{}, c.answers);
        QTest::mouseClick(d.WRITESETUP, Qt::LeftButton);
        if (!c.answers.empty() || c.enter) {
            ASSERT_EQ(script->questions.size(), 1u);
            EXPECT_NE(script->questions[0].find("не хватает 9137308 байт"), std::string::npos)
                << script->questions[0];
        }
        EXPECT_EQ(Status(d), c.status);
        if (c.written) {
            const FelaSetupBlock sent = FelaSetupBlockOf(d.Intervals());
            EXPECT_EQ(Kept(*port), Bytes(sent.begin(), sent.end()));
            EXPECT_FALSE(port->sim().Received().empty());
        } else {
            EXPECT_EQ(Kept(*port), held);
            EXPECT_TRUE(port->sim().Received().empty());
        }
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

// At its first size the window shows the whole of the free-memory figure,
// however large, and the two arrows say what they do.
TEST_F(FelaSetup, TheWholeFigureAndTheArrowsMeaning) {
    auto port = Instrument();
    Keep(*port, Block(0x030201, 0x060504, 0x07, 0x0A0908, 0x0D0C0B, 0x0E));
    TSETUPFELA d;
    d.show();
    QTest::mouseClick(d.READSETUP, Qt::LeftButton);
    ASSERT_EQ(d.NUMB->text().toStdString(), "Не хватает 106137208 байт");
    QApplication::processEvents();
    EXPECT_GE(d.NUMB->width(), d.NUMB->sizeHint().width()) << "the figure is cut";
    EXPECT_TRUE(d.rect().contains(d.NUMB->geometry()));
    EXPECT_EQ(d.WRITESETUP->toolTip().toStdString(), "Записать установку в прибор");
    EXPECT_EQ(d.READSETUP->toolTip().toStdString(), "Прочитать установку из прибора");
}

// A failed exchange says so and leaves the form as it was.
TEST_F(FelaSetup, FailuresAreTold) {
    using devsim::FaultKind;
    struct Case {
        const char* what;
        bool write;
        devsim::Fault fault;
    };
    const Case cases[] = {
        {"silent instrument", false, {FaultKind::NoReply, {}, {}, 0, -1}},
        {"13 bytes", false, {.kind = FaultKind::ShortReply, .code = 't', .keepBytes = 13}},
        {"differing read-back", true, {.kind = FaultKind::FlipBit, .code = 't', .bitIndex = 8}},
        {"silent read-back", true, {.kind = FaultKind::NoReply, .code = 't'}},
    };
    FelaTimings().bytePauseMs = 1;
    auto port = Instrument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port->sim().ClearFaults();
        port->sim().AddFault(c.fault);
        TSETUPFELA d;
        d.WH1->setEditText("5");
        const std::string shown = Shown(d);
        c.write ? d.WRITESETUPClick() : d.READSETUPClick();
        EXPECT_EQ(Status(d), "Ошибка");
        EXPECT_EQ(Shown(d), shown);
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

// A port that is someone else's, or that cannot be opened: nothing is sent,
// the user is told, and the next try opens it afresh.
TEST_F(FelaSetup, NoPortIsTold) {
    auto port = Instrument();
    ASSERT_TRUE(PortOpenLazily(kLineFormat8N1, 0));
    TSETUPFELA d;
    const std::string shown = Shown(d);
    const std::string noPort = "Ошибка: нет связи с прибором (порт занят или не открывается)";
    d.READSETUPClick();
    EXPECT_EQ(Status(d), noPort);
    d.WRITESETUPClick();
    EXPECT_EQ(Status(d), noPort);
    EXPECT_TRUE(port->sim().Received().empty());
    EXPECT_EQ(Shown(d), shown);
    EXPECT_EQ(PortHandle.State(), PortState::Open) << "someone else's port is left alone";

    PortClose();
    const std::string path = PortName;
    PortName = path + "-gone";
    d.WRITESETUPClick();
    EXPECT_EQ(Status(d), noPort);
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    PortName = path;
    d.READSETUPClick();
    EXPECT_EQ(Status(d), "Установка прибора прочитана");
}

}  // namespace
