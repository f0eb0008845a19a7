// The schedule of the single-byte instruments read and written against their
// simulated profiles: ДОНК-5.2's image ('s'/'S'), the periods (11/10) and
// counts (9/8, with the switch byte of the ДОНК-3/5 and gamma tools), the
// bytes on the wire with their pauses, and every failure told as one.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "programming/setupdevice.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ByteMemoryModel;

class ByteSchedule : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupIniFolder = dir_.path();
        DeviceMemorySize = 2162688;
        DeviceRecordSize = 8;
    }
    void TearDown() override {
        PortClose();
        DeviceModelName.clear();
    }
    // The instrument on the port, which is left closed as the byte
    // exchanges want it.
    static std::unique_ptr<SimulatedPort> Instrument(const char* profile) {
        auto port =
            std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel(profile), kLineFormat8N1);
        PortClose();
        return port;
    }
    template <class F>
    static auto State(SimulatedPort& port, F&& f) {
        return port.sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<ByteMemoryModel&>(m)); });
    }
    static std::string Status(const TSETUPDEVICE& d) {
        return d.SETUPDEVSB->currentMessage().toStdString();
    }
    static std::string Row(const TSETUPDEVICE& d, int i) {
        return (d.T[i]->currentText() + " " + d.H[i]->currentText() + ":" + d.M[i]->currentText() +
                ":" + d.S[i]->currentText())
            .toStdString();
    }
    // Row 1: a minute at period 2 (30 measurements); row 2: 10 s at 5 (2);
    // the others empty.
    static void Known(TSETUPDEVICE& d) {
        for (int i = 0; i < kScheduleIntervals; ++i) {
            d.H[i]->setEditText("0");
            d.M[i]->setEditText(i == 0 ? "1" : "0");
            d.S[i]->setEditText(i == 1 ? "10" : "0");
            d.T[i]->setEditText(i == 0 ? "2" : i == 1 ? "5" : "1");
        }
    }

  private:
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kKnownPeriods = {2, 5, 1, 1, 1, 1, 1, 1};
// 30 and 2, low byte first, then six empty intervals.
Bytes KnownCounts() {
    Bytes c(24, 0);
    c[0] = 30;
    c[3] = 2;
    return c;
}

// Reads: what is asked, and what the grid shows afterwards.
TEST_F(ByteSchedule, ReadsAskWhatTheModelKeeps) {
    struct Case {
        const char* model;
        const char* profile;
        bool periodsDisabled;
        Bytes wire;
        const char* row1;
        std::vector<bool> switches;  // empty: the boxes are not touched
    };
    const Case cases[] = {
        {"КЕБ3", "keb3-memory", false, {11, 9}, "10 0:0:30", {}},
        {"ДОНК-3",
         "donk3-memory",
         false,
         {11, 9},
         "10 0:0:30",
         {true, false, true, false, false, false, false, true}},
        {"ТЕВО-42", "tevo42-memory", true, {9}, "1 0:0:3", {}},
        {"ГК",
         "gk-memory",
         true,
         {9},
         "1 0:0:3",
         {true, false, true, false, false, false, false, true}},
        {"ДОНК-5.2", "donk52-memory", false, {'s'}, "1 1:0:0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceModelName = c.model;
        auto port = Instrument(c.profile);
        State(*port, [](ByteMemoryModel& m) {
            m.periods = {10, 20, 1, 1, 1, 1, 1, 1};
            m.counts = {3, 0, 0, 2, 0, 0};
            m.counts[24] = 0x85;
        });
        TSETUPDEVICE d;
        for (QComboBox* t : d.T) t->setEnabled(!c.periodsDisabled);
        QTest::mouseClick(d.READSETUP, Qt::LeftButton);
        EXPECT_EQ(Status(d), "Установка прибора прочитана");
        EXPECT_EQ(port->sim().Received(), c.wire);
        EXPECT_EQ(Row(d, 0), c.row1);
        for (size_t k = 0; k < c.switches.size(); ++k)
            EXPECT_EQ(d.GKCHECK[k]->isChecked(), c.switches[k]) << k;
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

// Writes: the bytes on the wire, the instrument keeping what was sent.
TEST_F(ByteSchedule, WritesSendTheScheduleAndReadItBack) {
    struct Case {
        const char* model;
        const char* profile;
        bool switchByte;
        Bytes wire;
    };
    const Bytes counts = KnownCounts();
    const Bytes withSwitches = Cat({counts, {0xFD}});  // interval 2 switched off
    const Case cases[] = {
        {"КЕБ3", "keb3-memory", false, Cat({{10}, kKnownPeriods, {11, 8}, counts, {9}})},
        {"ДОНК-5", "donk5-memory", true, Cat({{10}, kKnownPeriods, {11, 8}, withSwitches, {9}})},
        {"ТЕВО-42", "tevo42-memory", false, Cat({{8}, counts, {9}})},
        {"ПЕЛ-32", "pel32-memory", true, Cat({{8}, withSwitches, {9}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceModelName = c.model;
        auto port = Instrument(c.profile);
        TSETUPDEVICE d;
        Known(d);
        d.GKCHECK[1]->click();
        QTest::mouseClick(d.WRITESETUP, Qt::LeftButton);
        EXPECT_EQ(Status(d), "Прибор запрограммирован");
        EXPECT_EQ(port->sim().Received(), c.wire);
        const Bytes kept = State(*port, [&](ByteMemoryModel& m) {
            return Bytes(m.counts.begin(), m.counts.begin() + (c.switchByte ? 25 : 24));
        });
        EXPECT_EQ(kept, c.switchByte ? withSwitches : counts);
        if (c.wire[0] == 10) {
            EXPECT_EQ(
                State(*port,
                      [](ByteMemoryModel& m) { return Bytes(m.periods.begin(), m.periods.end()); }),
                kKnownPeriods);
        }
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

// The instrument takes the bytes one at a time: the pauses between them
// reach it.
TEST_F(ByteSchedule, CountBytesArriveWithTheirPauses) {
    DeviceModelName = "КЕБ3";
    auto port = Instrument("keb3-memory");
    TSETUPDEVICE d;
    Known(d);
    d.SpeedButton1Click();
    ASSERT_EQ(Status(d), "Прибор запрограммирован");
    const Bytes wire = port->sim().Received();
    const auto at = port->sim().ReceivedTimes();
    ASSERT_EQ(wire.size(), 1 + 8 + 1 + 1 + 24 + 1u);
    using std::chrono::milliseconds;
    for (size_t i = 1; i <= 8; ++i) EXPECT_GE(at[i] - at[i - 1], milliseconds(1)) << i;
    const size_t eight = 10;
    EXPECT_EQ(wire[eight], 8);
    EXPECT_GE(at[eight + 1] - at[eight], milliseconds(5));
    for (size_t i = eight + 2; i <= eight + 24; ++i)
        EXPECT_GE(at[i] - at[i - 1], milliseconds(1)) << i;
    EXPECT_GE(at.back() - at[eight + 24], milliseconds(200));
}

TEST_F(ByteSchedule, TheImageGoesInWholeAndIsComparedAfterwards) {
    DeviceModelName = "ДОНК-5.2";
    DeviceRecordSize = 1;
    auto port = Instrument("donk52-memory");
    TSETUPDEVICE d;
    Known(d);
    d.TT[0]->setEditText("3");
    QTest::mouseClick(d.WRITESETUP, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Прибор запрограммирован");
    const Bytes image(ScheduleImage.begin(), ScheduleImage.end());
    EXPECT_EQ(port->sim().Received(), Cat({{'S'}, image, {'s'}}));
    EXPECT_EQ(State(*port,
                    [](ByteMemoryModel& m) {
                        return Bytes(m.scheduleImage.begin(), m.scheduleImage.end());
                    }),
              image);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 7), (Bytes{0, 0, 60, 2, 3, 1, 1}));
}

// Nothing that failed is reported as read or programmed; a failed read
// leaves the grid and the model as they were.
TEST_F(ByteSchedule, FailuresAreToldAndAFailedReadChangesNothing) {
    using devsim::FaultKind;
    struct Case {
        const char* what;
        const char* model;
        const char* profile;
        bool write;
        std::vector<devsim::Fault> faults;
        uint8_t imageAnswer;
        const char* status;
        bool countsSent;
    };
    const Case cases[] = {
        {"silent instrument, read",
         "КЕБ3",
         "keb3-memory",
         false,
         {{FaultKind::NoReply, {}, {}, 0, -1}},
         0,
         "Ошибка",
         false},
        {"short count reply",
         "ДОНК-3",
         "donk3-memory",
         false,
         {{.kind = FaultKind::ShortReply, .code = 9, .keepBytes = 24}},
         0,
         "Ошибка",
         false},
        {"short image",
         "ДОНК-5.2",
         "donk52-memory",
         false,
         {{.kind = FaultKind::ShortReply, .code = 's', .keepBytes = 55}},
         0,
         "Ошибка",
         false},
        {"silent period read-back",
         "КЕБ3",
         "keb3-memory",
         true,
         {{.kind = FaultKind::NoReply, .code = 11}},
         0,
         "Ошибка",
         false},
        {"corrupted count read-back",
         "КЕБ4",
         "keb4-memory",
         true,
         {{.kind = FaultKind::FlipBit, .code = 9, .bitIndex = 8}},
         0,
         "Ошибка",
         true},
        {"silent instrument, write",
         "ТЕВО-42",
         "tevo42-memory",
         true,
         {{FaultKind::NoReply, {}, {}, 0, -1}},
         0,
         "Ошибка",
         true},
        {"'S' refused", "ДОНК-5.2", "donk52-memory", true, {}, 1, "Ошибка", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceModelName = c.model;
        auto port = Instrument(c.profile);
        State(*port, [&](ByteMemoryModel& m) { m.imageAnswer = c.imageAnswer; });
        for (const devsim::Fault& f : c.faults) port->sim().AddFault(f);
        TSETUPDEVICE d;
        Known(d);
        const ScheduleGridTexts grid = d.GridTexts();
        const auto image = ScheduleImage;
        const ScheduleWords counts = ScheduleCounts, periods = SchedulePeriods;
        c.write ? d.SpeedButton1Click() : d.READSETUPClick();
        EXPECT_EQ(Status(d), c.status);
        EXPECT_EQ(d.GridTexts(), grid);
        EXPECT_EQ(ScheduleImage, image);
        EXPECT_EQ(ScheduleCounts, counts);
        EXPECT_EQ(SchedulePeriods, periods);
        const Bytes wire = port->sim().Received();
        const bool sent = std::find(wire.begin(), wire.end(), uint8_t(8)) != wire.end();
        if (c.write && DeviceModelName != "ДОНК-5.2") {
            EXPECT_EQ(sent, c.countsSent);
        }
        EXPECT_EQ(PortHandle.State(), PortState::Closed);
    }
}

// A value that would be cut on its way into the instrument stops the write,
// naming the interval.
TEST_F(ByteSchedule, ValuesTheInstrumentCannotHoldAreNotWritten) {
    struct Case {
        const char* model;
        const char* profile;
        int row;
        const char* cell;  // "T", "TT" or "H"
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"КЕБ3", "keb3-memory", 0, "T", "300",
         "Интервал 1: период больше 255 или число измерений больше 16777215. Установка не "
         "записана."},
        {"КЕБ3", "keb3-memory", 1, "H", "99999",
         "Интервал 2: период больше 255 или число измерений больше 16777215. Установка не "
         "записана."},
        {"ДОНК-5.2", "donk52-memory", 2, "TT", "256",
         "Интервал 3: период больше 255 или длительность больше 16777215 сек. Установка не "
         "записана."},
        {"ДОНК-5.2", "donk52-memory", 7, "H", "4661",
         "Интервал 8: период больше 255 или длительность больше 16777215 сек. Установка не "
         "записана."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.cell + " " + c.typed);
        DeviceModelName = c.model;
        auto port = Instrument(c.profile);
        TSETUPDEVICE d;
        Known(d);
        const std::string cell = c.cell;
        QComboBox* box = cell == "T" ? d.T[c.row] : cell == "TT" ? d.TT[c.row] : d.H[c.row];
        box->setEditText(c.typed);
        DialogScript user;
        d.SpeedButton1Click();
        EXPECT_EQ(user.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(port->sim().Received().empty());
        EXPECT_EQ(d.SB[c.row]->text().toStdString(), "Ошибка");
    }
}

// The port belongs to someone else, or cannot be opened: nothing is sent,
// and the user is told.
TEST_F(ByteSchedule, NoPortIsToldAndNothingIsSent) {
    DeviceModelName = "КЕБ3";
    auto port = Instrument("keb3-memory");
    ASSERT_TRUE(PortOpenLazily(kLineFormat8N1, 0));
    TSETUPDEVICE d;
    Known(d);
    const ScheduleGridTexts grid = d.GridTexts();
    d.READSETUPClick();
    EXPECT_EQ(Status(d), "Нет связи с прибором");
    d.SETUPDEVSB->clearMessage();
    d.SpeedButton1Click();
    EXPECT_EQ(Status(d), "Нет связи с прибором");
    EXPECT_TRUE(port->sim().Received().empty());
    EXPECT_EQ(d.GridTexts(), grid);
    EXPECT_EQ(PortHandle.State(), PortState::Open) << "someone else's port is left alone";

    PortClose();
    const std::string path = PortName;
    PortName = path + "-gone";
    d.SpeedButton1Click();
    EXPECT_EQ(Status(d), "Нет связи с прибором");
    EXPECT_EQ(PortHandle.State(), PortState::Closed) << "a failed opening leaves the port closed";
    PortName = path;
    d.SpeedButton1Click();
    EXPECT_EQ(Status(d), "Прибор запрограммирован") << "and the next action opens it";
}

}  // namespace
