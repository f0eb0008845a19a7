// The calibration table's exchanges against a simulated gauge: the bytes on
// the wire, the read-back check, and what a failed write or erase leaves of
// the calibration series.

#include <gtest/gtest.h>

#include <thread>

#include "base/devicetable.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "grafon/datafloat.h"
#include "link/simulated_port.h"

namespace {

using namespace devsim;
using Bytes = std::vector<uint8_t>;

// Returns a copy of the table, taken inside WithModel, so later exchanges do not alter the value
// being compared. The cast is unchecked: the port must have been made with a ByteMemoryModel, as
// the fixture's is.
std::array<uint8_t, 256> TableOf(SimulatedPort& port) {
    return port.sim().WithModel(
        [](Model& m) { return static_cast<ByteMemoryModel&>(m).calibrationTable; });
}

// Keeps no pointer to the series it makes; they stay reachable by name, and
// DeleteCalibrationSeries is what removes them. SetData takes the value first and the code second,
// the reverse of the pairs given here.
void MakeSeries(const std::string& name, std::initializer_list<std::pair<float, float>> points) {
    DATAFLOAT* d = new_DATAFLOAT(name, 16, nullptr);
    for (auto [code, value] : points) d->SetData(&value, code);
}

// A table write on the wire is the command byte and then all 256 table bytes, 257 in total.
Bytes Request(uint8_t command, const std::array<uint8_t, 256>& table) {
    Bytes b{command};
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

// The calibration series are shared by the whole process, so they are cleared both before and
// after each test; a leftover one would enter the next table built. Two valid series of two points
// each are the starting state the tests count on.
class DeviceTableExchange : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteCalibrationSeries();
        KlbRawTemperatureFlag = 0;
        MakeSeries("Температура&KOLIBR", {{1000, 20}, {2000, 40}});
        MakeSeries("Давление20.00&KOLIBR", {{5000, 100}, {6000, 200}});
    }
    void TearDown() override { DeleteCalibrationSeries(); }
    SimulatedPort port{MakeByteMemoryModel("goz-memory"), kLineFormat8N1};
};

TEST_F(DeviceTableExchange, ReadsTableAndNumber) {
    EXPECT_EQ(ReadDeviceCalibrationTable(), DefaultCalibrationTable());
    EXPECT_EQ(ReadDeviceNumber(), 42);
    EXPECT_EQ(port.sim().Received(), (Bytes{17, 19}));
    // A reply cut short and one that never comes must both give an empty result, not a partly
    // filled table or a zero number.
    port.sim().AddFault({FaultKind::ShortReply, 17, {}, 0, 1, 255});
    port.sim().AddFault({FaultKind::NoReply, 19});
    EXPECT_FALSE(ReadDeviceCalibrationTable());
    EXPECT_FALSE(ReadDeviceNumber());
}

TEST_F(DeviceTableExchange, WriteIsCheckedByReadingBack) {
    // Built once, before the loop: no case may change the series, so each write must send these
    // same bytes.
    const DeviceTableBuild built = BuildDeviceCalibrationTable();
    ASSERT_TRUE(built.ok()) << built.error;
    struct Case {
        const char* what;
        std::optional<Fault> fault;
        bool keepOldTable;
        const char* status;
        bool readBack;  // 17 follows the write
    };
    const Case cases[] = {
        {"stored", {}, false, kTableSavedText, true},
        {"read back corrupted", Fault{FaultKind::FlipBit, 17, {}, 0, 1, 0, 8 * 40}, false,
         kTableErrorText, true},
        {"kept the old table", {}, true, kTableErrorText, true},
        {"no acknowledgement", Fault{FaultKind::NoReply, 16}, false, kTableErrorText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The port and its model outlive a case, so faults, recorded bytes, the stored table and
        // the keep-old switch are all set afresh; otherwise one case would decide the next.
        port.sim().ClearFaults();
        port.sim().ClearReceived();
        port.sim().WithModel([&](Model& m) {
            auto& g = static_cast<ByteMemoryModel&>(m);
            g.calibrationTable = DefaultCalibrationTable();
            g.keepOldTable = c.keepOldTable;
        });
        if (c.fault) port.sim().AddFault(*c.fault);
        const DeviceTableOutcome out = WriteDeviceCalibrationSeries();
        EXPECT_EQ(out.status, c.status);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        EXPECT_EQ(out.verified, c.status == std::string(kTableSavedText));
        Bytes expected = Request(16, built.table);
        if (c.readBack) expected.push_back(17);
        EXPECT_EQ(port.sim().Received(), expected);
        // The series in memory stay as they were whatever happened.
        EXPECT_EQ(CalibrationPointsOf("Давление20.00&KOLIBR").size(), 2u);
        // Holds for the unacknowledged write too: the instrument may have stored the new table
        // although the caller is told of an error.
        EXPECT_EQ(TableOf(port), c.keepOldTable ? DefaultCalibrationTable() : built.table);
    }
}

TEST_F(DeviceTableExchange, RefusedOrClosedSendsNothing) {
    // One point is too few for a table record, so the build refuses the series by name before
    // anything is sent.
    MakeSeries("ТемператураДавления&KOLIBR", {{1, 1}});
    DeviceTableOutcome out = WriteDeviceCalibrationSeries();
    EXPECT_FALSE(out.verified);
    EXPECT_NE(out.status.find("\"ТемператураДавления\""), std::string::npos) << out.status;
    PortClose();
    const std::array<uint8_t, 256> any{0x21};
    EXPECT_EQ(WriteDeviceCalibrationTable(any).status, kTableErrorText);
    EXPECT_EQ(EraseDeviceCalibrationTable().status, kTableErrorText);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 2u);
    EXPECT_TRUE(port.sim().Received().empty());
}

TEST_F(DeviceTableExchange, OnlyAVerifiedEraseDeletesTheSeries) {
    // Spent on the first erase: the second succeeds without the faults being cleared.
    port.sim().AddFault({FaultKind::NoReply, 16});
    DeviceTableOutcome out = EraseDeviceCalibrationTable();
    EXPECT_EQ(out.status, kTableErrorText);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 2u);

    port.sim().ClearReceived();
    out = EraseDeviceCalibrationTable();
    EXPECT_EQ(out.status, kTableErasedText);
    EXPECT_TRUE(out.verified);
    // Nothing is left to delete, so the verified erase has already removed the series itself.
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
    const std::array<uint8_t, 256> zeros{};
    EXPECT_EQ(TableOf(port), zeros);
    // An erase is an ordinary table write of 256 zeros, checked by the same read-back.
    Bytes expected = Request(16, zeros);
    expected.push_back(17);
    EXPECT_EQ(port.sim().Received(), expected);
}

}  // namespace
