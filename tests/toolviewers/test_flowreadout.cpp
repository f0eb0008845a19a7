// labels: memory
// A flowmeter's memory read from the simulated instrument through "Чтение
// из прибора" opens in "Данные расходомера" with its curves filled; a
// noise-meter record file loaded through "Чтение из файла" opens in
// "Шумомер".

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "../recorddialog/recorddialog_fixture.h"
#include "base/recordfile2.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "flow_support.h"
#include "link/simulated_port.h"

namespace {

// Walks the application's top-level widgets, so a window is found without any global pointer.
// Hidden ones are skipped, so a closed window is not counted. The noise-meter window passes the
// same cast, which lets one list serve both tests.
std::vector<TDATADEVVISVUR*> FlowViewers() {
    std::vector<TDATADEVVISVUR*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TDATADEVVISVUR*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

class FlowReadout : public RecordDialogTest {
  protected:
    // The base fixture is set up first; the viewer makers must be registered before a test reads
    // or loads a record, since that is what opens the window.
    void SetUp() override {
        RecordDialogTest::SetUp();
        RegisterFlowmeterViewers();
    }
    // FlowViewers returns its own vector, so closing windows does not disturb the loop. Deferred
    // deletions are then delivered by hand, as no event loop runs here to do it, and only after
    // that are both makers replaced by empty ones.
    void CloseWindows() override {
        for (TDATADEVVISVUR* v : FlowViewers()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterViewerMaker(ViewerFamily::Flowmeter, {});
        RegisterViewerMaker(ViewerFamily::NoiseMeter, {});
    }
    // Nothing to do here: the tests call Read or Load themselves.
    void Drive() override {}

    // "Чтение из файла" of the record file; whether the dialog closed.
    bool Load(const std::filesystem::path& file) {
        return LoadFile(file);
    }
};

}  // namespace

TEST_F(FlowReadout, MemoryOpensInTheFlowmeterViewer) {
    auto sim = devsim::MakeByteMemoryModel("flowmeter-memory");
    // Copied before the model is moved into the port, to compare with the record's dump
    // afterwards.
    const std::vector<uint8_t> memory = sim->memory;
    SimulatedPort port(std::move(sim), kLineFormat8N1);
    // Taken before the read, because the caption carries the counter's value from before the
    // window opened.
    const uint16_t number = ViewerCaptionCounter;
    Read("РАСХОДОМЕР");
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::vector<TDATADEVVISVUR*> shown = FlowViewers();
    ASSERT_EQ(shown.size(), 1u);
    TDATADEVVISVUR* v = shown[0];
    EXPECT_FALSE(v->IsNoiseViewer());
    EXPECT_EQ(DATADEVVISVUR, v);
    EXPECT_EQ(v->Caption(), RecordInHand.RecordTitle + " (" + std::to_string(number) + ")");
    EXPECT_EQ(v->ViewPrefix(), "DATADEVVISVUR" + v->Caption());
    EXPECT_EQ(v->Record().RecordDump, memory);
    EXPECT_EQ(v->Record().ModelName, "РАСХОДОМЕР");
    // Every curve holds the records of the memory, one a period.
    const unsigned long n = v->Curve("Время")->NumbElements();
    // Without this floor, the equal counts below could also be met by curves left almost empty.
    EXPECT_GT(n, 10u);
    for (const char* name : {"Вертушка", "Локатор", "U"})
        EXPECT_EQ(v->Curve(name)->NumbElements(), n) << name;
    EXPECT_GT(*v->Curve("Время")->MaxIndex(), *v->Curve("Время")->MinIndex());
}

TEST_F(FlowReadout, NoiseRecordFileOpensInTheNoiseViewer) {
    devsim::NoiseImage image;
    image.number = 7;
    image.samples = {{100, 42, {16, 32, 48, 64}}, {25, 1, {1, 2, 3, 4}}, {50, 2, {5, 6, 7, 8}}};
    image.starts = {1};
    Version2Head head;
    head.model = "ШУМОМЕР";
    head.periods = {10, 10, 10, 10, 10, 10, 10, 10};
    const std::filesystem::path file = dir_ / "noise.dev";
    const std::vector<uint8_t> bytes = *BuildVersion2Record(head, devsim::NoiseDump(image));
    // Built from the iterator range, so zero bytes in the record do not cut the file short.
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(Load(file));
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::vector<TDATADEVVISVUR*> shown = FlowViewers();
    ASSERT_EQ(shown.size(), 1u);
    TDATADEVVISVUR* v = shown[0];
    EXPECT_TRUE(v->IsNoiseViewer());
    EXPECT_TRUE(v->ViewPrefix().starts_with("DATADEVVISNOISE"));
    EXPECT_EQ(v->Record().ModelName, "ШУМОМЕР");
    const unsigned long n = v->Curve("Время")->NumbElements();
    EXPECT_GT(n, 1u);
    for (const char* name : {"F2000", "F1000", "F600", "F200", "Локатор", "U"})
        EXPECT_EQ(v->Curve(name)->NumbElements(), n) << name;
}
