// links: orvik_viewers
// The record dialog's tree driven by keys alone, as an engineer without a
// mouse drives it: Tab into the tree, the arrow keys, Home, End and a typed
// letter make a line current, and that line fills "Площадь", "Скважина" and
// "Запись" as a click on it does; Enter then goes on with the record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "devsim/sample_records_file.h"
#include "recordload_support.h"

namespace {

using namespace recordloadtest;

constexpr const char* kRecord = "ФЕЛ-ОРП№7.dev";

class RecordTreeKeys : public RecordLoad {
  protected:
    void SetUp() override {
        RecordLoad::SetUp();
        for (const RecordWriteResult& r : devsim::WriteSampleRecords(DataFolder))
            ASSERT_TRUE(r.ok) << r.error;
    }

    // Shows the dialog active, as the user meets it.
    static void Show(TSAVEDATSETUP& d) {
        SAVEDATSETUP = &d;
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.StartUpDone(); }, 30000));
    }

    // Tab from wherever the focus stands until the tree has it.
    static void TabToTree(TSAVEDATSETUP& d) {
        for (int i = 0; i < 30 && !d.TREEBASE->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(d.TREEBASE->hasFocus());
    }

    // What the three fields show.
    static std::vector<std::string> Place(const TSAVEDATSETUP& d) {
        return {d.AREA->text().toStdString(), d.BOREHOLE->text().toStdString(),
                d.RECORD->text().toStdString()};
    }

    // Down and Right (on a closed line above the record) until the record
    // is current; at each line passed, the fields show what a click on it
    // would have filled in.
    static void WalkTo(TSAVEDATSETUP& d, const QString& record) {
        const QList<QTreeWidgetItem*> found =
            d.TREEBASE->findItems(record, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        auto above = [&](const QTreeWidgetItem* item) {
            for (const QTreeWidgetItem* p = found[0]->parent(); p; p = p->parent())
                if (p == item) return true;
            return false;
        };
        for (int step = 0; step < 200; ++step) {
            QTreeWidgetItem* at = d.TREEBASE->currentItem();
            ASSERT_NE(at, nullptr);
            const std::string text = at->text(0).toStdString();
            SCOPED_TRACE(text);
            if (text == "devsim") {
                EXPECT_EQ(Place(d)[0], "devsim");
            }
            if (text == "Образцы") {
                EXPECT_EQ(Place(d)[0], "devsim");
                EXPECT_EQ(Place(d)[1], "Образцы");
            }
            if (at->parent() && at->parent()->text(0) == "Образцы") {
                EXPECT_EQ(Place(d), (std::vector<std::string>{"devsim", "Образцы", text}));
            }
            if (at == found[0]) return;
            const bool open = above(at) && !at->isExpanded();
            QTest::keyClick(d.TREEBASE, open ? Qt::Key_Right : Qt::Key_Down);
        }
        FAIL() << "the record was not reached";
    }
};

// "Чтение данных из файла": the sample record reached by keys is the one
// Enter loads.
TEST_F(RecordTreeKeys, ARecordReachedByKeysIsTheOneEnterLoads) {
    TSAVEDATSETUP d(kRecordModeLoadFile);
    testsupport::Restore<TSAVEDATSETUP*> dialog(SAVEDATSETUP);
    d.setWindowTitle("Чтение данных из файла");
    Show(d);
    TabToTree(d);
    WalkTo(d, kRecord);
    EXPECT_EQ(Place(d), (std::vector<std::string>{"devsim", "Образцы", kRecord}));
    QTest::keyClick(d.TREEBASE, Qt::Key_Return);

    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(d.ResultPath(),
              "filestat&" + (DataFolder / "База" / "devsim" / "Образцы" / kRecord).string());
    EXPECT_EQ(DeviceModelName, "ФЕЛ-ОРП");
    EXPECT_NE(OnlyViewer(), nullptr);
}

// In each mode the tree serves (placing, loading, a depth load), every key
// that moves the current line fills the place as a click would; a line that
// is no area, borehole or record (the top folder) leaves the fields as they
// were.
TEST_F(RecordTreeKeys, EveryKeyThatMovesTheLineFillsThePlace) {
    for (uint8_t mode : {kRecordModePlace, kRecordModeLoadFile, kRecordModeDepthLoad}) {
        SCOPED_TRACE(int(mode));
        TSAVEDATSETUP d(mode);
        testsupport::Restore<TSAVEDATSETUP*> dialog(SAVEDATSETUP);
        Show(d);
        TabToTree(d);
        WalkTo(d, kRecord);
        EXPECT_EQ(Place(d), (std::vector<std::string>{"devsim", "Образцы", kRecord}));

        // End: the last line shown, a record under the same borehole.
        QTest::keyClick(d.TREEBASE, Qt::Key_End);
        const QTreeWidgetItem* last = d.TREEBASE->currentItem();
        ASSERT_NE(last, nullptr);
        ASSERT_NE(last->text(0), QString(kRecord));
        const std::string lastName = last->text(0).toStdString();
        EXPECT_EQ(Place(d), (std::vector<std::string>{"devsim", "Образцы", lastName}));
        // Home: the top folder names no place.
        QTest::keyClick(d.TREEBASE, Qt::Key_Home);
        EXPECT_EQ(d.TREEBASE->currentItem()->text(0), QString("База"));
        EXPECT_EQ(Place(d), (std::vector<std::string>{"devsim", "Образцы", lastName}));
        // A typed letter: the area "devsim", which clears the borehole.
        QTest::keyClick(d.TREEBASE, Qt::Key_D, Qt::NoModifier);
        EXPECT_EQ(d.TREEBASE->currentItem()->text(0), QString("devsim"));
        EXPECT_EQ(Place(d), (std::vector<std::string>{"devsim", "", lastName}));
        d.reject();
    }
}

}  // namespace
