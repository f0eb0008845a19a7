// labels: thread
// "Чтение из прибора" through the main window: the read-out against the
// simulated instrument, the record dialog answered like a user would.

#include <gtest/gtest.h>

#include <QTest>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_memory.h"
#include "grafon/cp1251.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "mainwindow/zultmain.h"
#include "recorddialog/savedatsetup.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

namespace {

class ReadDataDevTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cd_ = std::make_unique<testsupport::ChangeDir>(dir_.path());
        window_ = std::make_unique<TZULTMAIN>();
        RecordDialogStartDelayMs = 0;
        // A try the simulator leaves unanswered ends at once (it is the
        // port's far end): the time-out is slack for a busy machine.
        ModbusReplyTimeoutMs = 2000;
        ModbusTriesMany = 3;
    }
    void TearDown() override {
        window_.reset();
        DeviceModelName.clear();
    }
    fs::path Record(const char* name) { return DataFolder / "База" / "Куст" / "С1" / name; }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChangeDir> cd_;
    std::unique_ptr<TZULTMAIN> window_;

  private:
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
    testsupport::Restore<int> tries_{ModbusTriesMany};
};

DialogScript::Step PlaceAt(const char* record) {
    return Fill({{"AREA", "Куст"}, {"BOREHOLE", "С1"}, {"RECORD", record}}, "OKBtn");
}

}  // namespace

TEST_F(ReadDataDevTest, MemoryGoesIntoAVersion3RecordAtThePlaceChosen) {
    const std::vector<uint8_t> image = devsim::SignalImage(1000, 1000);
    SimulatedPort port(devsim::MakeMemoryModel("lof3t-memory", image));
    DeviceModelName = "ЛОФ3-Т";
    DialogScript script({[](QDialog& d) {
        // The proposed name carries the type and the instrument's number.
        EXPECT_TRUE(Edit(d, "RECORD")->text().startsWith(
            QString("ЛОФ3-Т№%1(").arg(devsim::kSimulatedDeviceNumber)));
        PlaceAt("р1")(d);
    }});
    window_->READDATADEVClick();

    const std::string bytes = ReadFileBytes(Record("р1.dev"));
    const std::string model = grafon::ToCp1251("ЛОФ3-Т");
    std::string expected("Version3.0\0", 11);
    expected += model + '\0';
    const uint32_t length = 12 + uint32_t(image.size());
    expected.append(reinterpret_cast<const char*>(&length), 4);
    expected += std::string("FLASHMEMORY\0", 12);
    expected.append(image.begin(), image.end());
    EXPECT_EQ(bytes, expected);
    // The image is a signal without start headers: the record is kept, no
    // window opens, and the user hears why.
    EXPECT_EQ(script.messages, std::vector<std::string>{"В памяти прибора нет записей"});
    EXPECT_EQ(window_->SBMAIN->currentMessage(), QString("В памяти прибора нет записей"));
    EXPECT_TRUE(window_->READDATADEV->isEnabled());
}

// "Прибор" and "Чтение из прибора" before any search or choice of a type.
TEST_F(ReadDataDevTest, NoDeviceTypeYetIsSaid) {
    const std::string said =
        "Тип прибора не известен: нажмите \"Поиск прибора\" или выберите тип в списке";
    for (QToolButton* button : {window_->TESTDEVBTN, window_->READDATADEV}) {
        DeviceModelName.clear();
        DialogScript script;  // no dialog may open
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(script.messages, std::vector<std::string>{said})
            << button->objectName().toStdString();
        EXPECT_EQ(window_->SBMAIN->currentMessage().toStdString(), said);
        window_->SBMAIN->clearMessage();
    }
    EXPECT_FALSE(fs::exists(DataFolder / "База" / "Куст"));
}

TEST_F(ReadDataDevTest, CloseReadsNothingAndSilenceIsReported) {
    {
        SimulatedPort port(devsim::MakeMemoryModel("keb6-memory", devsim::SignalImage(500)));
        DeviceModelName = "КЕБ6";
        DialogScript script({Press("CancelBtn")});
        window_->READDATADEVClick();
        EXPECT_FALSE(fs::exists(DataFolder / "База" / "Куст"));
        EXPECT_TRUE(port.sim().WithModel([](devsim::Model& m) {
            return static_cast<devsim::MemoryModel&>(m).addressesWritten.empty();
        }));
    }
    {
        // An instrument that never answers: the user is told, no file is made.
        SimulatedPort port(devsim::MakeModel("modbus"));
        devsim::Fault silence;
        silence.times = -1;
        port.sim().AddFault(silence);
        DeviceModelName = "КЕБ7";
        DialogScript script({PlaceAt("р2")});
        window_->READDATADEVClick();
        EXPECT_FALSE(fs::exists(Record("р2.dev")));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0], "Нет связи с прибором");
        EXPECT_EQ(window_->SBMAIN->currentMessage(), QString("Нет связи с прибором"));
    }
}
