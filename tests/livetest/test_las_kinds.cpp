// Every kind of LAS file the program writes (a view's export by time and by
// depth, the survey's by time and by depth, a live test's recording, the
// counting characteristic) read by a strict LAS 2.0 check and by the
// program's own loader, which still reads the files of the older layouts:
// curve lines without a colon, without a full stop, closed by ".:", and a
// last row without a line end.

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/lasfile.h"
#include "base/surveyexport.h"
#include "common/support.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "livetest/feucharacteristic.h"
#include "livetest/liveplot.h"
#include "livetest/livetestsave.h"
#include "records/lasexport.h"
#include "records/lasload.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

// Curves of one view or plan, named "<name>&<prefix>", deleted with it.
struct Curves {
    std::string prefix;
    std::vector<std::unique_ptr<DATAFLOAT>> made;
    explicit Curves(std::string p) : prefix(std::move(p)) {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    }
    // Values at the indices: index i gets value(i).
    DATAFLOAT* Add(const std::string& name, const char* kind, const std::vector<float>& at,
                   const std::function<float(float)>& value) {
        made.push_back(std::make_unique<DATAFLOAT>(name + "&" + prefix, 1 << 12, nullptr));
        DATAFLOAT* c = made.back().get();
        c->TypeIndex(kind);
        for (float x : at) {
            const float v = value(x);
            c->SetData(&v, x);
        }
        return c;
    }
};

fs::path ViewExport(const fs::path& dir, bool depth) {
    Curves view(depth ? "LASKINDSDEPTH" : "LASKINDSTIME");
    const char* kind = depth ? "глубина" : "время";
    // Minutes 0..2, or metres 100..101.
    const std::vector<float> at =
        depth ? std::vector<float>{100, 100.5f, 101} : std::vector<float>{0, 1, 2};
    view.Add(depth ? "Глубина" : "Время", kind, at, [](float x) { return x; });
    DATAFLOAT* t = view.Add("T", kind, at, [](float x) { return 20 + x; });
    DATAFLOAT* code = view.Add("P,ед.ацп", kind, at, [](float x) { return 1000 + x; });
    const LasExportPlan plan = PlanLasExport(
        {view.prefix, {{t, true}, {code, true}}, depth ? "50" : "60", 0, 0});
    EXPECT_EQ(plan.error, "");
    const fs::path file = dir / (depth ? "view-depth.las" : "view-time.las");
    EXPECT_EQ(WriteLasExport(plan, file).error, "");
    return file;
}

// A view's export by time of curves whose names a LAS line cannot hold as
// they are: a colon (the line's delimiter) and a blank (which ends a
// mnemonic).
fs::path OddNamesExport(const fs::path& dir) {
    Curves view("LASKINDSODD");
    const std::vector<float> at{0, 1, 2};
    view.Add("Время", "время", at, [](float x) { return x; });
    DATAFLOAT* colon = view.Add(":PP1", "время", at, [](float x) { return 5 + x; });
    DATAFLOAT* blank = view.Add("P 1", "время", at, [](float x) { return 7 + x; });
    const LasExportPlan plan =
        PlanLasExport({view.prefix, {{colon, true}, {blank, true}}, "60", 0, 0});
    EXPECT_EQ(plan.error, "");
    const fs::path file = dir / "view-odd.las";
    EXPECT_EQ(WriteLasExport(plan, file).error, "");
    return file;
}

// A view's export of curves whose names begin with what opens a section
// ('~') or a comment ('#') at the start of a LAS line; "~A" is what a loader
// looks for to find the data.
fs::path SectionAndCommentNamesExport(const fs::path& dir) {
    Curves view("LASKINDSMARKS");
    const std::vector<float> at{0, 1, 2};
    view.Add("Время", "время", at, [](float x) { return x; });
    DATAFLOAT* tilde = view.Add("~A", "время", at, [](float x) { return 3 + x; });
    DATAFLOAT* hash = view.Add("#T", "время", at, [](float x) { return 9 + x; });
    const LasExportPlan plan =
        PlanLasExport({view.prefix, {{tilde, true}, {hash, true}}, "60", 0, 0});
    EXPECT_EQ(plan.error, "");
    const fs::path file = dir / "view-marks.las";
    EXPECT_EQ(WriteLasExport(plan, file).error, "");
    return file;
}

fs::path SurveyExportFile(const fs::path& dir, bool depth) {
    Curves plan(depth ? "LASKINDSSURVEYDEPTH" : "LASKINDSSURVEYTIME");
    const char* kind = depth ? "глубина" : "время";
    std::vector<DATA*> list;
    if (depth) {
        // Every half metre from 100 m to 101 m, in centimetres a step of 50.
        const std::vector<float> at{100, 100.5f, 101};
        list.push_back(plan.Add("Глубина", kind, at, [](float x) { return x; }));
        list.push_back(plan.Add("ГК", kind, at, [](float x) { return 2 * x; }));
    } else {
        // Every 10 s from 0 to 20 s.
        const std::vector<float> at{0, 1.0f / 6, 2.0f / 6};
        list.push_back(plan.Add("Время", kind, at, [](float x) { return x; }));
        list.push_back(plan.Add("P,МПа", kind, at, [](float x) { return 10 + 60 * x; }));
    }
    const SurveyExport x = BuildSurveyExport(list, {}, depth ? 50 : 10, "КЕБ6", {false, true});
    EXPECT_EQ(x.error, "");
    const fs::path file = dir / (depth ? "survey-depth.las" : "survey-time.las");
    testsupport::WriteFileBytes(file, x.las);
    return file;
}

// The gauge window's plot of КЕБ4 over three ticks: T 100 + tick, P 1000 +
// tick, TP 50.
fs::path LiveTestRecording(const fs::path& dir) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new grafon::CanvasWidget;
    box->setFixedSize(320, 200);
    layout->addWidget(box);
    window.show();
    LivePlot plot(GaugePlotSpec("КЕБ4"), box, nullptr, nullptr, nullptr, nullptr);
    for (int tick = 1; tick <= 3; ++tick) {
        const float x = float(tick) / 60.0f;
        plot.Append("T", x, float(100 + tick));
        plot.Append("P", x, float(1000 + tick));
        plot.Append("TP", x, 50);
        plot.Append("TIME", x, x);
    }
    const fs::path file = dir / "live.las";
    EXPECT_TRUE(WriteLiveTestLas(file, LiveLasLayout{}, SnapshotLivePlot(plot)));
    return file;
}

fs::path Characteristic(const fs::path& dir) {
    const fs::path file = dir / "feu.las";
    EXPECT_TRUE(WriteFeuLas(file, {{1000, 612}, {1100, 700}, {1200, 701}}));
    return file;
}

fs::path Fixture(const char* name) {
    return fs::path(testsupport::FixturesFolder()) / name;
}

std::vector<double> Numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

}  // namespace

TEST(LasKinds, EveryFileTheProgramWritesPassesTheStrictCheckAndLoadsBack) {
    testsupport::TempDir dir;
    const struct Case {
        const char* what;
        std::function<fs::path()> file;
        bool written;  // by the program now, else a file of an older layout
        std::string curves;  // as a LAS reader takes them, "MNEM.UNIT|…"
        LasIndexKind kind;   // as the program's loader takes them
        std::vector<std::string> names;
        size_t rows;
    } cases[] = {
        {"a view's export by time", [&] { return ViewExport(dir.path(), false); }, true,
         "TIME.SEC|T.|P,ед·ацп.", LasIndexKind::Time, {"Время", "T", "P,ед.ацп"}, 3},
        {"a view's export by depth", [&] { return ViewExport(dir.path(), true); }, true,
         "DEPT.M|T.|P,ед·ацп.", LasIndexKind::Depth, {"Глубина", "T", "P,ед.ацп"}, 3},
        {"the survey's by time", [&] { return SurveyExportFile(dir.path(), false); }, true,
         "TIME.S|P,МПа.", LasIndexKind::Time, {"Время", "P,МПа"}, 3},
        {"the survey's by depth", [&] { return SurveyExportFile(dir.path(), true); }, true,
         "Depth.M|Глубина.|ГК.", LasIndexKind::Depth, {"Глубина", "Глубина", "ГК"}, 3},
        {"a live test's recording", [&] { return LiveTestRecording(dir.path()); }, true,
         "TIME.SEC|T.|P.|TP.", LasIndexKind::Time, {"Время", "T", "P", "TP"}, 3},
        {"a view's export of names with a colon and a blank",
         [&] { return OddNamesExport(dir.path()); }, true, "TIME.SEC|¦PP1.|P_1.",
         LasIndexKind::Time, {"Время", ":PP1", "P 1"}, 3},
        {"a view's export of names beginning with a tilde and a hash",
         [&] { return SectionAndCommentNamesExport(dir.path()); }, true, "TIME.SEC|¬A.|№T.",
         LasIndexKind::Time, {"Время", "~A", "#T"}, 3},
        {"the counting characteristic", [&] { return Characteristic(dir.path()); }, true,
         "INDEX.V|Nfeu.CPS", LasIndexKind::None, {"INDEX", "Nfeu"}, 3},
        {"a view's export of the older layout", [] { return Fixture("las_time_export.las"); },
         false, "TIME.|T.|ГК.|P.", LasIndexKind::Time, {"Время", "T", "ГК", "P"}, 3},
        {"a live test's recording of the older layout",
         [] { return Fixture("las_live_test_older.las"); }, false, "Время.|LOC.|VUR.",
         LasIndexKind::Time, {"Время", "LOC", "VUR"}, 3},
        {"the survey's of the older layout", [] { return Fixture("las_survey_older.las"); },
         false, "TIME.S|P,МПа.|U,В.", LasIndexKind::Time, {"Время", "P,МПа", "U,В"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = c.file();
        const std::string bytes = ReadFileBytes(file);
        auto facts = testsupport::ReadLasFacts(file);
        EXPECT_EQ(facts["CURVES"], c.curves);
        EXPECT_EQ(facts["ROWS"], std::to_string(c.rows));
        EXPECT_EQ(facts["BADROWS"], "0");
        if (c.written) {
            EXPECT_EQ(facts["STRICT"], "OK");
            EXPECT_TRUE(bytes.ends_with("\r\n"));
        } else {
            EXPECT_NE(facts["STRICT"], "OK");
        }

        const LasColumns columns = ReadLasColumns(bytes);
        EXPECT_EQ(columns.kind, c.kind);
        EXPECT_EQ(columns.names, c.names);
        const LasPoints points = ReadLasRows(bytes, columns);
        // The first row as both readers take it (the index in minutes for the
        // time kind), and a point of the index for every row.
        const std::vector<double> first = Numbers(facts["FIRST"]);
        if (points.size() != c.names.size() || first.size() != points.size() ||
            points[0].size() != c.rows) {
            ADD_FAILURE() << points.size() << " columns, " << first.size() << " values first, "
                          << (points.empty() ? 0 : points[0].size()) << " rows";
            continue;
        }
        const double perMinute = c.kind == LasIndexKind::Time ? 60 : 1;
        for (size_t k = 0; k < points.size(); ++k) {
            SCOPED_TRACE(c.names[k]);
            ASSERT_FALSE(points[k].empty());
            EXPECT_FLOAT_EQ(points[k].front().first, float(first[0] / perMinute));
            EXPECT_FLOAT_EQ(points[k].front().second,
                            float(k == 0 ? first[0] / perMinute : first[k]));
        }
    }
}

// The program's LAS reader takes the names back from the curve lines and
// every row under them.
TEST(LasKinds, NamesBeginningWithATildeOrAHashReadBack) {
    testsupport::TempDir dir;
    const LasLog log = ReadLasFile(SectionAndCommentNamesExport(dir.path()));
    ASSERT_EQ(log.error, "");
    EXPECT_EQ(log.curves, (std::vector<std::string>{"TIME", "~A", "#T"}));
    ASSERT_EQ(log.rows.size(), 3u);
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ(log.rows[r],
                  (std::vector<double>{60.0 * double(r), 3.0 + double(r), 9.0 + double(r)}));
}

// The curve line the export wrote before for a name holding a colon: a LAS
// reader splits it at its last colon, so the strict check refuses it.
TEST(LasKinds, TheStrictCheckRefusesAColonInACurveName) {
    testsupport::TempDir dir;
    std::string bytes = ReadFileBytes(OddNamesExport(dir.path()));
    // Every broken bar (Windows-1251 0xA6) back to the colon it stands for.
    for (char& c : bytes)
        if (c == '\xA6') c = ':';
    ASSERT_NE(bytes.find("   :PP1.                  :   :PP1\r\n"), std::string::npos);
    const fs::path old = dir.path() / "old.las";
    testsupport::WriteFileBytes(old, bytes);
    const std::string strict = testsupport::ReadLasFacts(old)["STRICT"];
    EXPECT_NE(strict.find("~C mnemonic holds a colon: :PP1."), std::string::npos) << strict;
}
