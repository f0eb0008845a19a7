// labels: memory
// links: orvik_viewers
// LAS and ".bih" files loaded by the record dialog: the columns and points
// the reader takes, the viewers they open in, and random or cut files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/canvaswidget.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "recorddialog/savedatsetup.h"
#include "records/lasload.h"
#include "records/recordglobals.h"
#include "viewers/depthvis.h"
#include "viewers/visform.h"

namespace fs = std::filesystem;

namespace {

using Points = std::vector<std::pair<float, float>>;

Points PointsOf(DATAFLOAT* c) {
    Points out;
    if (!c) return out;
    for (unsigned long k = 1; k < c->NumbElements(); ++k)
        out.emplace_back(c->GetIndex(k, 1), DATAFLOAT::ReadValue(c->GetData(k, 1)));
    return out;
}

std::vector<TVISFORM*> CurveWindows() {
    std::vector<TVISFORM*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TVISFORM*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

// A header as the LAS export writes it, with the curve lines given.
std::string Las(const std::string& curveLines, const std::string& rows,
                const std::string& eol = "\r\n") {
    std::string s =
        "~VERSION INFORMATION" + eol + "  VERS.   2.0  :   CWLS" + eol + "~WELL INFORMATION" + eol +
        "  NULL.                    -9999.99        :   NULL VALUE" + eol + "~CURVE INFORMATION" +
        eol + "#MNEM.UNIT" + eol + curveLines + "~A" + eol + rows;
    return grafon::ToCp1251(s);
}

class LasLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        RegisterConvertedCurvesViewer();
        RegisterDepthRecorderViewer();
        DataFolder = dir_ / "Данные";
        fs::create_directories(DataFolder / "База");
        RecordDialogStartDelayMs = 0;
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
        };
    }
    void TearDown() override {
        for (TVISFORM* v : CurveWindows()) v->close();
        if (DEPTH) delete DEPTH;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterViewerMaker(ViewerFamily::ConvertedCurves, {});
        RegisterViewerMaker(ViewerFamily::DepthRecorder, {});
        ResetIo();
    }

    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        testsupport::WriteFileBytes(p, bytes);
        return p;
    }

    void Load(const fs::path& file) {
        RecordSource = kRecordFromFile;
        TSAVEDATSETUP d(kRecordModeLoadFile);
        testsupport::Restore dialog(SAVEDATSETUP, &d);
        d.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.StartUpDone(); }, 30000));
        d.RadioButtonFile->click();
        d.PATHOFFILE->setText(QString::fromStdString(file.string()));
        d.OKBtnClick();
        EXPECT_FALSE(d.isVisible());
    }

    testsupport::TempDir dir_;
    std::vector<std::string> messages;

  private:
    testsupport::Restore<fs::path> data_{DataFolder};
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
};

// The export's own files: the time fixture (seconds to minutes, gaps where
// the null value stands, names without the unit's full stop) and a depth
// file.
TEST_F(LasLoad, ExportedFilesLoadBackIntoTheirViewer) {
    Load(fs::path(testsupport::FixturesFolder()) / "las_time_export.las");
    std::vector<TVISFORM*> windows = CurveWindows();
    ASSERT_EQ(windows.size(), 1u);
    TVISFORM* v = windows[0];
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(PointsOf(v->Curve("Время")), (Points{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(PointsOf(v->Curve("T")), (Points{{0, 20.5f}, {1, 20.75f}, {2, 21.0f}}));
    EXPECT_EQ(PointsOf(v->Curve("ГК")), (Points{{0, 7.125f}, {1, 8.125f}}));
    EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{0, 1.5f}, {1, 2.25f}}));
    EXPECT_STREQ(v->Curve("T")->TypeIndex(), "время");
    v->close();

    const fs::path depth =
        Write("d.las", Las("  DEPT.M\r\n   P.\r\n   ПУСТАЯ.\r\n",
                           "100.00     1.500   -9999.99\r\n100.50     -2.000   -9999.99\r\n"));
    Load(depth);
    windows = CurveWindows();
    ASSERT_EQ(windows.size(), 1u);
    v = windows[0];
    EXPECT_EQ(PointsOf(v->Curve("Глубина")), (Points{{100, 100}, {100.5f, 100.5f}}));
    EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{100, 1.5f}, {100.5f, -2.0f}}));
    EXPECT_STREQ(v->Curve("P")->TypeIndex(), "глубина");
    // An all-null curve stays empty and leaves the common scale alone.
    EXPECT_TRUE(PointsOf(v->Curve("ПУСТАЯ")).empty());
    const float withEmpty = v->AbscissaScale();
    v->close();
    // The same depths with the third curve holding values (and so the same
    // legends taking the same room).
    Load(Write("d2.las", Las("  DEPT.M\r\n   P.\r\n   Q.\r\n",
                             "100.00     1.500   3\r\n100.50     -2.000   4\r\n")));
    windows = CurveWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->AbscissaScale(), withEmpty);
    windows[0]->close();

    // A name's own full stops, which the export writes as middle dots, come
    // back as full stops. Nulls between values leave the no-value mark at
    // the gap's first row, so the line breaks there; nulls before the first
    // value or after the last add nothing.
    Load(Write("dots.las", Las("  DEPT.M\r\n   P,ед·ацп.\r\n",
                               "99.50     -9999.99\r\n100.00     7\r\n100.50     -9999.99\r\n"
                               "101.00     -9999.99\r\n101.50     8\r\n102.00     -9999.99\r\n")));
    windows = CurveWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(PointsOf(windows[0]->Curve("P,ед.ацп")),
              (Points{{100, 7}, {100.5f, DATA::NoValue()}, {101.5f, 8}}));
}

// What the reader takes of a header and its rows.
TEST_F(LasLoad, ReaderCases) {
    std::string many;
    for (int i = 0; i < 25; ++i) many += "  C" + std::to_string(i) + ".\r\n";
    std::string manyRow;
    for (int i = 0; i < 25; ++i) manyRow += " " + std::to_string(i);
    const struct {
        const char* what;
        std::string file;
        LasIndexKind kind;
        std::vector<std::string> names;
        std::vector<Points> points;
    } cases[] = {
        {"a parameter section's lines become curves",
         Las("  TIME.SEC\r\n~Parameter\r\n  BHT.DEGC\r\n# note\r\n  P.:ед\r\n", "60 1 2\r\n"),
         LasIndexKind::Time,
         {"Время", "BHT", "P"},
         {{{1, 1}}, {{1, 1}}, {{1, 2}}}},
        {"LF line ends keep the next row's minus sign",
         Las("  Time\n  X.\n", "-60 -1.5\n-120 -2.5\n", "\n"),
         LasIndexKind::Time,
         {"Время", "X"},
         {{{-1, -1}, {-2, -2}}, {{-1, -1.5f}, {-2, -2.5f}}}},
        {"the time column is compared with the null value after the division",
         Las("  TIME.SEC\r\n  X.\r\n", "-9999.99 -9999.99\r\n"),
         LasIndexKind::Time,
         {"Время", "X"},
         {{{-9999.99f / 60, -9999.99f / 60}}, {}}},
        {"a row the file does not hold whole adds nothing",
         Las("  Глубина\r\n  X.\r\n", "1 2\r\n3"),
         LasIndexKind::Depth,
         {"Глубина", "X"},
         {{{1, 1}}, {{1, 2}}}},
        {"the description names a curve whose mnemonic stands for its name, the mnemonic "
         "the others",
         Las("  TIME.SEC                :   Время\r\n   P_1.                   :   P 1\r\n"
             "   GR.API                 :   Gamma Ray\r\n",
             "60 1 2\r\n"),
         LasIndexKind::Time,
         {"Время", "P 1", "GR"},
         {{{1, 1}}, {{1, 1}}, {{1, 2}}}},
        {"no index kind",
         Las("  X.\r\n  Y.\r\n", "+1 2e1\r\n"),
         LasIndexKind::None,
         {"X", "Y"},
         {{{1, 1}}, {{1, 20}}}},
        {"no curve section",
         grafon::ToCp1251("~W\r\n NULL. -1\r\n~A\r\n1 2\r\n"),
         LasIndexKind::None,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LasColumns columns = ReadLasColumns(c.file);
        EXPECT_EQ(columns.kind, c.kind);
        EXPECT_EQ(columns.names, c.names);
        EXPECT_EQ(ReadLasRows(c.file, columns), c.points);
    }
    const std::string wide = Las(many, manyRow + "\r\n");
    const LasColumns columns = ReadLasColumns(wide);
    ASSERT_EQ(columns.names.size(), 25u);
    EXPECT_EQ(columns.nullValue, -9999.99f);
    const LasPoints points = ReadLasRows(wide, columns);
    EXPECT_EQ(points[24], (Points{{0, 24}}));
}

// Six curves, each rising from 0 to 100 over 100 minutes: once the window
// is shown (maximised, its legends laid out), every curve's last point lies
// inside the plot, near its right and top edges, not beyond them.
TEST_F(LasLoad, EveryCurveFitsThePlotItIsShownIn) {
    std::string curves, rows;
    for (int c = 0; c < 6; ++c) curves += "  C" + std::to_string(c) + ".\r\n";
    for (int m = 0; m <= 100; ++m) {
        rows += std::to_string(m * 60);
        for (int c = 0; c < 6; ++c) rows += " " + std::to_string(m);
        rows += "\r\n";
    }
    Load(Write("six.las", Las("  TIME.SEC\r\n" + curves, rows)));
    const std::vector<TVISFORM*> windows = CurveWindows();
    ASSERT_EQ(windows.size(), 1u);
    TVISFORM* v = windows[0];
    QApplication::processEvents();
    PLANSHETWINDOWS98HND* s = v->ViewPlanshet();
    ASSERT_NE(s, nullptr);
    const QImage& shown = v->VISBOX->Canvas()->Image();
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        DATAFLOAT* curve = v->Curve("C" + std::to_string(c));
        ASSERT_NE(curve, nullptr);
        const POSITIONPOINT last =
            s->ConvertAO2Abs(curve->Phys2PointA(100, s, 0), curve->Phys2PointO(100, s, 0));
        EXPECT_LT(last.x, shown.width());
        EXPECT_GT(last.x, shown.width() * 8 / 10);
        EXPECT_GE(last.y, 0);
        EXPECT_LT(last.y, shown.height() / 10);
    }
}

// ".bih": seconds, depth and speed; other lines are passed over.
TEST_F(LasLoad, DepthTextGivesDepthAndSpeedOverMinutes) {
    const std::string text = "30 125.5 0.7\r\nзаголовок\r\n90 126 1\n";
    const std::vector<DepthTextPoint> points = ReadDepthText(text);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].minutes, 0.5f);
    EXPECT_EQ(points[0].depth, 125.5f);
    EXPECT_EQ(points[0].speed, 0.7f);
    Load(Write("rec.bih", text));
    ASSERT_NE(DEPTH, nullptr);
    EXPECT_EQ(PointsOf(DEPTH->Curve("Глубина")), (Points{{0.5f, 125.5f}, {1.5f, 126}}));
    EXPECT_EQ(PointsOf(DEPTH->Curve("Скорость")), (Points{{0.5f, 0.7f}, {1.5f, 1}}));
    EXPECT_EQ(PointsOf(DEPTH->Curve("TIME")), (Points{{0.5f, 0.5f}, {1.5f, 1.5f}}));
}

// Random and cut LAS and ".bih" texts: read without a crash, a hang or a
// read past the end (ASan watches).
TEST_F(LasLoad, RandomAndCutTextsAreReadSafely) {
    std::mt19937 random(2511);
    const std::string good =
        testsupport::ReadFileBytes(fs::path(testsupport::FixturesFolder()) / "las_time_export.las");
    const std::string alphabet = "~ACWPNUL.:#-+e0123456789 \r\n\tTIMEDEPT";
    for (int k = 0; k < 300; ++k) {
        std::string s;
        if (k % 3 == 0) {
            s = good.substr(0, std::uniform_int_distribution<size_t>(0, good.size())(random));
        } else {
            s.resize(std::uniform_int_distribution<size_t>(0, 600)(random));
            for (char& ch : s)
                ch =
                    alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
        }
        const std::vector<char> exact(s.begin(), s.end());
        const std::string_view view(exact.data(), exact.size());
        const LasColumns columns = ReadLasColumns(view);
        const LasPoints points = ReadLasRows(view, columns);
        EXPECT_EQ(points.size(), columns.names.size());
        ReadDepthText(view);
    }
}

}  // namespace
