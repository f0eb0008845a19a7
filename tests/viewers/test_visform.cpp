// The converted-curves viewer of loaded LAS files under the offscreen
// platform: its caption and prefix, what closing one window leaves of
// another, the interval-means file, the read-out over depth, C, the print's
// document and "Сохранить" over the whole index range; the Alt text round
// trip element by element, and S inside the marks made with the mouse.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "base/lasfile.h"
#include "base/printjob.h"
#include "common/dialog_script.h"
#include "base/savagldlg.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/cp1251.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/planshet.h"
#include "recorddialog/savedatsetup.h"
#include "records/lasload.h"
#include "records/recordglobals.h"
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
    RecordInHand.RecordTitle = title;
    RecordInHand.RecordDump.assign(las.begin(), las.end());
    RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    {
        WindowChannel progress;
        EXPECT_TRUE(LoadLasFile(RecordInHand, progress));
    }
    RecordInHand.RecordDump.clear();
    RecordInHand.RecordDumpLength = 0;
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

// The step dialog answered with the range and step typed, the index
// column on.
DialogScript::Step StepTable(const QString& begin, const QString& end, const QString& step) {
    return [=](QDialog& d) {
        Edit(d, "BEGINVISUALFIELD")->setText(begin);
        Edit(d, "ENDVISUALFIELD")->setText(end);
        Edit(d, "STEPVISUALFIELD")->setText(step);
        d.findChild<QCheckBox*>("INDEXFLAG")->setChecked(true);
        Click(d, "OKBtn");
    };
}

// text and blanks up to width characters.
std::string Pad(std::string text, size_t width) {
    const size_t n = grafon::Utf8Length(text);
    if (n < width) text.append(width - n, ' ');
    return text;
}

// A point of the paint box at the axis curve's x, high above every curve.
QPoint EmptyOver(CurveViewer* v, DATAFLOAT* axis, float x) {
    return Empty(v, axis->Phys2PointA(x, axis->PlanshetCurrent(), 0));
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
    EXPECT_EQ(a->ViewPrefix(), a->windowTitle().toStdString());
    CloseViewer(a);
    CloseViewer(b);

    // The counter comes round to the same number for both.
    ViewerCaptionCounter = 7;
    QPointer<TVISFORM> shortPath = Loaded("/a.las", las);
    ViewerCaptionCounter = 7;
    QPointer<TVISFORM> longPath = Loaded("/b/a.las", las);
    ASSERT_EQ(shortPath->ViewPrefix(), "/a.las (7)");
    CloseViewer(shortPath);
    ASSERT_NE(longPath->Curve("P"), nullptr);
    EXPECT_EQ(PointsOf(longPath->Curve("P")).value.size(), 4u);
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
    testsupport::Restore data(DataFolder, dir.path());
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
    EXPECT_NE(text.find(" P=5.000 гл=109."), std::string::npos) << text;
    CloseViewer(v);
}

// C cuts the marked pair (elements 2 to 8) out of every curve; the print is "KOPVRT";
// "Сохранить" exports LAS once over the whole time range, marks or not, with
// the curves' names as they were loaded.
TEST(ConvertedViewer, CutPrintAndSaveOverTheWholeRange) {
    TempDir dir;
    testsupport::Restore data(DataFolder, dir.path());
    testsupport::Restore delay(RecordDialogStartDelayMs, 0);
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
                                 ranges.push_back({s->Options().rangeBegin, s->Options().rangeEnd});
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
    // The loaded curve "P" is written as "P." (its mnemonic and the unit's
    // full stop) described "P", so the file loads back to the same name.
    EXPECT_NE(testsupport::ReadFileBytes(dir / "out.las")
                  .find("\r\n   P.                     :   P\r\n~A"),
              std::string::npos);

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

    v->Edit().HighlightedCurve = nullptr;
    Key(v, Qt::Key_C, "c");
    const std::vector<float> left = PointsOf(v->Curve("P")).index;
    EXPECT_EQ(left.size(), 4u);
    CloseViewer(v);
}

// Alt and a left click write the curves as text element by element from the
// first element to the last, whatever range the dialog was given (even one
// that is not a number, since none is used): the curve
// under the pointer alone, or every curve side by side, a curve past its
// last element writing "н". "Да" reads the edited text back, its points in
// index order, and every curve is refitted from the window's smallest index
// over its own values.
TEST(ConvertedViewer, AltTextRoundTripByElements) {
    TempDir dir;
    testsupport::Restore data(DataFolder, dir.path());
    const std::string las =
        Las("  TIME.SEC\r\n  P.\r\n  Q.\r\n",
            "0 10 100\r\n60 11 97\r\n120 12 94\r\n180 13 -9999.99\r\n240 14 -9999.99\r\n");
    auto row = [](const char* x, const char* y) { return Pad(x, 20) + Pad(y, 20); };
    auto cell = [](const char* x, const char* y) { return Pad(x, 15) + Pad(y, 15); };
    auto lines = [](std::initializer_list<std::string> lines) {
        std::string out;
        for (const std::string& l : lines) out += l + "\r\n";
        return out;
    };
    const std::string none = Pad("н", 30);
    struct Case {
        bool onCurve;
        QString begin, end;  // typed into the step dialog
        std::string file, text;
        std::vector<std::pair<std::string, std::string>> edits;
        Points p, q;
        float lo;
    };
    const Case cases[] = {
        {true,
         "1",
         "2",
         "P.txt",
         lines({"P", Pad("ИНДЕКС", 20) + Pad("ЗНАЧЕНИЕ", 20), row("0.00000", "10.00000"),
                row("1.00000", "11.00000"), row("2.00000", "12.00000"), row("3.00000", "13.00000"),
                row("4.00000", "14.00000")}),
         {{"\r\n1.00000 ", "\r\n-1.5 "}},
         {{-1.5f, 0, 2, 3, 4}, {11, 10, 12, 13, 14}},
         {{0, 1, 2}, {100, 97, 94}},
         -1.5f},
        {false,
         "начало",
         "",
         "AllCurves.txt",
         lines({Pad("Время", 30) + Pad("P", 30) + Pad("Q", 30),
                cell("0.000", "0.00000") + cell("0.000", "10.00000") + cell("0.000", "100.00000"),
                cell("1.000", "1.00000") + cell("1.000", "11.00000") + cell("1.000", "97.00000"),
                cell("2.000", "2.00000") + cell("2.000", "12.00000") + cell("2.000", "94.00000"),
                cell("3.000", "3.00000") + cell("3.000", "13.00000") + none,
                cell("4.000", "4.00000") + cell("4.000", "14.00000") + none, none + none + none}),
         {{"97.00000", "-5"}, {"1.000          11.00000", "4.500          11.00000"}},
         {{0, 2, 3, 4, 4.5f}, {10, 12, 13, 14, 11}},
         {{0, 1, 2}, {100, -5, 94}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QPointer<TVISFORM> v = Loaded("/data/trip.las", las);
        DATAFLOAT* p = v->Curve("P");
        DATAFLOAT* q = v->Curve("Q");
        ASSERT_TRUE(p && q);
        const Points time = PointsOf(v->Curve("Время"));
        ASSERT_EQ(PointsOf(q).index.size(), 3u);
        DialogScript script({StepTable(c.begin, c.end, "0")}, {true});
        fs::path edited;
        std::string text;
        Io().editText = [&](QWidget*, const fs::path& file, bool wait) {
            EXPECT_TRUE(wait);
            edited = file;
            text = grafon::FromCp1251(testsupport::ReadFileBytes(file));
            std::string changed = text;
            for (const auto& [from, to] : c.edits) {
                const size_t at = changed.find(from);
                EXPECT_NE(at, std::string::npos) << from;
                if (at != std::string::npos) changed.replace(at, from.size(), to);
            }
            testsupport::WriteFileBytes(file, grafon::ToCp1251(changed));
            return true;
        };
        Click(v, c.onCurve ? At(p, 2, 12) : EmptyAt(v, 0.5f), Qt::LeftButton, Qt::AltModifier);
        EXPECT_EQ(script.shown, std::vector<std::string>{"Шаг отбражения"});
        EXPECT_EQ(script.messages, std::vector<std::string>{});
        EXPECT_EQ(script.questions,
                  std::vector<std::string>{"Предупреждение: Применить исправления ?"});
        EXPECT_EQ(edited, dir.path() / c.file);
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(fs::exists(edited));
        EXPECT_EQ(PointsOf(p), c.p);
        EXPECT_EQ(PointsOf(q), c.q);
        EXPECT_EQ(PointsOf(v->Curve("Время")), time);
        for (const char* name : {"Время", "P", "Q"}) {
            SCOPED_TRACE(name);
            DATAFLOAT* curve = v->Curve(name);
            EXPECT_EQ(curve->Block()->BEGGRENA, c.lo);
            EXPECT_EQ(curve->Block()->BEGGRENO, DATAFLOAT::ReadValue(curve->MinValue()));
        }
        EXPECT_EQ(v->IndexMin(), c.lo);
        CloseViewer(v);
    }
}

// S smooths the curve under the pointer inside the pair of marks that right
// clicks on an empty place put on the axis curve (the time curve, or the
// depth curve of a depth file), N points forward over the unsmoothed values,
// and keeps the marks; with no curve under the pointer it asks nothing, and
// a cancelled count changes nothing. The key reaches the window through a
// control that takes the focus (the scroll bar), under either layout.
TEST(ConvertedViewer, SmoothingInsideTheMarks) {
    constexpr int kYeru = 0x042B;  // the S key under the Russian layout
    const struct {
        const char* head;
        const char* axis;
        float x0, scale;  // row m's index column holds (x0 + m) * scale, the axis x0 + m
        int key;
        const char* text;
    } files[] = {
        {"  TIME.SEC\r\n", "Время", 0, 60, Qt::Key_S, "s"},
        {"  DEPT.M\r\n", "Глубина", 100, 1, kYeru, "ы"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.axis);
        std::string rows;
        for (int m = 0; m <= 20; ++m)
            rows += std::to_string(int((f.x0 + m) * f.scale)) + " " + std::to_string(m * m) + " " +
                    std::to_string(50 - m) + "\r\n";
        QPointer<TVISFORM> v =
            Loaded("/data/smooth.las", Las(std::string(f.head) + "  P.\r\n  Q.\r\n", rows));
        DATAFLOAT* axis = v->Curve(f.axis);
        DATAFLOAT* p = v->Curve("P");
        DATAFLOAT* q = v->Curve("Q");
        ASSERT_TRUE(axis && p && q);
        const Points pBefore = PointsOf(p), qBefore = PointsOf(q);

        Click(v, EmptyOver(v, axis, f.x0 + 5.5f), Qt::RightButton);
        Click(v, EmptyOver(v, axis, f.x0 + 10.5f), Qt::RightButton, Qt::ShiftModifier);
        const std::vector<float> marks = Marks(axis);
        ASSERT_EQ(marks.size(), 2u);
        ASSERT_TRUE(marks[0] > f.x0 + 5 && marks[0] < f.x0 + 6) << marks[0];
        ASSERT_TRUE(marks[1] > f.x0 + 10 && marks[1] < f.x0 + 11) << marks[1];

        Mouse(v, QEvent::MouseMove, EmptyOver(v, axis, f.x0 + 15), Qt::NoButton);
        ASSERT_EQ(v->Edit().HighlightedCurve, nullptr);
        {
            DialogScript nothing;
            Key(v->ScrollVis, f.key, f.text);
        }
        Mouse(v, QEvent::MouseMove, At(p, f.x0 + 15, 225), Qt::NoButton);
        ASSERT_EQ(v->Edit().HighlightedCurve, p);
        {
            DialogScript cancel({Press("CancelBtn")});
            Key(v->ScrollVis, f.key, f.text);
            EXPECT_EQ(cancel.shown, std::vector<std::string>{"Количество точек сглаживания"});
        }
        EXPECT_EQ(PointsOf(p), pBefore);
        {
            DialogScript three({Fill({{"NUMBER", "3"}}, "OKBtn")});
            Key(v->ScrollVis, f.key, f.text);
            EXPECT_EQ(three.shown, std::vector<std::string>{"Количество точек сглаживания"});
        }
        const Points after = PointsOf(p);
        EXPECT_EQ(after.index, pBefore.index);
        ASSERT_EQ(after.value.size(), 21u);
        for (size_t m = 0; m < after.value.size(); ++m) {
            const std::vector<float>& b = pBefore.value;
            const float expected = m >= 5 && m < 10 ? (b[m] + b[m + 1] + b[m + 2]) / 3 : b[m];
            EXPECT_FLOAT_EQ(after.value[m], expected) << m;
        }
        EXPECT_EQ(PointsOf(q), qBefore);
        EXPECT_EQ(Marks(axis), marks);
        EXPECT_EQ(v->Edit().LastKey, 0);
        CloseViewer(v);
    }
}
