// The gauge window's LAS recording against the simulated gauge: a channel
// that stops answering is written as the null value from then on, never as
// its last reading, and the status bar names the file written.

#include "base/lasfile.h"
#include "common/dialog_script.h"
#include "common/work_folders.h"
#include "testdev_support.h"

namespace {

namespace fs = std::filesystem;
using namespace testdev;

class GaugeWindowLas : public GaugeWindowTest {
  protected:
    void SetUp() override {
        GaugeWindowTest::SetUp();
        DataFolder = dir / "Данные";
    }
    testsupport::TempDir dir;
    testsupport::RestoreWorkFolders folders_;
};

TEST_F(GaugeWindowLas, AChannelThatStoppedIsNullAfterwardsAndTheFileIsNamed) {
    Open("keb4-memory", "КЕБ4");
    for (int k = 0; k < 3; ++k) Tick();
    // The pressure answers no more from the fourth tick on.
    port->sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 5, .times = -1});
    for (int k = 0; k < 2; ++k) Tick();
    Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
        return dir / "live";
    };
    {
        DialogScript user({Press("Button3")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::RecordedLas);
    }
    ResetIo();
    const fs::path file = dir / "live.las";
    EXPECT_EQ(window->SBTESTDEV->currentMessage().toStdString(),
              "Данные записаны в файл " + file.string());
    const LasLog las = ReadLasFile(file);
    ASSERT_EQ(las.error, "");
    ASSERT_EQ(las.curves, (std::vector<std::string>{"TIME", "T", "P", "TP"}));
    ASSERT_EQ(las.rows.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(las.rows[k][1], 1500);
        EXPECT_EQ(las.rows[k][2], k < 3 ? 20000 : -9999.99);
    }
    EXPECT_EQ(testsupport::ReadLasFacts(file).at("STRICT"), "OK");
}

}  // namespace
