// labels: thread
// "Чтение из прибора" through the main window: the read-out against the
// simulated instrument, the record dialog answered like a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/models_memory.h"
#include "grafon/cp1251.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "mainwindow/zultmain.h"
#include "recorddialog/savedatsetup.h"
#include "viewers/depthvis.h"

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

namespace {

std::vector<TDEPTH*> DepthWindows() {
    std::vector<TDEPTH*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TDEPTH*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

// A depth recorder's memory of samples descending 0.1 m each.
std::vector<uint8_t> Descent(int samples) {
    std::vector<double> metres;
    for (int k = 0; k < samples; ++k) metres.push_back(0.1 * k);
    return devsim::DepthRecorderMemory(metres, 10);
}

std::unique_ptr<devsim::Model> Recorder(std::vector<uint8_t> memory) {
    auto m = devsim::MakeActionModel("depth-recorder");
    m->memory = std::move(memory);
    return m;
}

}  // namespace

// The instruments the record dialog keeps are read before it asks for a
// place: a memory that cannot be kept is told without a place asked for, so
// no folder is made for it, and a type whose memory is not read is told
// without a word to the instrument.
TEST_F(ReadDataDevTest, MemoryThatCannotBeKeptIsToldBeforeAPlace) {
    struct Case {
        const char* model;
        std::function<std::unique_ptr<devsim::Model>()> instrument;
        std::string said;
        bool talks;
    };
    const std::string empty = "Память прибора пуста: прибор сообщил длину 0";
    const Case cases[] = {
        {"ФЕЛ-А",
         [] { return devsim::MakeByteMemoryModel("fel-a-memory", std::vector<uint8_t>{}); }, empty,
         true},
        {"FEL-NM-AD",
         [] { return devsim::MakeByteMemoryModel("fel-nm-ad-memory", std::vector<uint8_t>{}); },
         empty, true},
        // As the recorder's clear leaves it: every byte erased.
        {"БИХ", [] { return Recorder(std::vector<uint8_t>(1000, 0xFF)); }, "Память прибора пуста",
         true},
        {"ФЕЛ-ОРП", [] { return devsim::MakeByteMemoryModel("fel-a-memory"); },
         "Память прибора ФЕЛ-ОРП не читается из прибора", false},
    };
    RegisterDepthRecorderViewer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SimulatedPort port(c.instrument(), kLineFormat8N1);
        DeviceModelName = c.model;
        DialogScript script;  // no dialog may open
        QTest::mouseClick(window_->READDATADEV, Qt::LeftButton);
        EXPECT_EQ(script.messages, std::vector<std::string>{c.said});
        EXPECT_EQ(window_->SBMAIN->currentMessage().toStdString(), c.said);
        EXPECT_EQ(testsupport::FolderEntries(DataFolder / "База"), std::vector<std::string>{});
        EXPECT_TRUE(DepthWindows().empty());
        EXPECT_EQ(!port.sim().Received().empty(), c.talks);
        EXPECT_TRUE(window_->READDATADEV->isEnabled());
    }
}

// A memory read whole: the place is asked for afterwards (the dialog's own
// start-up talks to the instrument only after the read), the record goes
// there, its window opens and the status line names the file.
TEST_F(ReadDataDevTest, RecordDialogKeepsTheMemoryReadBeforeIt) {
    const std::vector<uint8_t> memory = Descent(50);
    SimulatedPort port(Recorder(memory), kLineFormat8N1);
    DeviceModelName = "БИХ";
    RegisterDepthRecorderViewer();
    DialogScript script({[](QDialog& d) {
        auto* dialog = qobject_cast<TSAVEDATSETUP*>(&d);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->StartUpDone(); }, 30000));
        PlaceAt("г1")(d);
    }});
    QTest::mouseClick(window_->READDATADEV, Qt::LeftButton);
    EXPECT_TRUE(script.messages.empty()) << script.messages.front();
    EXPECT_EQ(script.shown, std::vector<std::string>{"Сохранение записи прибора"});

    const std::vector<uint8_t> sent = port.sim().Received();
    const auto read = std::find(sent.begin(), sent.end(), uint8_t(0xAA));
    const auto startUp = std::find(sent.begin(), sent.end(), uint8_t(17));
    EXPECT_LT(read, startUp);
    EXPECT_TRUE(fs::exists(Record("г1.dev")));
    EXPECT_EQ(window_->SBMAIN->currentMessage().toStdString(), Record("г1.dev").string());
    const std::vector<TDEPTH*> shown = DepthWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->Record().RecordDump, memory);
    for (TDEPTH* v : shown) delete v;
}
