// labels: memory
// links: orvik_viewers
// A conversion the record dialog runs: the walk goes on off the window's
// thread while the dialog's own text and bar show its progress, and both are
// cleared once the record is converted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/globals.h"
#include "base/progressform.h"
#include "common/support.h"
#include "devsim/record_images.h"
#include "grafon/obj.h"
#include "recorddialog/dialoghost.h"
#include "recorddialog/savedatsetup.h"
#include "records/convertdevicerecord.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

namespace {

class ConvertRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        RegisterDeviceDataViewer();
        KlbBaseFolder = dir.path();
        CommandLineOptions = "/all";
        RecordInHand.ModelName = "КЕБ4";
        RecordInHand.RecordSize = 8;
        RecordInHand.RecordTitle = "Прибор КЕБ4 №42";
        RecordInHand.RecordPeriodBlock = {10, 20, 1, 1, 1, 1, 1, 1};
        RecordInHand.RecordCountBlock = {3, 0, 0, 2, 0, 0};
        RecordInHand.RecordStartMinutes = 0;
    }
    void TearDown() override {
        DeleteDevReadTables();
        RecordInHand.FreeDump();
    }

    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> klbBase_{KlbBaseFolder};
    testsupport::Restore<std::string> options_{CommandLineOptions};
};

// With a record dialog current the walk's progress shows in its text and
// bar, and both are cleared once the record is converted; no progress
// window opens.
TEST_F(ConvertRecord, ProgressShowsInTheCurrentRecordDialog) {
    testsupport::Restore data(DataFolder, dir.path() / "Данные");
    devsim::GaugeImage image;
    image.number = 42;
    image.samples.assign(5000, {20000, 1500, 1500, 100});
    RecordInHand.RecordDump = devsim::GaugeDump(image);
    RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    {
        TSAVEDATSETUP dialog(kRecordModeLoadFile);
        SAVEDATSETUP = &dialog;
        std::vector<std::pair<int, std::string>> shown;
        bool progressWindow = false;
        QObject::connect(dialog.PBSAVEBASE, &QProgressBar::valueChanged, [&](int value) {
            shown.emplace_back(value, dialog.PERCENTSAVE->text().toStdString());
            for (QWidget* w : QApplication::topLevelWidgets())
                progressWindow |= qobject_cast<TProgressForm*>(w) && w->isVisible();
        });
        ConversionResult r;
        RunInDialog(dialog, [&](WindowChannel& channel) {
            r = ConvertDeviceRecord(RecordInHand, {}, channel);
        });
        QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(r.viewer);
        ASSERT_FALSE(v.isNull());
        // Progress every 4096 records: the last of them starts at byte 32768.
        const unsigned length = RecordInHand.RecordDumpLength;
        const std::string text = "Преобразовано 32768 из " + std::to_string(length);
        EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{
                             {int(32768 / (length / 100)), text}, {0, ""}}));
        EXPECT_FALSE(progressWindow);
        EXPECT_EQ(SAVEDATSETUP, &dialog);
        v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(SAVEDATSETUP, nullptr);
}

// The status a read leaves is held in the dialog for its time while the read
// goes on at once: nothing the window has waiting is handled meanwhile (so no
// second click can be taken there), what the read puts in the status line
// during the hold waits, and the last of it shows once the hold is over.
TEST(StatusHold, TheStatusStaysWhileTheReadGoesOn) {
    TSAVEDATSETUP dialog(kRecordModeLoadFile);
    DialogHost host(dialog);
    host.ShowStatus("Прочитано 512 байт");
    bool handled = false;
    QMetaObject::invokeMethod(
        &dialog, [&] { handled = true; }, Qt::QueuedConnection);
    host.Linger(300);
    EXPECT_FALSE(handled) << "events were handled while the status was held";
    host.ShowStatus("Промежуточный");
    host.ShowStatus("                               ");
    EXPECT_EQ(dialog.PERCENTSAVE->text().toStdString(), "Прочитано 512 байт");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return dialog.PERCENTSAVE->text().trimmed().isEmpty(); }, 60000));
    EXPECT_TRUE(handled);
    // Once over, the status line takes texts at once again.
    host.ShowStatus("Готово");
    EXPECT_EQ(dialog.PERCENTSAVE->text().toStdString(), "Готово");
    // No hold at all for no time.
    host.Linger(0);
    host.ShowStatus("Сразу");
    EXPECT_EQ(dialog.PERCENTSAVE->text().toStdString(), "Сразу");
}

}  // namespace
