// The AGL export of one curve: its step, its file name, and the choice list.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <cstring>
#include <map>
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
        // 600 s over 29 points: the points' own 21.428... s, which the index
        // line cannot give, puts them at no common step but the hundredth,
        // at which each stands at its own instant (a step of 21.42 s would
        // have moved the last one 0.06 s).
        {"дата", 29, 10.0f, 44, 0.01, 600.0, 60000},
        // 60 s over 200 points: 0.3015 s apart, at the hundredths' step too.
        {"время", 200, 1.0f, 44, 0.01, 60.0, 6000},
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
    // The records stand at 0, 5000 and 20000 m; the steps between records
    // kilometres apart hold nothing.
    for (size_t c : {size_t(0), size_t(1), size_t(50000), size_t(65535), size_t(65536),
                     size_t(131072), size_t(p.count)}) {
        float v = 0;
        std::memcpy(&v, bytes.data() + 4 * c, 4);
        if (c == 0 || c == 50000 || c == size_t(p.count))
            EXPECT_NEAR(v, 0.1 * double(c), 0.01) << c;
        else
            EXPECT_EQ(v, testsupport::AglNull()) << c;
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

// Records that change their period, read back by the independent reader:
// every record in the file at its own instant, the step the longest that
// holds each (the gauges' schedule of 10, 15 and then 20 s: 5 s; ДОНК-5.2's
// second for two minutes, then 20 s: 1 s), and nothing told.
TEST(SurveyAgl, RecordsThatChangeTheirPeriodAreEachAtTheirOwnInstant) {
    struct Case {
        const char* name;
        std::vector<double> seconds;
        const char* step;
    };
    std::vector<double> gauge = {0, 10, 20, 35, 50};
    while (gauge.size() < 1773) gauge.push_back(gauge.back() + 20);
    std::vector<double> donk52;
    for (int s = 0; s < 120; ++s) donk52.push_back(s);
    while (donk52.size() < 400) donk52.push_back(donk52.back() + 20);
    const Case cases[] = {
        {"a gauge's schedule", gauge, "5.00"},
        {"ДОНК-5.2's schedule", donk52, "1.00"},
        // Half a second, then whole seconds: 0.5 s.
        {"half seconds", {0, 0.5, 1, 3, 4, 5, 6}, "0.50"},
        // Records 0.3 s apart but one: 0.1 s.
        {"tenths", {0, 0.3, 0.6, 0.9, 1.3, 1.6}, "0.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plan = NewPlan("agl-schedule");
        DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
        for (size_t k = 0; k < c.seconds.size(); ++k)
            Put(p, float(static_cast<long double>(c.seconds[k]) / 60.0L), float(1000 + k));
        testsupport::TempDir dir;
        const AglWrite w = WriteAglCurve(*p, "P", dir.path());
        ASSERT_EQ(w.error, "");
        EXPECT_EQ(w.notice, "");
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(dir.path());
        ASSERT_EQ(set.size(), 1u);
        testsupport::ExpectAglRecords(set[0], *p, c.step);
    }
}

// Where no step holds every record, a record is left out rather than moved,
// and the export's word says how many and why: hours into a record the float
// minutes no longer tell hundredths apart, and a record half a second off
// the whole seconds of the others stands between the steps; two records at
// one instant give the first.
TEST(SurveyAgl, RecordsLeftOutAreCountedNeverMoved) {
    const std::string plan = NewPlan("agl-left");
    DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
    std::map<long long, float> expected;  // hundredths of a second
    for (int k = 0; k < 3600; ++k) {
        Put(p, float(static_cast<long double>(10 * k) / 60.0L), float(k));
        expected.emplace(1000LL * k, float(k));
    }
    Put(p, float(static_cast<long double>(20003.5) / 60.0L), -1.0f);
    testsupport::TempDir dir;
    AglWrite w = WriteAglCurve(*p, "P", dir.path());
    ASSERT_EQ(w.error, "");
    EXPECT_NE(w.notice.find("Кривая P: 1 из 3601 записей не вошли в файл"), std::string::npos)
        << w.notice;
    std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(dir.path());
    ASSERT_EQ(set.size(), 1u);
    testsupport::ExpectAglRecords(set[0], expected, "10.00");

    const std::string twice = NewPlan("agl-twice");
    DATAFLOAT* q = NewCurve(twice, "P,МПа", "время");
    for (const auto& [s, v] : std::vector<std::pair<double, float>>{
             {0, 1}, {10, 2}, {10, 3}, {20, 4}, {30, 5}})
        Put(q, float(s / 60), v);
    testsupport::TempDir other;
    w = WriteAglCurve(*q, "Q", other.path());
    ASSERT_EQ(w.error, "");
    EXPECT_NE(w.notice.find("Кривая Q: 1 записей стоят в одно время с предыдущими"),
              std::string::npos)
        << w.notice;
    set = testsupport::ReadAglSet(other.path());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].samples, (std::vector<float>{1, 2, 4, 5}));
}

// A depth survey: records 0.05 m apart from 1000.03 m, a stop of 36 records
// at 1012.30 m, records again 1.65 m further, and last a collar mark's peak
// at 1040.00 m. The stop gives its last record and is told; the steps
// between the stop and the next record hold nothing; every other record is
// in the file at its own depth, the peak last, where it was measured.
TEST(SurveyAgl, DepthStopAndLastRecordAreWrittenAsMeasured) {
    const std::string plan = NewPlan("agl-depth-stop");
    DATAFLOAT* d = NewCurve(plan, "Локатор", "глубина");
    std::vector<std::pair<float, float>> records;  // {depth, value}
    for (int k = 0; k <= 245; ++k) records.push_back({1000.03f + 0.05f * float(k), 212.4f});
    for (int k = 0; k < 36; ++k) records.push_back({1012.30f, 300.0f + float(k)});
    for (int k = 0; k <= 520; ++k) records.push_back({1013.95f + 0.05f * float(k), 212.4f});
    records.push_back({1040.00f, 800.0f});
    for (const auto& [depth, value] : records) Put(d, depth, value);
    const AglPlan p = PlanAglCurve(*d);
    ASSERT_EQ(p.error, "");
    testsupport::TempDir dir;
    const AglWrite w = WriteAglCurve(*d, "ЛМ", dir.path());
    ASSERT_EQ(w.error, "");
    EXPECT_NE(w.notice.find("36 записей на глубине 1012.30 м"), std::string::npos) << w.notice;
    EXPECT_NE(w.notice.find("последняя"), std::string::npos) << w.notice;
    const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(dir.path());
    ASSERT_EQ(set.size(), 1u);
    const testsupport::AglCurve& a = set[0];
    const testsupport::AglDepthCount n = testsupport::ExpectAglDepthRecords(a, *d);
    EXPECT_EQ(n.records, records.size());
    EXPECT_EQ(n.held, records.size() - 35);
    EXPECT_EQ(a.begin, "1000.03");
    EXPECT_EQ(a.end, "1040.00");
    EXPECT_EQ(a.samples.back(), 800.0f) << "the last record, a collar mark's peak";
    const double step = std::stod(a.step);
    for (size_t c = 0; c < a.samples.size(); ++c) {
        const double at = 1000.03 + step * double(c);
        if (std::fabs(at - 1012.30) < 1e-3) {
            EXPECT_EQ(a.samples[c], 335.0f) << "the stop's last";
        }
        if (at > 1012.31 && at < 1013.94) {
            EXPECT_EQ(a.samples[c], testsupport::AglNull()) << "between the stop and the next";
        }
    }
}

// Records closer together than 0.1 m, or off its grid from the least depth,
// each in the file at their own depth, read back by the independent reader:
// a collar spike between flat records 0.05 m apart, records alternating
// between two values (a step of 0.1 m would keep one of them), records
// 0.25 m apart, a last record 0.03 m past the others' grid, and stops whose
// depths wobble by millimetres. Records sharing a step are told, by count
// and groups, as the file holds them: the last of each group.
TEST(SurveyAgl, DepthRecordsCloserThanTheGridAreEachAtTheirOwnDepth) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> records;  // {depth, value}
        const char* step;
        size_t values;
    };
    std::vector<std::pair<float, float>> spike, alternating, quarter, peak, wobble, upward;
    for (int k = 0; k <= 40; ++k)
        spike.push_back({1000.0f + 0.05f * float(k), k == 23 ? 800.0f : 212.4f});
    for (int k = 0; k <= 100; ++k)
        alternating.push_back({1000.0f + 0.05f * float(k), k % 2 ? 500.0f : 100.0f});
    for (int k = 0; k <= 40; ++k) quarter.push_back({500.0f + 0.25f * float(k), float(k)});
    for (int k = 0; k <= 199; ++k) peak.push_back({1030.02f + 0.05f * float(k), 212.4f});
    peak.push_back({1040.00f, 800});
    // Nine stops at 0.1 m apart, each of records a few millimetres apart
    // and some at one depth.
    const float mm[] = {0, 0.003f, -0.002f, 0.001f, 0.003f, 0.006f, -0.004f, 0.001f};
    for (int stop = 0; stop < 9; ++stop)
        for (size_t k = 0; k < std::size(mm); ++k)
            wobble.push_back({1200.0f + 0.1f * float(stop) + mm[k], float(stop * 10 + int(k))});
    // Logged upwards: records come deepest first.
    for (int k = 0; k <= 60; ++k) upward.push_back({1100.0f - 0.05f * float(k), float(k)});
    const Case cases[] = {
        {"41 records 0.05 m apart, a collar spike", spike, "0.05", 41},
        {"101 records alternating", alternating, "0.05", 101},
        {"records 0.25 m apart", quarter, "0.05", 201},
        {"a peak 0.03 m past the grid", peak, "0.01", 999},
        {"nine wobbling stops", wobble, "0.01", 82},
        {"logged upwards", upward, "0.05", 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plan = NewPlan("agl-depth-fine");
        DATAFLOAT* d = NewCurve(plan, "ГК", "глубина");
        for (const auto& [depth, value] : c.records) Put(d, depth, value);
        testsupport::TempDir dir;
        const AglWrite w = WriteAglCurve(*d, "ГК", dir.path());
        ASSERT_EQ(w.error, "");
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(dir.path());
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].step, c.step);
        EXPECT_EQ(set[0].samples.size(), c.values);
        const testsupport::AglDepthCount n = testsupport::ExpectAglDepthRecords(set[0], *d);
        EXPECT_EQ(n.records, c.records.size());
        if (n.groups == 0) {
            EXPECT_EQ(n.held, c.records.size());
            EXPECT_EQ(w.notice, "");
        } else {
            EXPECT_EQ(n.held + n.shared - n.groups, c.records.size());
            EXPECT_NE(w.notice.find(std::to_string(n.shared) + " записей стояли на одной глубине"),
                      std::string::npos)
                << w.notice;
            EXPECT_NE(w.notice.find("групп: " + std::to_string(n.groups) + ","), std::string::npos)
                << w.notice;
        }
    }
}
