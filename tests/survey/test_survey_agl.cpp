// The AGL export of one curve: its step, its file name, and the choice list.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/aglfile.h"
#include "base/savagldlg.h"
#include "common/aglrecords.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "save_support.h"

using namespace savetest;

TEST(SurveyAgl, StepOfTimeAndDepthCurves) {
    struct Case {
        const char* kind;
        int points;
        float span;  // minutes or metres
        int recordKind;
        double step, end;
        long long count;
    };
    const std::vector<Case> cases = {
        // 600 s over 601 points: 0.998 s is rounded to 1.0 by the 0.1 s rule.
        {"время", 601, 10.0f, 44, 1.0, 600.0, 600},
        // 600 s over 29 points: the points' own 21.43 s, which the index
        // line cannot give, is cut to 21.42 s, so that no two points share
        // a step; the end is the last of the 28 steps.
        {"дата", 29, 10.0f, 44, 21.42, 599.76, 28},
        // 60 s over 200 points: 0.3 s; the tenths are not exact in binary,
        // yet the 200 whole steps reach the last point at 60 s.
        {"время", 200, 1.0f, 44, 0.3, 60.0, 200},
        {"глубина", 11, 2.0f, 11, 0.1, 2.0, 20},
    };
    for (const Case& c : cases) {
        const std::string plan = NewPlan("agl-step");
        DATAFLOAT* s = NewCurve(plan, "T", c.kind);
        for (int i = 0; i < c.points; ++i) Put(s, c.span * float(i) / float(c.points - 1), 1.0f);
        const AglPlan p = PlanAglCurve(*s);
        ASSERT_EQ(p.error, "") << c.kind << " " << c.points;
        EXPECT_EQ(p.kind, c.recordKind);
        EXPECT_NEAR(p.step, c.step, 1e-9) << c.points;
        EXPECT_GE(p.count, c.count) << c.points;
        EXPECT_LE(p.count, c.count + (c.step < 1 && c.recordKind == 44 ? 1 : 0)) << c.points;
        EXPECT_NEAR(p.end, p.begin + double(p.count) * p.step, 1e-6) << c.points;
        EXPECT_LE(p.end, c.end + c.step / 2) << c.points;
    }
    // No step can be found for a single point or a curve standing still.
    const std::string plan = NewPlan("agl-flat");
    DATAFLOAT* one = NewCurve(plan, "T", "время");
    Put(one, 1.0f, 1.0f);
    EXPECT_NE(PlanAglCurve(*one).error, "");
    DATAFLOAT* still = NewCurve(plan, "P", "время");
    for (int i = 0; i < 5; ++i) Put(still, 1.0f, 1.0f);
    EXPECT_NE(PlanAglCurve(*still).error, "");
}

TEST(SurveyAgl, NamesTypesAndListLines) {
    std::tm tm{};
    tm.tm_year = 126, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 7, tm.tm_min = 5;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    // Five characters, never a broken one, and nothing that leaves the folder.
    EXPECT_EQ(AglDataFileName("ГК,мкР/ч", when), "ГК,мк0330705");
    EXPECT_EQ(AglDataFileName("a/b\\c", when), "a_b_c0330705");
    EXPECT_EQ(AglDataFileName("T", when), "T0330705");
    // The index gives the name in Windows-1251 and the set is read on Windows:
    // what that code page lacks, or a Windows name cannot hold, is '_'.
    EXPECT_EQ(AglDataFileName("Q,м³/ч", when), "Q,м__0330705");
    EXPECT_EQ(AglDataFileName(":PP1", when), "_PP10330705");
    EXPECT_EQ(AglDataFileName("a*b?\"", when), "a_b__0330705");
    EXPECT_EQ(AglDataFileName("Т,°С", when), "Т,°С0330705");

    // A curve is typed by its mnemonic with or without its unit: the
    // survey's "P,МПа" is a pressure as "P" is.
    const std::vector<std::pair<std::string, int>> types = {
        {"TPАЦП&p", 2},    {"Температура&p", 2}, {"T&p", 2},          {"TP&p", 2},
        {"Давление&p", 3}, {"P&p", 3},           {"Локатор&p", 5},    {"ГК&p", 6},
        {"P,МПа&p", 3},    {"U,В&p", 0},         {"T,C&p", 2},        {"Tp,C&p", 2},
        {"Т,С&p", 2},      {"Тp,С&p", 2},        {"P,ед.ацп&p", 3},   {"ГК,мкР/ч&p", 6},
        {"Диэлькометр&p", 0}, {"ЛМ&p", 0},       {"Nизм&p", 0},       {"I,A&p", 0}};
    for (const auto& [name, type] : types) EXPECT_EQ(AglCurveType(name), type) << name;

    // Widths count characters: three fields of 20 and two blanks.
    const std::string line = AglListLine("Температура", "температура", "время");
    EXPECT_EQ(grafon::Utf8Length(line), 62u);
    EXPECT_EQ(SplitAglLine(line),
              (std::vector<std::string>{"Температура", "температура", "время"}));
    EXPECT_EQ(grafon::Utf8Length(AglListLine(std::string(30, 'x'), "", "")), 62u);
}

TEST(SurveyAgl, DoubleClickOnACheckedLineRenamesIt) {
    TSAVAGLDLG dialog(true);
    dialog.AddLine(AglListLine("P,МПа", "другое", "время"));
    dialog.AddLine(AglListLine("U,В", "другое", "время"));
    QListWidgetItem* item = dialog.LISTSAVAGL->item(0);
    dialog.LISTSAVAGL->setCurrentItem(item);
    {
        DialogScript script;  // an unchecked line opens nothing
        dialog.LISTSAVAGLDblClick();
    }
    item->setCheckState(Qt::Checked);
    {
        DialogScript script({[](QDialog& d) {
            EXPECT_EQ(Edit(d, "NameCurve")->text().toStdString(), "P,МПа");
            Edit(d, "NameCurve")->setText(QString::fromUtf8("Давление 2"));
            Click(d, "OKBtn");
        }});
        dialog.LISTSAVAGLDblClick();
    }
    EXPECT_EQ(SplitAglLine(dialog.LineText(0)),
              (std::vector<std::string>{"Давление_2", "другое", "время"}));
    EXPECT_TRUE(dialog.Checked(0));
    EXPECT_FALSE(dialog.Checked(1));
}

// Rows at 0, 1 and 35,791,396 m (t = 0, 60 and 2^31 - 1 seconds taken for
// metres per minute) would plan 357,913,961 samples at 0.1 m: refused before
// a file is made.
TEST(SurveyAgl, ExportPastTheSampleLimitIsRefusedBeforeAnythingIsWritten) {
    const std::string plan = NewPlan("agl-huge");
    DATAFLOAT* d = NewCurve(plan, "ГК", "глубина");
    for (float at : {0.0f, 1.0f, float(2147483647.0 / 60.0)}) Put(d, at, 1.0f);
    const AglPlan p = PlanAglCurve(*d);
    ASSERT_NE(p.error, "");
    EXPECT_NE(p.error.find("10000000"), std::string::npos) << p.error;
    testsupport::TempDir dir;
    const AglWrite w = WriteAglCurve(*d, "ГК", dir.path());
    EXPECT_NE(w.error.find("Кривая ГК: "), std::string::npos) << w.error;
    EXPECT_TRUE(testsupport::FolderEntries(dir.path()).empty());

    // At the limit itself the export goes ahead.
    const std::string fits = NewPlan("agl-limit");
    DATAFLOAT* e = NewCurve(fits, "ГК", "глубина");
    for (float at : {0.0f, 1.0f, float(kAglMaxSamples - 1) / 10.0f}) Put(e, at, 1.0f);
    EXPECT_EQ(PlanAglCurve(*e).error, "");
    EXPECT_LE(PlanAglCurve(*e).count + 1, kAglMaxSamples);
}

// A long curve is written piece by piece: every sample lands where it
// belongs, across the pieces' seams.
TEST(SurveyAgl, LongCurveIsWrittenWholeInPieces) {
    const std::string plan = NewPlan("agl-long");
    DATAFLOAT* d = NewCurve(plan, "ГК", "глубина");
    for (float at : {0.0f, 5000.0f, 20000.0f}) Put(d, at, at);
    testsupport::TempDir dir;
    const AglWrite w = WriteAglCurve(*d, "ГК", dir.path());
    ASSERT_EQ(w.error, "");
    const AglPlan p = PlanAglCurve(*d);
    ASSERT_GE(p.count, 199999);
    const std::string bytes = testsupport::ReadFileBytes(w.dataFile);
    ASSERT_EQ(bytes.size(), size_t(p.count + 1) * 4);
    for (size_t c :
         {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(131072), size_t(p.count)}) {
        float v = 0;
        std::memcpy(&v, bytes.data() + 4 * c, 4);
        EXPECT_NEAR(v, 0.1 * double(c), 0.01) << c;
    }
}

// A curve named with '&' gets a data file of exactly that name, and the
// index file "agl" only its line.
TEST(SurveyAgl, CurveNameHoldingAnAmpersandWritesItsOwnFile) {
    const std::string plan = NewPlan("agl-amp");
    DATAFLOAT* d = NewCurve(plan, "ГК", "глубина");
    for (int i = 0; i <= 20; ++i) Put(d, float(i) * 0.1f, float(i));
    testsupport::TempDir dir;
    const AglWrite w = WriteAglCurve(*d, "agl&1", dir.path());
    ASSERT_EQ(w.error, "");
    const std::string name = w.dataFile.filename().string();
    EXPECT_EQ(name.substr(0, 5), "agl&1");
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), (std::vector<std::string>{"agl", name}));
    EXPECT_EQ(testsupport::ReadFileBytes(w.dataFile).size(), 21u * 4);
    EXPECT_EQ(grafon::FromCp1251(testsupport::ReadFileBytes(dir / "agl")), w.indexLine);
    EXPECT_EQ(w.indexLine.substr(0, 6), "agl&1 ");
}

// A live survey's samples, a second apart at float minutes from its start:
// the data file holds each of them, the newest too, whose index the steps
// from the first may overshoot by a float step (first at 2 s, 28 samples;
// at 5 s, 25), or not (17 s and 15 s, 40).
TEST(SurveyAgl, SamplesOfALiveSurveyAreWrittenToTheNewest) {
    constexpr long long kStart = 1700000007;
    for (const auto& [first, n] :
         {std::pair{2, 28}, std::pair{5, 25}, std::pair{17, 40}, std::pair{15, 40}}) {
        SCOPED_TRACE(std::to_string(first) + " s, " + std::to_string(n) + " samples");
        const std::string plan = NewPlan("agl-live");
        DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
        for (int k = 0; k < n; ++k) Put(p, LiveMinutes(kStart, kStart + first + k), float(100 + k));
        testsupport::TempDir dir;
        const AglWrite w = WriteAglCurve(*p, "P", dir.path());
        ASSERT_EQ(w.error, "");
        const std::string bytes = testsupport::ReadFileBytes(w.dataFile);
        ASSERT_EQ(bytes.size(), size_t(n) * 4);
        for (int k = 0; k < n; ++k) {
            float v = 0;
            std::memcpy(&v, bytes.data() + 4 * k, 4);
            EXPECT_FLOAT_EQ(v, float(100 + k)) << "sample " << k;
        }
    }
}

// A curve whose name holds what Windows-1251 lacks and what a Windows file
// name cannot hold: the file is found by the name its index line gives.
TEST(SurveyAgl, NameOutsideTheCodePageReadsBackByItsIndexLine) {
    const std::string plan = NewPlan("agl-name");
    DATAFLOAT* d = NewCurve(plan, "Q,м³:ч", "глубина");
    for (int i = 0; i <= 20; ++i) Put(d, float(i) * 0.1f, float(i));
    testsupport::TempDir dir;
    const AglWrite w = WriteAglCurve(*d, "Q,м³:ч", dir.path());
    ASSERT_EQ(w.error, "");
    const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(dir.path());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].file, w.dataFile.filename().string());
    ASSERT_EQ(set[0].samples.size(), 21u);
    for (int i = 0; i <= 20; ++i) EXPECT_NEAR(set[0].samples[size_t(i)], float(i), 1e-4) << i;
}

// An index that cannot be added to is told, by its path.
TEST(SurveyAgl, IndexThatCannotBeWrittenIsTold) {
    const std::string plan = NewPlan("agl-index");
    DATAFLOAT* d = NewCurve(plan, "P", "глубина");
    for (int i = 0; i <= 5; ++i) Put(d, float(i) * 0.1f, float(i));
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.path() / "agl");
    const AglWrite w = WriteAglCurve(*d, "P", dir.path());
    EXPECT_EQ(w.error, "Не удалось дописать файл " + (dir.path() / "agl").string());
}

// Each value of a time curve's data file is a record of the curve at its own
// instant, at the records' own step, from the first to the newest: a short
// live survey a second apart (float minutes from its start), records 10 s
// and 0.5 s apart, collar marks that are spikes between flat records, a
// record the instrument skipped (its step holds the null value), and a
// record hours into a day-long survey, whose float minutes put the seconds
// milliseconds off one another.
TEST(SurveyAgl, EachValueIsARecordAtItsOwnStep) {
    struct Case {
        const char* name;
        int records;
        double first, apart;  // seconds
        const char* step;
        int skipped;  // a record left out, or -1
        bool spikes;
    };
    const Case cases[] = {
        {"11 live samples", 11, 0, 1, "1.00", -1, false},
        {"20 live samples", 20, 0, 1, "1.00", -1, false},
        {"300 records at 10 s", 300, 0, 10, "10.00", -1, false},
        {"255 records at 10 s from minute 37", 255, 2220, 10, "10.00", -1, false},
        {"800 collar marks at 10 s", 800, 0, 10, "10.00", -1, true},
        {"800 records at 0.5 s", 800, 0, 0.5, "0.50", -1, false},
        {"a sample skipped", 11, 0, 1, "1.00", 5, false},
        {"a day into a survey", 40, 86400, 1, "1.00", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plan = NewPlan("agl-records");
        DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
        for (int k = 0; k < c.records; ++k) {
            if (k == c.skipped) continue;
            const double s = c.first + double(k) * c.apart;
            const float value = c.spikes ? (k % 7 == 3 ? 652.5f : 212.4f) : float(150000 + k);
            Put(p, float(static_cast<long double>(s) / 60.0L), value);
        }
        testsupport::TempDir dir;
        const AglWrite w = WriteAglCurve(*p, "P", dir.path());
        ASSERT_EQ(w.error, "");
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(dir.path());
        ASSERT_EQ(set.size(), 1u);
        ASSERT_EQ(set[0].samples.size(), size_t(c.records));
        testsupport::ExpectAglRecords(set[0], *p, c.step);
    }
}
