// "Установка времени прибора" on a simulated tool: what it shows, the frames it
// writes, and how it leaves the port.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "common/support.h"
#include "common/window_layout.h"
#include "devsim/models_actions.h"
#include "devsim/models_live.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "programming/settimetool.h"
#include "programming/toolclock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts TSetTimeTool in front of a simulated tool and checks its six fields, its status line and
// the frame it writes. The clock is four BCD registers from 0x1025: seconds and minutes, hours,
// day and month, year, with hours and year in the high bytes. Making the window already reads
// them, so registers and the state of the port are set up before it, while typing and clearing the
// request log come after. A write is followed by a read that refills the fields. The tool-clock
// model serves the exact comparisons; the clock of the live models runs on.
class ToolClockDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The simulator is the port's far end: a try it leaves unanswered
        // ends at once, so the time-out is slack for a busy machine.
        ModbusTriesMany = 2;
        ModbusReplyTimeoutMs = 2000;
    }
    void TearDown() override { PortClose(); }

  private:
    testsupport::Restore<int> tries_{ModbusTriesMany};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
};

std::vector<QString> Fields(const TSetTimeTool& d) {
    // The order is that of the expected lists, not of the registers, which start with the seconds.
    return {d.HourTool->text(), d.MinTool->text(),   d.SecTool->text(),
            d.DayTool->text(),  d.MonthTool->text(), d.YearTool->text()};
}

void SetClockRegisters(devsim::Simulator& sim, std::vector<uint16_t> words) {
    sim.WithModel([&](devsim::Model& m) { m.registers.Define(0x1025, words); });
}

std::vector<uint16_t> ClockRegisters(devsim::Simulator& sim) {
    return sim.WithModel([](devsim::Model& m) { return m.registers.Get(0x1025, 4); });
}

// The data bytes of the first write frame the tool received.
Bytes WrittenClock(const Bytes& received) {
    const Bytes head = {1, 0x10, 0x10, 0x25, 0x00, 0x04, 0x08};
    auto at = std::search(received.begin(), received.end(), head.begin(), head.end());
    // A whole frame is 7 head bytes, 8 of data and 2 of CRC, 17 in all. A missing or cut one gives
    // an empty result, which cannot equal the expected eight bytes.
    if (at == received.end() || received.end() - at < 15 + 2) return {};
    return Bytes(at + 7, at + 15);
}

TEST_F(ToolClockDialog, ShowsTheToolClockDecodedFromBcd) {
    SimulatedPort port(devsim::MakeActionModel("tool-clock"));
    // 0x23AA gives hour 23 and 0x99BB year 2099; the low bytes AA and BB are no BCD digits, so a
    // window that took them in would show something else.
    SetClockRegisters(port.sim(), {0x5959, 0x23AA, 0x3112, 0x99BB});
    TSetTimeTool d;
    EXPECT_EQ(d.windowTitle(), QString("Установка времени прибора"));
    EXPECT_EQ(Fields(d), (std::vector<QString>{"23", "59", "59", "31", "12", "2099"}));
    EXPECT_EQ(d.StatusText->text(), QString("Время прибора прочитано"));
    EXPECT_EQ(d.SyncCompTime->text(), QString("Синхронизировать с часами компьютера"));
}

// The ЛОФ3 clock window gains nothing from growing: it keeps its own size,
// each head just over its field.
TEST_F(ToolClockDialog, KeepsItsSizeWithHeadsByTheirFields) {
    SimulatedPort port(devsim::MakeActionModel("tool-clock"));
    TSetTimeTool d;
    layout::ExpectKeepsItsSize(d);
    testsupport::PictureOnFailure picture(d.grab(), "tool_clock.png");
    // The labels are looked up by object name, so these names must match those the window gives
    // them.
    const std::pair<const char*, QLineEdit*> heads[] = {
        {"HourToolLabel", d.HourTool}, {"MinToolLabel", d.MinTool},     {"SecToolLabel", d.SecTool},
        {"DayToolLabel", d.DayTool},   {"MonthToolLabel", d.MonthTool}, {"YearToolLabel", d.YearTool}};
    for (const auto& [head, field] : heads) layout::ExpectBeside(d.findChild<QLabel*>(head), field, 24);
}

TEST_F(ToolClockDialog, ManualTimeIsWrittenInBcdAndReadBack) {
    SimulatedPort port(devsim::MakeActionModel("tool-clock"));
    // A clock unlike the one typed below, so old values cannot pass for written ones.
    SetClockRegisters(port.sim(), {0, 0, 0x0101, 0x2300});
    TSetTimeTool d;
    port.sim().ClearReceived();
    d.HourTool->setText("13");
    // One digit, a leading zero and a leading blank are each accepted; the read-back shows plain
    // numbers, 7 for 07.
    d.MinTool->setText("5");
    d.SecTool->setText("07");
    d.DayTool->setText(" 9");
    d.MonthTool->setText("10");
    d.YearTool->setText("2024");
    QTest::mouseClick(d.SetManualTime, Qt::LeftButton);
    // Bytes go out as seconds, minutes, hours, 0, day, month, year, 0, with 13 sent as 0x13 and
    // 2024 as 0x24.
    EXPECT_EQ(WrittenClock(port.sim().Received()),
              (Bytes{0x07, 0x05, 0x13, 0x00, 0x09, 0x10, 0x24, 0x00}));
    EXPECT_EQ(ClockRegisters(port.sim()), (std::vector<uint16_t>{0x0705, 0x1300, 0x0910, 0x2400}));
    EXPECT_EQ(Fields(d), (std::vector<QString>{"13", "5", "7", "9", "10", "2024"}));
    EXPECT_EQ(d.StatusText->text(), QString("Время прибора установлено"));
}

// The whole tool's clock runs on from what was set: a time years away from
// the computer's is read back as set.
TEST_F(ToolClockDialog, TheToolKeepsTheTimeSet) {
    for (const char* model : {"lof3t-live", "lof3s-live"}) {
        SCOPED_TRACE(model);
        SimulatedPort port(devsim::MakeLiveModel(model));
        TSetTimeTool d;
        d.HourTool->setText("13");
        d.MinTool->setText("5");
        d.SecTool->setText("7");
        d.DayTool->setText("9");
        d.MonthTool->setText("10");
        d.YearTool->setText("2031");
        QTest::mouseClick(d.SetManualTime, Qt::LeftButton);
        EXPECT_EQ(d.StatusText->text(), QString("Время прибора установлено"));
        QTest::mouseClick(d.RereadDataTime, Qt::LeftButton);
        const std::vector<QString> read = Fields(d);
        // The seconds, at index 2, are left out since the clock runs; from 7 s there are 53 s
        // before the minute turns.
        EXPECT_EQ((std::vector<QString>(read.begin(), read.begin() + 2)),
                  (std::vector<QString>{"13", "5"}));
        EXPECT_EQ((std::vector<QString>(read.begin() + 3, read.end())),
                  (std::vector<QString>{"9", "10", "2031"}));
    }
}

TEST_F(ToolClockDialog, SynchronisingWritesTheComputerClock) {
    SimulatedPort port(devsim::MakeActionModel("tool-clock"));
    TSetTimeTool d;
    QTest::mouseClick(d.SyncCompTime, Qt::LeftButton);
    // Taken after the click, so the written time is the earlier one; the 5 s allowed below cover
    // the gap.
    const std::time_t now = std::time(nullptr);
    std::vector<uint16_t> r = ClockRegisters(port.sim());
    auto bcd = [](int b) { return (b >> 4) * 10 + (b & 15); };
    std::tm t{};
    t.tm_sec = bcd(r[0] >> 8);
    t.tm_min = bcd(r[0] & 0xFF);
    t.tm_hour = bcd(r[1] >> 8);
    t.tm_mday = bcd(r[2] >> 8);
    // tm counts months from 0 and years from 1900, so a year byte of 0x24 becomes 24 + 100 = 124.
    t.tm_mon = bcd(r[2] & 0xFF) - 1;
    t.tm_year = bcd(r[3] >> 8) + 100;
    // The registers hold local time without a summer-time flag; -1 lets mktime work it out.
    t.tm_isdst = -1;
    EXPECT_EQ(r[1] & 0xFF, 0);
    EXPECT_EQ(r[3] & 0xFF, 0);
    // Comparing whole times rather than single fields stands up to a minute or midnight passing
    // between the write and now.
    EXPECT_LE(std::abs(std::difftime(now, std::mktime(&t))), 5.0);
    EXPECT_EQ(d.StatusText->text(), QString("Время прибора установлено"));
}

TEST_F(ToolClockDialog, ManualFieldsOutsideARealDateAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* field;
        QString typed;
    };
    // Each case spoils one field of 12:00:00 on 28 February 2025, so the status has to name that
    // field. Day 30 is refused only because of the month. The register has two digits for the
    // year, so 2100 could not be told from 2000; 99 is not taken as short for 2099.
    const Case cases[] = {
        {"Час", ""},     {"Час", "24"},   {"Мин", "60"}, {"Сек", "7.5"},
        {"День", "0"},   {"День", "30"},  // February
        {"Месяц", "13"}, {"Год", "2100"}, {"Год", "99"}, {"Мин", "abc"},
    };
    SimulatedPort port(devsim::MakeActionModel("tool-clock"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed.toStdString() + "'");
        TSetTimeTool d;
        d.HourTool->setText("12");
        d.MinTool->setText("0");
        d.SecTool->setText("0");
        d.DayTool->setText("28");
        d.MonthTool->setText("2");
        d.YearTool->setText("2025");
        const std::pair<const char*, QLineEdit*> edits[] = {
            {"Час", d.HourTool}, {"Мин", d.MinTool},     {"Сек", d.SecTool},
            {"День", d.DayTool}, {"Месяц", d.MonthTool}, {"Год", d.YearTool}};
        for (auto [name, edit] : edits)
            if (std::string(name) == c.field) edit->setText(c.typed);
        // Making the window has already read the clock; that request is dropped here.
        port.sim().ClearReceived();
        QTest::mouseClick(d.SetManualTime, Qt::LeftButton);
        EXPECT_EQ(d.StatusText->text(), QString("Неверное значение: ") + c.field);
        // A write returns once the instrument has the bytes: none came.
        EXPECT_TRUE(port.sim().Received().empty());
    }
}

TEST_F(ToolClockDialog, FailuresAreToldAndAFailedReadLeavesNoStaleValues) {
    SimulatedPort port(devsim::MakeActionModel("tool-clock"));
    TSetTimeTool d;
    // The 13 comes from the model. It shows that the first read worked, so blank fields at the end
    // mean they were cleared.
    ASSERT_EQ(d.HourTool->text(), QString("13"));

    // Only function 0x10 goes unanswered, so the read after the failed write still fills the
    // fields.
    port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 0x10, .times = -1});
    QTest::mouseClick(d.SyncCompTime, Qt::LeftButton);
    EXPECT_EQ(d.StatusText->text(), QString("Ошибка установки времени прибора"));
    // The fields show what the tool holds after the write: its answer was
    // lost, not necessarily the write itself.
    EXPECT_FALSE(d.HourTool->text().isEmpty());

    port.sim().AddFault({.kind = devsim::FaultKind::BadCrc, .code = 0x03, .times = -1});
    QTest::mouseClick(d.RereadDataTime, Qt::LeftButton);
    EXPECT_EQ(d.StatusText->text(), QString("Ошибка чтения времени прибора"));
    EXPECT_EQ(Fields(d), std::vector<QString>(6));
}

TEST_F(ToolClockDialog, LeavesThePortAsItFoundIt) {
    for (bool openBefore : {true, false}) {
        SCOPED_TRACE(openBefore ? "open before" : "closed before");
        SimulatedPort port(devsim::MakeActionModel("tool-clock"));
        // SimulatedPort leaves the port open, so this case has to close it before the window is
        // made.
        if (!openBefore) PortClose();
        TSetTimeTool d;
        QTest::mouseClick(d.SyncCompTime, Qt::LeftButton);
        EXPECT_EQ(d.StatusText->text(), QString("Время прибора установлено"));
        EXPECT_EQ(PortHandle.IsOpen(), openBefore);
    }
}

TEST_F(ToolClockDialog, AnUnopenablePortIsReported) {
    testsupport::TempDir dir;
    PortClose();
    PortName = (dir.path() / "no-such-port").string();
    TSetTimeTool d;
    // No button is pressed: the read made on opening already reports it.
    EXPECT_EQ(d.StatusText->text(), QString("Нет связи с прибором"));
    EXPECT_EQ(Fields(d), std::vector<QString>(6));
    EXPECT_NE(PortHandle.State(), PortState::Open);
}

}  // namespace
