// The schedule of the Modbus-generation tools (registers 0x0500..0x0517) read
// into the dialog and written with read-back, against a simulated КЕБ6; and
// every way the exchange can fail reports a failure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/progressform.h"
#include "common/support.h"
#include "devsim/models_live.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "programming/setupdevice.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the schedule's read and write in TSETUPDEVICE over a SimulatedPort playing a КЕБ6, then
// compares the requests the tool received, the status line, the grid and the schedule held at the
// far end. Expected frames come from ReadRequest and WriteRequest, which lay out a body and pass
// it to Framed for the CRC, low byte first. Hold and Held set and fetch the tool's schedule
// directly, without the wire. The fixture sets the model and sizes before a dialog is made; tests
// that write clear the request log afterwards, so that it holds that operation alone.
Bytes Framed(Bytes body) {
    const uint16_t crc = ModbusCrc16(body);
    body.push_back(uint8_t(crc));
    body.push_back(uint8_t(crc >> 8));
    return body;
}

Bytes ReadRequest(uint16_t first, uint16_t count) {
    // The count's high byte is fixed at 0, so count must stay below 256; the tests ask for 8, 16
    // and 24.
    return Framed({1, 0x03, uint8_t(first >> 8), uint8_t(first), 0, uint8_t(count)});
}

Bytes WriteRequest(uint16_t first, const Bytes& data) {
    // data holds whole registers, high byte first, so its size must be even and fit one byte: 16
    // bytes give a register count of 8 and a byte count of 16.
    Bytes b{1,
            0x10,
            uint8_t(first >> 8),
            uint8_t(first),
            0,
            uint8_t(data.size() / 2),
            uint8_t(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return Framed(b);
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class ModbusSchedule : public ::testing::Test {
  protected:
    void SetUp() override {
        // Silent tries end at once with the simulator as the far end; the
        // time-out is slack for a busy machine.
        ModbusTriesMany = 2;
        ModbusReplyTimeoutMs = 2000;
        SetupIniFolder = dir_.path();
        DeviceModelName = "КЕБ6";
        DeviceMemorySize = 2162688;
        DeviceRecordSize = 16;
    }
    void TearDown() override {
        PortClose();
        DeviceModelName.clear();
    }
    static devsim::RegisterSchedule Held(devsim::Simulator& sim) {
        return sim.WithModel([](devsim::Model& m) { return devsim::RegisterScheduleOf(m); });
    }
    static void Hold(devsim::Simulator& sim, const devsim::RegisterSchedule& s) {
        sim.WithModel([&](devsim::Model& m) { devsim::SetRegisterSchedule(m, s); });
    }
    static std::string Status(const TSETUPDEVICE& d) {
        return d.SETUPDEVSB->currentMessage().toStdString();
    }
    // Rows 1 and 2 as typed, the others empty.
    static void Known(TSETUPDEVICE& d) {
        // Row 1 is 1:0:0 at period 10, 3600 / 10 = 360 measurements; row 2 is 0:10:0 at period 1,
        // 600. An empty row has no duration but keeps period 1, which is what its period register
        // is written with.
        const char* rows[][4] = {{"1", "0", "0", "10"}, {"0", "10", "0", "1"}};
        for (int i = 0; i < kScheduleIntervals; ++i) {
            d.H[i]->setEditText(i < 2 ? rows[i][0] : "0");
            d.M[i]->setEditText(i < 2 ? rows[i][1] : "0");
            d.S[i]->setEditText(i < 2 ? rows[i][2] : "0");
            d.T[i]->setEditText(i < 2 ? rows[i][3] : "1");
        }
    }

  private:
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
    testsupport::Restore<int> tries_{ModbusTriesMany};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
};

// A period register's high byte and a count's top byte are not part of the
// schedule; the port the dialog opened is closed again.
TEST_F(ModbusSchedule, ReadTakesTheLowBytesIntoTheGrid) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    devsim::RegisterSchedule s{};
    // 0x0105 has the low byte 5 and 0xAB000064 the low three bytes 0x64 = 100. The second row then
    // lasts 100 · 5 = 500 s, shown as 8:20; the first lasts 360 · 10 = 3600 s.
    s.periods = {10, 0x0105, 2, 1, 1, 1, 1, 1};
    s.counts = {360, 0xAB000064, 0, 0, 0, 0, 0, 0};
    Hold(port.sim(), s);
    PortClose();
    TSETUPDEVICE d;
    d.READSETUPClick();
    EXPECT_EQ(Status(d), "Программа прибора прочитана");
    EXPECT_EQ(port.sim().Received(), ReadRequest(0x0500, 24));
    EXPECT_EQ(d.T[1]->currentText(), QString("5"));
    EXPECT_EQ(ScheduleCounts[1], 100u);
    EXPECT_EQ(d.H[0]->currentText() + ":" + d.M[0]->currentText(), QString("1:0"));
    EXPECT_EQ(d.M[1]->currentText() + ":" + d.S[1]->currentText(), QString("8:20"));
    // The rows take 360 + 100 = 460 records and one more is not offered as free, hence 461 off the
    // 135168 the memory holds.
    EXPECT_EQ(d.NUMB->text(), QString("Свободно %1").arg(2162688 / 16 - 461));
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
}

// The write rounds on the wire, and the instrument holding the schedule.
TEST_F(ModbusSchedule, WriteSendsBothBlocksAndReadsEachBack) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    TSETUPDEVICE d;
    Known(d);
    port.sim().ClearReceived();
    QTest::mouseClick(d.WRITESETUP, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Прибор запрограммирован");
    Bytes periods(16, 0), counts(32, 0);
    // Registers go high byte first, so a period sits in the odd byte of its pair.
    for (int i = 0; i < 8; ++i) periods[2 * i + 1] = i == 0 ? 10 : 1;
    // A count fills two registers, high word first; bytes 2 and 3 are the low word of the first
    // count, 0x0168.
    counts[2] = 0x01, counts[3] = 0x68;  // 360
    counts[6] = 0x02, counts[7] = 0x58;  // 600
    EXPECT_EQ(port.sim().Received(),
              Joined({WriteRequest(0x0500, periods), ReadRequest(0x0500, 8),
                      WriteRequest(0x0508, counts), ReadRequest(0x0508, 16)}));
    devsim::RegisterSchedule held{};
    held.periods = {10, 1, 1, 1, 1, 1, 1, 1};
    held.counts = {360, 600, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Held(port.sim()), held);
    EXPECT_EQ(PortHandle.State(), PortState::Open) << "the survey's port stays as it was";
}

// Each failure is told as one, the grid stays as it was after a failed read,
// and with the test's try counts a silent instrument is given up in seconds.
TEST_F(ModbusSchedule, FailuresAreReportedAsFailures) {
    struct Case {
        const char* what;
        bool write;
        devsim::Fault fault;
        const char* status;
        size_t periodWrites;  // write requests of the period block the tool received
    };
    using devsim::FaultKind;
    // With two tries per request and five rounds, a silent write sends the period block 2 · 5 = 10
    // times. When writes are answered but a read-back fails, each round sends it once, 5 in all.
    // The two flipped bits use up both tries of the first count read-back, so a second round is
    // needed and succeeds. The replaced answer has a valid CRC but zeros where 10 and 1 were sent,
    // so only comparing the values can reject it.
    const Case cases[] = {
        {"silent on a read",
         false,
         {FaultKind::NoReply, {}, {}, 0, -1},
         "Ошибка чтения программы прибора",
         0},
        {"bad CRC on every read try",
         false,
         {FaultKind::BadCrc, 0x03, {}, 0, -1},
         "Ошибка чтения программы прибора",
         0},
        {"short answers to a read",
         false,
         {.kind = FaultKind::ShortReply, .code = 0x03, .times = -1, .keepBytes = 20},
         "Ошибка чтения программы прибора",
         0},
        {"silent on a write",
         true,
         {FaultKind::NoReply, {}, {}, 0, -1},
         "Ошибка программирования прибора",
         10},
        {"period read-back differs",
         true,
         {.kind = FaultKind::Replace,
          .code = 0x03,
          .firstRegister = 0x0500,
          .times = -1,
          .bytes = Framed(Joined({{1, 0x03, 16}, Bytes(16, 0)}))},
         "Ошибка программирования прибора",
         5},
        {"count read-back with a bad CRC",
         true,
         {.kind = FaultKind::BadCrc, .code = 0x03, .firstRegister = 0x0508, .times = -1},
         "Ошибка программирования прибора",
         5},
        {"one bad round, then a good one",
         true,
         {.kind = FaultKind::FlipBit, .code = 0x03, .firstRegister = 0x0508, .times = 2},
         "Прибор запрограммирован",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh simulator for each case, as a fault with times -1 would otherwise carry on into
        // the next.
        SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
        TSETUPDEVICE d;
        Known(d);
        // Taken after Known, because typing recalculates ScheduleCounts.
        const ScheduleGridTexts before = d.GridTexts();
        const ScheduleWords counts = ScheduleCounts;
        port.sim().AddFault(c.fault);
        port.sim().ClearReceived();
        const long long ms =
            ElapsedMs([&] { c.write ? d.SpeedButton1Click() : d.READSETUPClick(); });
        EXPECT_EQ(Status(d), c.status);
        EXPECT_LT(ms, 30000);
        if (!c.write) {
            EXPECT_EQ(d.GridTexts(), before);
            EXPECT_EQ(ScheduleCounts, counts);
        }
        // The block at 0x0508 differs in the fourth byte, so writes of counts are not counted.
        const Bytes head = {1, 0x10, 0x05, 0x00};
        const Bytes received = port.sim().Received();
        size_t rounds = 0;
        // Stepping one byte past each match keeps the search from finding the same frame again.
        for (auto at = received.begin();
             (at = std::search(at, received.end(), head.begin(), head.end())) != received.end();
             ++at)
            ++rounds;
        EXPECT_EQ(rounds, c.periodWrites);
    }
}

TEST_F(ModbusSchedule, APortThatCannotBeOpenedIsTold) {
    PortClose();
    // The temporary directory is deleted at the end of this statement, so not even the folder of
    // this path exists.
    PortName = (testsupport::TempDir().path() / "no-such-port").string();
    TSETUPDEVICE d;
    d.READSETUPClick();
    EXPECT_EQ(Status(d), "Нет связи с прибором");
    d.SpeedButton1Click();
    EXPECT_EQ(Status(d), "Нет связи с прибором");
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    PortName.clear();
}

// "Прервать" ends a write to a silent instrument within a try, while the
// dialog stays responsive behind the progress window.
TEST_F(ModbusSchedule, BreakEndsASilentWriteAtOnce) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    port.DetachFarEnd();  // every try waits its whole time-out
    ModbusTriesMany = 300;
    ModbusReplyTimeoutMs = 200;
    port.sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    TSETUPDEVICE d;
    QTimer breaker;
    bool pressed = false;
    // The write blocks until it ends, so the click must come from a timer, run by the events the
    // write handles while it waits. That it arrives at all shows they are handled.
    QObject::connect(&breaker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible() && !pressed) {
                // Set before the click, so that a timer event handled during it cannot press
                // again.
                pressed = true;
                QTest::mouseClick(f->ButtonBreak, Qt::LeftButton);
            }
    });
    breaker.start(20);
    const long long ms = ElapsedMs([&] { d.SpeedButton1Click(); });
    EXPECT_TRUE(pressed);
    EXPECT_LT(ms, 10000) << "5 rounds of 300 tries of 200 ms would take 5 minutes";
    // A write broken off reports the same status as one that failed.
    EXPECT_EQ(Status(d), "Ошибка программирования прибора");
}

}  // namespace
