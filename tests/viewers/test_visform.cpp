// The converted-curves viewer of loaded LAS files under the offscreen
// platform: its caption and prefix, what closing one window leaves of
// another, the interval-means file, the read-out over depth, C, the print's
// document and "Сохранить" over the whole index range.

#include <gtest/gtest.h>

#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "base/dialog_script.h"
#include "base/lasfile.h"
#include "base/printjob.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/cp1251.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/planshet.h"
#include "records/lasload.h"
#include "records/savedatsetup.h"
#include "viewers/savagldlg.h"
#include "viewers/viewerkeys.h"
#include "viewers/visform.h"

namespace fs = std::filesystem;
using namespace editingtest;
using testsupport::TempDir;

namespace {

// A LAS file (CR LF, Windows-1251) of the curve lines and rows given.
std::string Las(const std::string& curves, const std::string& rows) {
    return grafon::ToCp1251(
        "~VERSION INFORMATION\r\n~WELL INFORMATION\r\n"
        "  NULL.                    -9999.99        :   NULL VALUE\r\n"
        "~CURVE INFORMATION\r\n" +
        curves + "~A\r\n" + rows);
}

// The LAS loader's window for a file titled title, at 900 x 600.
QPointer<TVISFORM> Loaded(const std::string& title, const std::string& las) {
    viewertest::Root();
    RegisterConvertedCurvesViewer();
    RecordTitle = title;
    RecordDump.assign(las.begin(), las.end());
    RecordDumpLength = uint32_t(RecordDump.size());
    {
        TSAVEDATSETUP d(kRecordModeLoadFile);
        EXPECT_TRUE(LoadLasFile(d));
    }
    RecordDump.clear();
    RecordDumpLength = 0;
    RegisterViewerMaker(ViewerFamily::ConvertedCurves, {});
    QPointer<TVISFORM> v = VISFORM;
    v->setWindowState(Qt::WindowNoState);
    v->resize(900, 600);
    QApplication::processEvents();
    v->FullRedraw();
    return v;
}

// Rows of minutes 0..n: the index in seconds, then one value per function.
std::string Rows(int n, std::vector<std::function<float(int)>> columns) {
    std::string s;
    for (int m = 0; m <= n; ++m) {
        s += std::to_string(m * 60);
        for (auto& f : columns) s += "   " + std::to_string(f(m));
        s += "\r\n";
    }
    return s;
}

class TestJob : public PageImagesJob {
  public:
    explicit TestJob(std::string& document) : PageImagesJob(QSize(500, 700), 60), doc_(document) {}
    void End() override {
        PageImagesJob::End();
        doc_ = DocumentName();
    }

  private:
    std::string& doc_;
};

}  // namespace

// Two loads of one file: "<path> (n)" and "<path> (n + 1)", each its own
// prefix. Windows whose captions end alike own only their own curves; a long
// path is cut from its left, keeping the file name and the number.
TEST(ConvertedViewer, CaptionsPrefixesAndOwnership) {
    const std::string las = Las("  TIME.SEC\r\n  P.\r\n", Rows(3, {[](int m) { return m; }}));
    const uint16_t n = ViewerCaptionCounter;
    QPointer<TVISFORM> a = Loaded("/data/a.las", las);
    QPointer<TVISFORM> b = Loaded("/data/a.las", las);
    EXPECT_EQ(a->windowTitle().toStdString(), "/data/a.las (" + std::to_string(n) + ")");
    EXPECT_EQ(b->windowTitle().toStdString(), "/data/a.las (" + std::to_string(n + 1) + ")");
    EXPECT_EQ(a->ViewPrefix, a->windowTitle().toStdString());
    CloseViewer(a);
    CloseViewer(b);

    // The counter comes round to the same number for both.
    ViewerCaptionCounter = 7;
    QPointer<TVISFORM> shortPath = Loaded("/a.las", las);
    ViewerCaptionCounter = 7;
    QPointer<TVISFORM> longPath = Loaded("/b/a.las", las);
    ASSERT_EQ(shortPath->ViewPrefix, "/a.las (7)");
    CloseViewer(shortPath);
    ASSERT_NE(longPath->Curve("P."), nullptr);
    EXPECT_EQ(PointsOf(longPath->Curve("P.")).value.size(), 4u);
    CloseViewer(longPath);

    const std::string deep = "/" + std::string(300, 'x') + "/файл.las";
    QPointer<TVISFORM> cut = Loaded(deep, las);
    const QString caption = cut->windowTitle();
    EXPECT_LE(caption.size(), 127);
    EXPECT_TRUE(caption.endsWith("/файл.las (" + QString::number(ViewerCaptionCounter - 1) + ")"))
        << caption.toStdString();
    CloseViewer(cut);
}

// Shift and a left press on an empty place: the means of "TАЦП" between its
// marks at 10, 12 and 20, 22 minutes, the smaller after a blank line; a pair
// on one element gives no line; three decimals with Ctrl.
TEST(ConvertedViewer, IntervalMeansFile) {
    TempDir dir;
    const fs::path oldData = DataFolder;
    DataFolder = dir.path();
    const std::string las = Las("  TIME.SEC\r\n  TАЦП\r\n  PАЦП\r\n",
                                Rows(40, {[](int m) { return m < 15 ? 100 + 2 * m : 50 + 2 * m; },
                                          [](int m) { return 7 + m; }}));
    QPointer<TVISFORM> v = Loaded("/data/means.las", las);
    DateStamp = "14 12 2026 10_00_00";
    // Every curve low in the plot, so the top is an empty place.
    for (const char* name : {"Время", "TАЦП", "PАЦП"}) {
        v->Curve(name)->Block()->BEGGRENO = -1000;
        v->Curve(name)->Block()->SCALEO = 100;
    }
    v->FullRedraw();
    for (float m : {10.f, 12.f, 20.f, 22.f}) MarkAt(v->Curve("TАЦП"), m);
    for (float m : {30.f, 30.f}) MarkAt(v->Curve("PАЦП"), m);
    std::vector<std::string> opened;
    Io().editText = [&](QWidget*, const fs::path& file, bool) {
        opened.push_back(testsupport::ReadFileBytes(file));
        return true;
    };
    const fs::path file = MarkAveragesFile(*v, DateStamp);
    EXPECT_EQ(file, dir.path() / "(0)(14 12 2026 10_00_00).klb");
    const struct {
        Qt::KeyboardModifiers mods;
        std::string text;
    } cases[] = {
        {Qt::ShiftModifier,
         "################(0)################\r\n[Температура]\r\n123\r\n\r\n93\r\n[Давление]\r\n"},
        {Qt::ShiftModifier | Qt::ControlModifier,
         "################(0)################\r\n[Температура]\r\n123.000\r\n\r\n93.000\r\n"
         "[Давление]\r\n"},
    };
    for (const auto& c : cases) {
        opened.clear();
        Click(v, EmptyAt(v, 5), Qt::LeftButton, c.mods);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], grafon::ToCp1251(c.text));
        EXPECT_EQ(testsupport::ReadFileBytes(file), grafon::ToCp1251(c.text));
    }
    ResetIo();
    CloseViewer(v);
    DataFolder = oldData;
}

// A depth file with a time column: the read-out lists the time column's
// value and the depth position.
TEST(ConvertedViewer, ReadOutOverDepthShowsTheTimeColumn) {
    std::string rows;
    for (int i = 0; i <= 20; ++i)
        rows += std::to_string(100 + i) + ".00   " + std::to_string(i * 2) + "   5\r\n";
    QPointer<TVISFORM> v = Loaded("/data/depth.las", Las("  DEPT.M\r\n  Время\r\n  P.\r\n", rows));
    DATAFLOAT* depth = v->Curve("Глубина");
    ASSERT_NE(depth, nullptr);
    PLANSHET* s = depth->PlanshetCurrent();
    const POSITIONPOINT p = s->ConvertAO2Rel(depth->Phys2PointA(110.0f, s, 0), 10);
    Mouse(v, QEvent::MouseMove, QPoint(p.x, p.y), Qt::NoButton);
    const std::string text = v->SBVIS->currentMessage().toStdString();
    EXPECT_EQ(text.rfind("Время=19.", 0), 0u) << text;
    EXPECT_NE(text.find(" P.=5.000 гл=109."), std::string::npos) << text;
    CloseViewer(v);
}

// C cuts the marked pair (elements 2 to 8) out of every curve; the print is "KOPVRT";
// "Сохранить" exports LAS once over the whole time range, marks or not.
TEST(ConvertedViewer, CutPrintAndSaveOverTheWholeRange) {
    TempDir dir;
    const fs::path oldData = DataFolder;
    DataFolder = dir.path();
    RecordDialogStartDelayMs = 0;
    QPointer<TVISFORM> v = Loaded(
        "/data/all.las", Las("  TIME.SEC\r\n  P.\r\n", Rows(10, {[](int m) { return 10 + m; }})));
    DATAFLOAT* time = v->Curve("Время");
    MarkAt(time, 2);
    MarkAt(time, 8);
    std::vector<std::pair<float, float>> ranges;
    {
        DialogScript script({Press("LASEX"),
                             [](QDialog& d) {
                                 auto* list = dynamic_cast<TSAVAGLDLG*>(&d);
                                 ASSERT_NE(list, nullptr);
                                 for (int i = 0; i < list->LISTSAVAGL->count(); ++i)
                                     list->LISTSAVAGL->item(i)->setCheckState(Qt::Checked);
                                 Click(d, "OKBtn");
                             },
                             [&](QDialog& d) {
                                 auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
                                 ASSERT_NE(s, nullptr);
                                 ranges.push_back({s->RangeBegin, s->RangeEnd});
                                 s->RadioButtonFileClick();
                                 s->PATHOFFILE->setText(
                                     QString::fromStdString((dir / "out").string()));
                                 s->OKBtnClick();
                             }});
        EXPECT_EQ(v->EXPORTDAT->text(), "Сохранить");
        v->EXPORTDAT->click();
    }
    EXPECT_EQ(ranges, (std::vector<std::pair<float, float>>{{0, 600}}));
    const LasLog log = ReadLasFile(dir / "out.las");
    EXPECT_EQ(log.error, "");
    EXPECT_EQ(log.start, 0);
    EXPECT_EQ(log.stop, 600);

    std::string document;
    Io().choosePrinter = [&](QWidget*) -> std::unique_ptr<PrintJob> {
        return std::make_unique<TestJob>(document);
    };
    {
        DialogScript script({Press("CancelBtn")});
        v->PRINT->click();
    }
    EXPECT_EQ(document, "KOPVRT");
    ResetIo();

    v->HighlightedCurve = nullptr;
    Key(v, Qt::Key_C, "c");
    const std::vector<float> left = PointsOf(v->Curve("P.")).index;
    EXPECT_EQ(left.size(), 4u);
    CloseViewer(v);
    DataFolder = oldData;
}
