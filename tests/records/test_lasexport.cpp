// labels: memory
// The LAS 2.0 export of a view's curves: the bytes of a time export against
// a golden file, the rows of marked time and depth stretches, the null
// value, the index a view with an unlinked depth table exports by, the file
// name, refusals that leave an older file intact, and every file read back
// by the program's LAS reader and by an independent one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/lasfile.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "records/lasexport.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// A view's curves under a prefix of their own, deleted with the object.
struct View {
    std::string prefix;
    std::vector<DATAFLOAT*> curves;
    explicit View(const std::string& p) : prefix(p) { Root(); }
    ~View() {
        for (DATAFLOAT* c : curves) delete c;
    }
    DATAFLOAT* Curve(const std::string& name, const char* kind) {
        auto* c = new DATAFLOAT(name + "&" + prefix, 1 << 16, nullptr);
        c->TypeIndex(kind);
        curves.push_back(c);
        return c;
    }
};

void Put(DATA* s, float x, float v) {
    s->SetData(&v, x);
}

void Mark(DATA* s, float x) {
    Make_LabX("интервал" + std::to_string(s->LinkCurrent()->NumbElements()), s, 0xFF, 1, 1, x, 3,
              "", nullptr, 0, 0.0f);
}

std::vector<LasListedCurve> Ticked(std::initializer_list<DATA*> curves) {
    std::vector<LasListedCurve> out;
    for (DATA* c : curves) out.push_back({c, true});
    return out;
}

std::vector<std::string> Rows(const std::string& las) {
    std::vector<std::string> rows;
    size_t at = las.find("~A\r\n");
    if (at == std::string::npos) return rows;
    for (at += 4; at < las.size();) {
        const size_t end = las.find("\r\n", at);
        rows.push_back(las.substr(at, end - at));
        at = end + 2;
    }
    return rows;
}

LasExportPlan Plan(const View& v, std::vector<LasListedCurve> curves, const char* step,
                   double begin = 0, double end = 0) {
    return PlanLasExport({v.prefix, std::move(curves), step, begin, end});
}

}  // namespace

// A time view marked at 0 and 2 minutes: the file is the golden one byte for
// byte, and both readers see three rows, SEC, the null values and the curves,
// the strict one finding nothing to refuse.
TEST(LasExport, MarkedTimeExportIsTheGoldenFileAndReadsBack) {
    View v("LASGOLDEN");
    DATAFLOAT* time = v.Curve("Время", "время");
    DATAFLOAT* t = v.Curve("T", "время");
    DATAFLOAT* gk = v.Curve("ГК", "время");
    DATAFLOAT* p = v.Curve("P", "время");
    for (int m = 0; m <= 3; ++m) {
        Put(time, float(m), float(m));
        Put(t, float(m), 20.5f + float(m) * 0.25f);
    }
    // ГК holds the null value itself at minute 2; P ends at minute 1.
    for (float m : {0.0f, 0.5f, 1.0f, 1.5f}) Put(gk, m, 7.125f + m);
    Put(gk, 2, gk->NullFloat());
    Put(p, 0, 1.5f);
    Put(p, 1, 2.25f);
    Mark(time, 0);
    Mark(time, 2);

    const LasExportPlan plan = Plan(v, Ticked({t, gk, p}), "60", 0, 120);
    ASSERT_EQ(plan.error, "");
    EXPECT_EQ(plan.rows, 3u);
    TempDir dir;
    const fs::path file = dir / "golden.las";
    ASSERT_EQ(WriteLasExport(plan, file).error, "");
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes, ReadFileBytes(fs::path(testsupport::FixturesFolder()) /
                                   "las_time_export_strict.las"));

    const LasLog log = ReadLasFile(file);
    ASSERT_EQ(log.error, "");
    EXPECT_EQ(log.indexUnit, "SEC");
    EXPECT_EQ(log.curves, (std::vector<std::string>{"TIME", "T", "ГК", "P"}));
    ASSERT_EQ(log.rows.size(), 3u);
    EXPECT_EQ(log.rows[0], (std::vector<double>{0, 20.5, 7.125, 1.5}));
    EXPECT_EQ(log.rows[2], (std::vector<double>{120, 21.0, -9999.99, -9999.99}));

    const auto py = testsupport::ReadLasFacts(file);
    EXPECT_EQ(py.at("STRT"), "SEC 0.0");
    EXPECT_EQ(py.at("STOP"), "SEC 120.0");
    EXPECT_EQ(py.at("STEP"), "SEC 60.0");
    EXPECT_EQ(py.at("NULL"), " -9999.99");
    EXPECT_EQ(py.at("ROWS"), "3");
    EXPECT_EQ(py.at("BADROWS"), "0");
    EXPECT_EQ(py.at("NULLS"), "2");
    EXPECT_EQ(py.at("STRICT"), "OK");
}

// Rows of marked and unmarked stretches: the end is included when reached in
// single precision, the index column is whole seconds or centimetres.
TEST(LasExport, RowsOfTimeAndDepthStretches) {
    struct Case {
        const char* name;
        bool depth;
        bool marked;
        const char* step;
        double begin, end;  // handed over: seconds or centimetres
        size_t rows;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"marks 0..120 s at 60", false, true, "60", 0, 120, 3, "0  ", "120  "},
        {"no marks: the curves' extent", false, false, "30", 0, 0, 7, "0  ", "180  "},
        {"1000.00..1000.10 m at 1 cm", true, true, "1", 100000, 100010, 11, "1000.00  ",
         "1000.10  "},
        {"no number in STEP: 1", true, true, "шаг", 100000, 100003, 4, "1000.00  ", "1000.03  "},
        // A step finer than the index's whole unit prints the decimals it
        // needs, so no two rows name one index.
        {"half seconds", false, true, "0.5", 0, 2, 5, "0.0  ", "2.0  "},
        {"half centimetres", true, true, "0.5", 100000, 100001, 3, "1000.000  ", "1000.010  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v(std::string("LASROWS") + (c.depth ? "D" : "T") + (c.marked ? "M" : ""));
        DATAFLOAT* index = c.depth ? v.Curve("Глубина", "глубина") : v.Curve("Время", "время");
        DATAFLOAT* p = v.Curve("P", c.depth ? "глубина" : "время");
        const float from = c.depth ? 999.0f : 0.0f, to = c.depth ? 1001.0f : 3.0f;
        for (float x : {from, (from + to) / 2, to}) {
            Put(index, x, x);
            Put(p, x, x * 2);
        }
        if (c.marked) {
            Mark(index, from);
            Mark(index, to);
        }
        const LasExportPlan plan = Plan(v, Ticked({p}), c.step, c.begin, c.end);
        ASSERT_EQ(plan.error, "");
        TempDir dir;
        ASSERT_EQ(WriteLasExport(plan, dir / "a.las").error, "");
        const std::string las = ReadFileBytes(dir / "a.las");
        const std::vector<std::string> rows = Rows(las);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front().substr(0, rows.front().find("  ") + 2), c.first);
        EXPECT_EQ(rows.back().substr(0, rows.back().find("  ") + 2), c.last);
        EXPECT_NE(las.find(grafon::ToCp1251(
                      c.depth ? "  DEPT.M                  :   Глубина\r\n"
                                "   P.                     :   P\r\n~A\r\n"
                              : "  TIME.SEC                :   Время\r\n"
                                "   P.                     :   P\r\n~A\r\n")),
                  std::string::npos);
        const LasLog log = ReadLasFile(dir / "a.las");
        EXPECT_EQ(log.error, "");
        EXPECT_EQ(log.rows.size(), c.rows);
        EXPECT_EQ(testsupport::ReadLasFacts(dir / "a.las").at("ROWS"), std::to_string(c.rows));
    }
}

// A stretch marked between whole seconds or centimetres: the index column
// gives whole ones, so the rows lie on them and each value is the curve's at
// the index its row names (read back, the curve does not move by the
// fraction).
TEST(LasExport, RowsLieOnTheIndexTheyName) {
    struct Case {
        bool depth;
        float from, to;     // the marks, in the curves' index
        double begin, end;  // handed over: seconds or centimetres
        std::vector<std::string> rows;
        const char* start;
        const char* stop;  // the last row's index, not the marked end
    };
    const Case cases[] = {
        {false,
         77.28f / 60,
         80.28f / 60,
         77.28,
         80.28,
         // The time curve's records stand at 0 and 180 s: no row of the
         // stretch is at a record, so each holds the null value rather than
         // one made up between the two.
         {"77     -9999.99", "78     -9999.99", "79     -9999.99", "80     -9999.99"},
         "STRT.SEC                  77.00 ",
         "STOP.SEC                  80.00 "},
        {true,
         1000.0028f,
         1000.0228f,
         100000.28,
         100002.28,
         {"1000.00     1000.000", "1000.01     1000.010", "1000.02     1000.020"},
         "STRT.M                  1000.00 ",
         "STOP.M                  1000.02 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        View v(c.depth ? "LASWHOLED" : "LASWHOLET");
        DATAFLOAT* index = c.depth ? v.Curve("Глубина", "глубина") : v.Curve("Время", "время");
        DATAFLOAT* p = v.Curve("P", c.depth ? "глубина" : "время");
        const float lo = c.depth ? 999.0f : 0.0f, hi = c.depth ? 1001.0f : 3.0f;
        for (float x : {lo, hi}) {
            Put(index, x, x);
            Put(p, x, c.depth ? x : x * 60);  // metres, or the time in seconds
        }
        Mark(index, c.from);
        Mark(index, c.to);
        const LasExportPlan plan = Plan(v, Ticked({p}), "1", c.begin, c.end);
        ASSERT_EQ(plan.error, "");
        TempDir dir;
        ASSERT_EQ(WriteLasExport(plan, dir / "a.las").error, "");
        const std::string las = ReadFileBytes(dir / "a.las");
        EXPECT_EQ(Rows(las), c.rows);
        EXPECT_NE(las.find(c.start), std::string::npos);
        EXPECT_NE(las.find(c.stop), std::string::npos);
    }
}

// A time view whose records stand between whole seconds: the rows start at
// the first record's own instant, and the index column prints the digits
// that instant and the step need, so each row's index read back by the
// independent reader is the instant of the record it holds (a live survey
// started half a second into a second, records a quarter second in at half
// seconds, a survey a day long), and the header's start is the first row's.
TEST(LasExport, EachRowsIndexIsItsRecordsInstant) {
    struct Case {
        const char* name;
        double first, apart;  // seconds
        int records;
        const char* step;
        const char* firstIndex;
    };
    const Case cases[] = {
        {"half a second in", 12.5, 1, 30, "1", "12.5"},
        {"a quarter in, at half seconds", 0.25, 0.5, 40, "0.5", "0.25"},
        {"hundredths in, at 10 s", 7.03, 10, 20, "10", "7.03"},
        {"a day in", 86400.5, 1, 20, "1", "86400.5"},
        {"whole seconds", 3, 2, 10, "2", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v("LASINSTANT");
        DATAFLOAT* time = v.Curve("Время", "время");
        DATAFLOAT* p = v.Curve("P", "время");
        std::vector<double> instants;
        for (int k = 0; k < c.records; ++k) {
            const double s = c.first + c.apart * double(k);
            const float at = float(static_cast<long double>(s) / 60.0L);
            instants.push_back(s);
            Put(time, at, at);
            Put(p, at, float(100 + k));
        }
        const LasExportPlan plan = Plan(v, Ticked({p}), c.step);
        ASSERT_EQ(plan.error, "");
        TempDir dir;
        const LasExportResult r = WriteLasExport(plan, dir / "a.las");
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.notice, "");
        const auto py = testsupport::ReadLasFacts(dir / "a.las");
        EXPECT_EQ(py.at("STRICT"), "OK");
        EXPECT_EQ(py.at("ROWS"), std::to_string(c.records));
        ASSERT_EQ(py.at("STRT").substr(0, 4), "SEC ");
        EXPECT_NEAR(std::stod(py.at("STRT").substr(4)), instants[0], 0.005);
        std::vector<std::string> rows;
        const std::string table = py.at("TABLE");
        for (size_t at = 0; at <= table.size();) {
            const size_t end = std::min(table.find(';', at), table.size());
            rows.push_back(table.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(rows.size(), size_t(c.records));
        EXPECT_EQ(rows[0].substr(0, rows[0].find(',')), c.firstIndex);
        for (size_t k = 0; k < rows.size(); ++k) {
            const size_t comma = rows[k].find(',');
            EXPECT_NEAR(std::stod(rows[k].substr(0, comma)), instants[k], 0.005) << "row " << k;
            EXPECT_EQ(std::stod(rows[k].substr(comma + 1)), 100 + double(k)) << "row " << k;
        }
    }
}

// A depth table loaded into a time view and not linked is indexed by time:
// the view exports by its time curve, in seconds, never minutes under
// "DEPT.M"; once the table is a depth index, the view exports by depth.
TEST(LasExport, UnlinkedDepthTableIsNotTheIndex) {
    View v("LASDEPTHTABLE");
    DATAFLOAT* time = v.Curve("Время", "время");
    DATAFLOAT* depth = v.Curve("Глубина", "время");
    DATAFLOAT* t = v.Curve("T", "время");
    for (int m = 0; m <= 2; ++m) {
        Put(time, float(m), float(m));
        Put(depth, float(m), 1500.0f + float(m));
        Put(t, float(m), 30.0f);
    }
    LasExportPlan plan = Plan(v, Ticked({t}), "60");
    ASSERT_EQ(plan.error, "");
    EXPECT_EQ(plan.index.curve, time);
    TempDir dir;
    ASSERT_EQ(WriteLasExport(plan, dir / "a.las").error, "");
    const LasLog log = ReadLasFile(dir / "a.las");
    EXPECT_EQ(log.indexUnit, "SEC");
    EXPECT_EQ(log.stop, 120);

    depth->TypeIndex("глубина");
    plan = Plan(v, Ticked({t}), "1");
    EXPECT_EQ(plan.index.curve, depth);
    EXPECT_TRUE(plan.index.depth);
}

TEST(LasExport, ExtensionIsAddedOnce) {
    EXPECT_EQ(LasExportFileName("/d/запись"), "/d/запись.las");
    EXPECT_EQ(LasExportFileName("/d/a.las"), "/d/a.las");
    EXPECT_EQ(LasExportFileName("/d/a.las.old"), "/d/a.las.old");
}

// What cannot be exported is refused with a reason before a file is made,
// and an older file of the name stays as it was; so does a stopped export.
TEST(LasExport, RefusalsAndStopsLeaveTheOldFile) {
    View v("LASREFUSE");
    DATAFLOAT* time = v.Curve("Время", "время");
    DATAFLOAT* p = v.Curve("P", "время");
    for (int m = 0; m <= 10; ++m) {
        Put(time, float(m), float(m));
        Put(p, float(m), 1);
    }
    Mark(time, 1);
    Mark(time, 2);
    struct Case {
        const char* name;
        std::vector<LasListedCurve> curves;
        const char* step;
        double begin, end;
        const char* error;
    };
    const Case cases[] = {
        {"nothing ticked", {{p, false}}, "1", 60, 120, "Не выбрано ни одной кривой для экспорта"},
        {"step 0", Ticked({p}), "0", 60, 120, "Шаг экспорта должен быть больше нуля"},
        {"range past the data", Ticked({p}), "1", 6000, 6060,
         "Интервал экспорта лежит вне данных кривых"},
        {"reversed range", Ticked({p}), "1", 120, 60, "Пустой интервал экспорта"},
    };
    TempDir dir;
    const fs::path file = dir / "old.las";
    WriteFileBytes(file, "older");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LasExportPlan plan = Plan(v, c.curves, c.step, c.begin, c.end);
        EXPECT_EQ(plan.error, c.error);
        EXPECT_EQ(WriteLasExport(plan, file).error, c.error);
        EXPECT_EQ(ReadFileBytes(file), "older");
    }
    const LasExportPlan plan = Plan(v, Ticked({p}), "1", 60, 120);
    const LasExportResult stopped = WriteLasExport(plan, file, [](int pct) { return pct < 50; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(ReadFileBytes(file), "older");
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), std::vector<std::string>{"old.las"});

    const LasExportResult unwritable = WriteLasExport(plan, dir / "missing" / "a.las");
    EXPECT_NE(unwritable.error, "");
}
