// "Калибровки прибора" at its least size and grown: the calibration base's
// names read whole in the tree and the path field holds a path, and growing
// widens it without opening an empty band between the choices and the
// buttons.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <string>

#include "base/globals.h"
#include "base/setupkolibr.h"
#include "common/support.h"
#include "common/window_layout.h"
#include "common/work_folders.h"

namespace {

class CalibrationChooserSize : public ::testing::Test {
  protected:
    void SetUp() override {
        KlbBaseFolder = dir.path();
        for (const char* file :
             {"Колибровки/ЛОФ3-Т/ЛОФ3-Т(1234).klb", "Колибровки/ФЕЛ-НМ-АС/ФЕЛ-НМ-АС(17).klb",
              "Колибровки/ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ/old3(16.12.2026).klb"}) {
            std::filesystem::create_directories((dir.path() / file).parent_path());
            testsupport::WriteFileBytes(dir.path() / file, "x");
        }
    }
    QRect InWindow(const QWidget* w) const {
        return QRect(w->mapTo(w->window(), QPoint()), w->size());
    }
    testsupport::TempDir dir;
    testsupport::RestoreWorkFolders folders_;
};

// Every name of the tree, opened whole, shows whole, and the path field
// holds forty characters.
TEST_F(CalibrationChooserSize, AtItsLeastSizeTheTreeAndThePathReadWhole) {
    TSETUPKOLIBR d(KlbFileUse::Open, "ЛОФ3-Т", 1234);
    d.TREEBASE->expandAll();
    layout::ShowAtLeastSize(d);
    testsupport::PictureOnFailure shot(d.grab(), "calibration_chooser_least.png");
    const QFontMetrics metrics(d.TREEBASE->font());
    int names = 0;
    for (QTreeWidgetItemIterator it(d.TREEBASE); *it; ++it, ++names) {
        const QRect shown = d.TREEBASE->visualItemRect(*it);
        SCOPED_TRACE((*it)->text(0).toStdString());
        EXPECT_GE(shown.width(), metrics.horizontalAdvance((*it)->text(0)));
        EXPECT_LE(shown.left() + metrics.horizontalAdvance((*it)->text(0)),
                  d.TREEBASE->viewport()->width());
    }
    EXPECT_EQ(names, 7);
    EXPECT_GE(d.PATHOFFILEKLB->width(),
              QFontMetrics(d.PATHOFFILEKLB->font()).horizontalAdvance(QString(40, '0')));
}

// Grown, the tree and the fields take the width, the height stays the
// controls' own, and the buttons stand right under the choices.
TEST_F(CalibrationChooserSize, GrownNoBandOpensBetweenTheChoicesAndTheButtons) {
    TSETUPKOLIBR d(KlbFileUse::Open, "ЛОФ3-Т", 1234);
    layout::ShowAtLeastSize(d);
    const QSize least = d.size();
    const int leastPath = d.PATHOFFILEKLB->width();
    layout::Grow(d);
    testsupport::PictureOnFailure shot(d.grab(), "calibration_chooser_grown.png");
    EXPECT_GT(d.width(), least.width());
    EXPECT_EQ(d.height(), least.height());
    EXPECT_GT(d.PATHOFFILEKLB->width(), leastPath);
    const int gap = InWindow(d.OKBtn).top() - InWindow(d.PERCENTSAVE).bottom();
    EXPECT_LE(gap, 3 * QFontMetrics(d.font()).height());
}

}  // namespace
