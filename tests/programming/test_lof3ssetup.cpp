// The polling-period window of ЛОФ3-Т and ЛОФ3-С against a simulated tool:
// the period read from the schedule registers, the fixed schedule written
// with read-back, and periods the tool cannot hold refused.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/window_layout.h"
#include "devsim/models_live.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "programming/lof3ssetup.h"

namespace {

// Drives the polling-period window through its fields and buttons and checks both what it shows
// and which bytes reach a simulated tool. The fixture sets the globals the window reads, the model
// name and the number of Modbus tries. A test builds its SimulatedPort before it clicks, presses a
// button, then reads the status line and the simulator's schedule or received bytes. The port is a
// local of the test, so it is gone before TearDown closes the connection.
class PollingPeriod : public ::testing::Test {
  protected:
    void SetUp() override {
        ModbusTriesMany = 2;
        DeviceModelName = "ЛОФ3-С";
    }
    void TearDown() override {
        DeviceModelName.clear();
        PortClose();
    }
    static std::string Status(const TLOF3SSetup& d) {
        return d.StatusBarSetupLOF3->currentMessage().toStdString();
    }

  private:
    // Built with the fixture, so it takes the value of ModbusTriesMany before SetUp overwrites it
    // with 2.
    testsupport::Restore<int> tries_{ModbusTriesMany};
};

TEST_F(PollingPeriod, LongestRecordingTimeOfAPeriod) {
    TLOF3SSetup d;
    EXPECT_EQ(d.windowTitle(), QString("Настройка прибора"));
    EXPECT_EQ(d.PerValue->count(), 255);
    EXPECT_EQ(d.MaxTimeReg->text(), QString()) << "empty until the first change";
    // One second of period gives 838852 s, which is 9 d 17 h 0 min 52 s, and the other rows are
    // multiples: 10 gives 8388520 s, or 97 d 2 h 8 min 40 s. Text that is no number gives zeros,
    // and the row after it shows that the field recovers.
    const std::pair<const char*, const char*> cases[] = {
        {"10", "  97д 02ч 08м 40сек"},
        {"255", "2475д 18ч 41м 00сек"},
        {"x", "   0д 00ч 00м 00сек"},
        {"1", "   9д 17ч 00м 52сек"},
    };
    for (auto [period, text] : cases) {
        d.PerValue->setEditText(period);
        EXPECT_EQ(d.MaxTimeReg->text().toStdString(), text) << period;
    }
    EXPECT_TRUE(d.MaxTimeReg->isReadOnly());
}

// The window gains nothing from growing: it keeps its own size, each
// caption by its field.
TEST_F(PollingPeriod, KeepsItsSizeWithCaptionsByTheirFields) {
    TLOF3SSetup d;
    layout::ExpectKeepsItsSize(d);
    // Grabbed before the caption checks, so the picture already exists if one of them fails.
    testsupport::PictureOnFailure picture(d.grab(), "polling_period.png");
    layout::ExpectBeside(d.findChild<QLabel*>("LabelPer"), d.PerValue, 24);
    layout::ExpectBeside(d.findChild<QLabel*>("LabelMaxTime"), d.MaxTimeReg, 24);
}

TEST_F(PollingPeriod, ReadsTheLowByteOfTheFirstPeriodRegister) {
    SimulatedPort port(devsim::MakeLiveModel("lof3s-live"));
    devsim::RegisterSchedule s = devsim::DefaultRegisterSchedule();
    // The high byte is set to 1 on purpose: the whole register would be 261, beyond the 255 the
    // window accepts, while its low byte gives the expected 5.
    s.periods[0] = 0x0105;
    port.sim().WithModel([&](devsim::Model& m) { devsim::SetRegisterSchedule(m, s); });
    // The click must open the port by itself; the later check for Closed shows that it also closes
    // it.
    PortClose();
    TLOF3SSetup d;
    QTest::mouseClick(d.LoadPer, Qt::LeftButton);
    EXPECT_EQ(d.PerValue->currentText(), QString("5"));
    EXPECT_EQ(d.MaxTimeReg->text(), QString("  48д 13ч 04м 20сек"));
    EXPECT_EQ(Status(d), "Период опроса прочитан");
    EXPECT_EQ(PortHandle.State(), PortState::Closed);

    // A failed read must leave the period read before, 5, in the field and change the status
    // alone.
    port.sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    QTest::mouseClick(d.LoadPer, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Ошибка чтения периода опроса");
    EXPECT_EQ(d.PerValue->currentText(), QString("5"));
}

TEST_F(PollingPeriod, WritesOneLongIntervalAtThePeriodAndReadsItBack) {
    SimulatedPort port(devsim::MakeLiveModel("lof3t-live"));
    DeviceModelName = "ЛОФ3-Т";
    TLOF3SSetup d;
    d.PerValue->setEditText("7");
    // The first frame is compared from the very start of the received bytes, so nothing sent
    // earlier may remain.
    port.sim().ClearReceived();
    QTest::mouseClick(d.ProgPer, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Период опроса запрограммирован");
    devsim::RegisterSchedule held{};
    held.periods = {7, 1, 1, 1, 1, 1, 1, 1};
    // 0x000CCCC4 is 838852, the same count that the longest recording time is made of. The first
    // interval takes all of it at 7 s, and the other seven are one measurement at 1 s.
    held.counts = {0x000CCCC4, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(port.sim().WithModel([](devsim::Model& m) { return devsim::RegisterScheduleOf(m); }),
              held);
    const std::vector<uint8_t> received = port.sim().Received();
    // A Modbus write of several registers: unit 1, function 0x10, start 0x0500, 8 registers, 16
    // data bytes, then each period high byte first. The checksum after it is not compared.
    const std::vector<uint8_t> periods = {1, 0x10, 0x05, 0x00, 0x00, 0x08, 0x10, 0, 7, 0, 1, 0,
                                          1, 0,    1,    0,    1,    0,    1,    0, 1, 0, 1};
    // Must stop the test here: with fewer bytes the range built next would run past the end of the
    // vector.
    ASSERT_GE(received.size(), periods.size());
    EXPECT_EQ(std::vector<uint8_t>(received.begin(), received.begin() + periods.size()), periods);
    // The counts take two registers each, high word first, hence 16 registers and 32 bytes from
    // 0x0508. The frame is searched for because the checksum of the periods frame stands between
    // the two.
    std::vector<uint8_t> counts = {1, 0x10, 0x05, 0x08, 0x00, 0x10, 0x20, 0x00, 0x0C, 0xCC, 0xC4};
    for (int i = 0; i < 7; ++i) counts.insert(counts.end(), {0, 0, 0, 1});
    EXPECT_NE(std::search(received.begin(), received.end(), counts.begin(), counts.end()),
              received.end());

    // Spoils the answers to function 0x03, the register read, so the write gets through and the
    // failure comes from the read-back.
    port.sim().AddFault({.kind = devsim::FaultKind::BadCrc, .code = 0x03, .times = -1});
    QTest::mouseClick(d.ProgPer, Qt::LeftButton);
    EXPECT_EQ(Status(d), "Ошибка программирования периода опроса");
}

TEST_F(PollingPeriod, PeriodsTheToolCannotHoldAreRefusedAndOtherModelsDoNothing) {
    SimulatedPort port(devsim::MakeLiveModel("lof3s-live"));
    TLOF3SSetup d;
    // One value for each way to fail: above the range, below it, empty, digits with a tail, and
    // negative.
    for (const char* typed : {"256", "0", "", "7x", "-3"}) {
        SCOPED_TRACE(typed);
        port.sim().ClearReceived();
        // Made anew for each value, so its messages hold the one refusal of this round.
        DialogScript user;
        d.PerValue->setEditText(typed);
        QTest::mouseClick(d.ProgPer, Qt::LeftButton);
        EXPECT_EQ(user.messages, std::vector<std::string>{
                                     "Период опроса должен быть целым числом от 1 до 255 сек"});
        EXPECT_TRUE(port.sim().Received().empty());
    }
    DeviceModelName = "КЕБ6";
    port.sim().ClearReceived();
    QTest::mouseClick(d.LoadPer, Qt::LeftButton);
    // 9 is a period the tool can hold, so the silence that follows is due to the model name and
    // not to the range check.
    d.PerValue->setEditText("9");
    QTest::mouseClick(d.ProgPer, Qt::LeftButton);
    EXPECT_TRUE(port.sim().Received().empty());
    EXPECT_EQ(Status(d), "");
}

}  // namespace
