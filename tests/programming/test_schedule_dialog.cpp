// The schedule dialog as each caller opens it, by model: sizes, columns and
// switches, the reads before it is shown, and the dialog gone afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "devsim/models_live.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "programming/scheduledialog.h"
#include "programming/setupdevice.h"

namespace {

// Opens the schedule dialog through ShowScheduleDialog against a simulated tool and compares what
// it shows with a row of expected values for each model. DeviceModelName picks the model; a
// DialogScript callback copies widget state into locals and closes the dialog, and the comparisons
// run once it is gone. Model name and device sizes are globals, so they are set before the dialog
// is made. Two plain tests follow: one checks the records each interval takes on КЕБ6 and КЕБ7,
// the other takes a model for which no dialog appears.
struct CallerCase {
    const char* model;
    const char* profile;
    uint32_t recordSize;
    const char* shownColumns;  // what a caller shows of the hidden columns
    const char* periodHead;
    bool periodsEnabled;
    uint8_t countAll;
    int units;
    std::vector<uint8_t> wire;  // the reads before the dialog is shown
};

// The columns shown: "ГК"/"ЛМ" for the switches with their head, "ТТ" for
// the channel periods.
std::string ShownColumns(const TSETUPDEVICE& d) {
    // isVisible is true only while the dialog itself is on screen, so this has to be called from
    // the script, not after the close. One row stands for a whole column: row 7 for the switches,
    // rows 3, 0 and 7 for the three channel periods.
    std::string s;
    if (d.GKCHECK[7]->isVisible() && d.GKLAB->isVisible()) s += d.GKLAB->text().toStdString();
    if (d.TT[3]->isVisible() && d.TLM[0]->isVisible() && d.TU[7]->isVisible() &&
        d.Label_P->isVisible() && d.Label_U->isVisible())
        s += "ТТ";
    return s;
}

class ScheduleCallers : public ::testing::TestWithParam<CallerCase> {
  protected:
    void SetUp() override {
        SetupIniFolder = dir_.path();
        ModbusTriesMany = 2;
    }
    void TearDown() override {
        PortClose();
        DeviceModelName.clear();
    }

  private:
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
    testsupport::Restore<int> tries_{ModbusTriesMany};
};

TEST_P(ScheduleCallers, ConfiguresReadsShowsAndDestroys) {
    const CallerCase& c = GetParam();
    DeviceModelName = c.model;
    // Neither size is one a byte-memory row expects (memory 2162688, no record size of 16), so
    // those rows pass only if opening the dialog set both. The КЕБ6 row expects the two to stay.
    DeviceMemorySize = 16777216;
    DeviceRecordSize = 16;
    const bool modbus = std::string(c.profile).ends_with("-live");
    std::unique_ptr<devsim::Model> model;
    if (modbus)
        model = devsim::MakeLiveModel(c.profile);
    else
        model = devsim::MakeByteMemoryModel(c.profile);
    SimulatedPort port(std::move(model), modbus ? kLineFormat8E1 : kLineFormat8N1);
    PortClose();

    std::string columns, head, status, free;
    int64_t freeRecords = 0;
    bool periodsEnabled = false;
    uint8_t countAll = 0;
    int units = 0;
    {
        DialogScript user({[&](QDialog& dialog) {
            auto& d = static_cast<TSETUPDEVICE&>(dialog);
            EXPECT_EQ(SETUPDEVICE, &d);
            columns = ShownColumns(d);
            head = d.Label1->text().toStdString();
            // The first and last rows stand for the column.
            periodsEnabled = d.T[0]->isEnabled() && d.T[7]->isEnabled();
            countAll = d.CountAllIntervals();
            units = d.PeriodUnitsPerSecond();
            status = d.SETUPDEVSB->currentMessage().toStdString();
            free = d.NUMB->text().toStdString();
            freeRecords = d.FreeRecords();
            d.close();
        }});
        EXPECT_TRUE(ShowScheduleDialog());
        // A single title: no message box came up besides the dialog.
        EXPECT_EQ(user.shown, std::vector<std::string>{"Настройка прибора"});
    }
    EXPECT_EQ(SETUPDEVICE, nullptr);
    // The whole log is compared, so a read too many fails as well as one missing.
    EXPECT_EQ(port.sim().Received(), c.wire);
    EXPECT_EQ(DeviceRecordSize, c.recordSize);
    EXPECT_EQ(DeviceMemorySize, modbus ? 16777216u : 2162688u);
    EXPECT_EQ(columns, c.shownColumns);
    EXPECT_EQ(head, c.periodHead);
    EXPECT_EQ(periodsEnabled, c.periodsEnabled);
    EXPECT_EQ(countAll, c.countAll);
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(status, modbus ? "Программа прибора прочитана" : "Установка прибора прочитана");
    if (std::string(c.model) != "ДОНК-5.2") {
        // A pass also rules out "Ошибка", which the label shows when the schedule does not fit.
        EXPECT_EQ(free, "Свободно " + std::to_string(freeRecords));
    }
}

// One read of the 24 schedule registers.
std::vector<uint8_t> ModbusRead() {
    // Tool 1, function 3, first register 0x0500, count 0x0018: 8 one-word periods and 8 two-word
    // counts make 24. Modbus RTU sends the CRC low byte first.
    std::vector<uint8_t> f = {1, 0x03, 0x05, 0x00, 0x00, 0x18};
    const uint16_t crc = ModbusCrc16(f);
    f.push_back(uint8_t(crc));
    f.push_back(uint8_t(crc >> 8));
    return f;
}

// Tests are named by index because the model names are Cyrillic and GoogleTest takes only ASCII
// letters, digits and underscores there. ГОЗ counts periods in tenths, hence its 10 units per
// second and its own head.
INSTANTIATE_TEST_SUITE_P(
    Models, ScheduleCallers,
    ::testing::Values(
        CallerCase{"КЕБ3", "keb3-memory", 8, "", "Период, сек", true, 0, 1, {11, 9, 11, 9}},
        CallerCase{"ДОНК-3", "donk3-memory", 10, "ЛМ", "Период, сек", true, 1, 1, {11, 9, 11, 9}},
        CallerCase{"ДОНК-5.2", "donk52-memory", 1, "ТТ", "Период, сек", true, 0, 1, {'s', 's'}},
        CallerCase{"ГОЗ", "goz-memory", 3, "", "Период, x0.1 сек", true, 0, 10, {11, 9, 11, 9}},
        CallerCase{
            "РАСХОДОМЕР", "flowmeter-memory", 6, "", "Период, сек", true, 0, 1, {11, 9, 11, 9}},
        CallerCase{"ТЕВО-42", "tevo42-memory", 22, "", "Период, сек", false, 0, 1, {9, 9}},
        CallerCase{"ПЕЛ-32", "pel32-memory", 5, "ГК", "Период, сек", false, 0, 1, {9, 9, 9}},
        CallerCase{"КЕБ6", "keb6-live", 16, "", "Период, сек", true, 0, 1, ModbusRead()}),
    [](const auto& info) { return std::to_string(info.index); });

// A КЕБ tool as the simulator keeps it, read with the memory and record
// sizes its identification sets: every interval and the total have a size.
TEST(ScheduleKeb, TheSimulatedScheduleFitsTheToolsMemory) {
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> setupIni{SetupIniFolder};
    SetupIniFolder = dir.path();
    for (const char* model : {"КЕБ6", "КЕБ7"}) {
        SCOPED_TRACE(model);
        const Instrument* row = FindInstrument(model);
        ASSERT_TRUE(row && row->memorySize && row->recordSize);
        DeviceModelName = model;
        DeviceMemorySize = *row->memorySize;
        DeviceRecordSize = *row->recordSize;
        SimulatedPort port(
            devsim::MakeLiveModel(model == std::string("КЕБ6") ? "keb6-live" : "keb7-live"),
            kLineFormat8E1);
        PortClose();
        std::vector<std::string> sizes;
        std::string free;
        DialogScript user({[&](QDialog& dialog) {
            auto& d = static_cast<TSETUPDEVICE&>(dialog);
            for (QLabel* cell : d.SB) sizes.push_back(cell->text().toStdString());
            free = d.NUMB->text().toStdString();
            d.close();
        }});
        EXPECT_TRUE(ShowScheduleDialog());
        // The first interval takes what the seven one-record rows leave: 540664 + 7 = 540671
        // records on КЕБ6 and 480589 + 7 = 480596 on КЕБ7, with none left free.
        const std::string first = model == std::string("КЕБ6") ? "540664" : "480589";
        EXPECT_EQ(sizes, (std::vector<std::string>{first, "1", "1", "1", "1", "1", "1", "1"}));
        EXPECT_EQ(free, "Свободно 0");
        PortClose();
    }
    DeviceModelName.clear();
}

TEST(ScheduleCallerless, AModelNoCallerOpensTheDialogForShowsNothing) {
    DeviceModelName = "ВЕРОН";
    // A script without steps only notes the titles of dialogs, so an empty list shows that no
    // message box came up either.
    DialogScript user;
    EXPECT_FALSE(ShowScheduleDialog());
    EXPECT_TRUE(user.shown.empty());
    DeviceModelName.clear();
}

}  // namespace
