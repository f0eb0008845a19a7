// The scenario editor keeps the size its pages need when it is told to
// grow, with each field of a coil beside its caption.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "base/globals.h"
#include "common/support.h"
#include "common/window_layout.h"
#include "programming/scenarioeditor.h"

namespace {

TEST(ScenarioEditorSize, ItKeepsItsSizeWithEachFieldBesideItsCaption) {
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> setupIni(SetupIniFolder, dir.path());
    TdlgwndScenar d;
    layout::ExpectKeepsItsSize(d);
    testsupport::PictureOnFailure shot(d.grab(), "scenario_editor_grown.png");
    // The first scenario of the first task, the page in sight.
    QWidget* page = d.findChild<QWidget*>("Scenario1_1");
    ASSERT_TRUE(page && page->isVisible());
    for (const char* coil : {"Big", "Small"}) {
        SCOPED_TRACE(coil);
        for (const char* row : {"Pump", "Meas"}) {
            const QString field = QString(row) + coil + "1_1";
            auto* label = page->findChild<QLabel*>("Label" + field);
            auto* edit = page->findChild<QLineEdit*>(field);
            ASSERT_TRUE(label && edit) << field.toStdString();
            layout::ExpectBeside(label, edit, 24);
        }
    }
}

}  // namespace
