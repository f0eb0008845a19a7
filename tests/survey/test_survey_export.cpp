// The survey as files: survey data file bytes, LAS text and table, sampled
// at the save step over the range of the reference series.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/excel.h"
#include "base/lasfile.h"
#include "base/surveyexport.h"
#include "base/surveyfilerows.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/link.h"
#include "save_support.h"

using namespace savetest;

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t p) {
    uint32_t v;
    std::memcpy(&v, b.data() + p, 4);
    return v;
}
float F32(const std::vector<uint8_t>& b, size_t p) {
    float v;
    std::memcpy(&v, b.data() + p, 4);
    return v;
}

// A time survey from 125.4 s to 1000 s: "Время" first, then "U,В" (value =
// the second) and "P,МПа" (value = twice the second), a point every 5 s.
struct TimeSurvey {
    std::string plan = NewPlan("export-time");
    DATAFLOAT* time = NewCurve(plan, "Время", "время");
    DATAFLOAT* u = NewCurve(plan, "U,В", "время");
    DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
    explicit TimeSurvey(long double startMinutes = 0) {
        for (double s = 125.4;; s += 5) {
            const double at = std::min(s, 1000.0);
            for (DATAFLOAT* c : {time, u, p}) c->SetStartIndex(startMinutes);
            Put(time, float(at / 60), float(at / 60));
            Put(u, float(at / 60), float(at));
            Put(p, float(at / 60), float(2 * at));
            if (at == 1000.0) break;
        }
    }
};

// A value as the LAS rows and the table cells write it.
std::string FixedText(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f ", double(v));
    return text;
}

// The rows after "~A", each begun by its line end; the file's last line
// end begins none.
std::vector<std::string> LasRows(const std::string& las) {
    std::vector<std::string> rows;
    const size_t a = las.find("~A");
    std::string body = las.substr(a + 2);
    for (size_t at = 0; (at = body.find("\r\n", at)) != std::string::npos;) {
        at += 2;
        if (at == body.size()) break;  // the last row's line end
        const size_t next = body.find("\r\n", at);
        rows.push_back(body.substr(at, next == std::string::npos ? std::string::npos : next - at));
    }
    return rows;
}

}  // namespace

TEST(SurveyExport, TimeSurveyOf88RowsInAllThreeOutputs) {
    TimeSurvey t;
    const auto list = SurveySaveList(t.plan, "");
    ASSERT_EQ(list.size(), 3u);
    SurveyExport x = BuildSurveyExport(list, {}, 10, "ЛОФ3-С", {true, true, true});
    ASSERT_EQ(x.error, "");
    EXPECT_EQ(x.rows, 88u);
    EXPECT_NEAR(x.begin, 125.4, 1e-3);
    EXPECT_EQ(x.end, 995.0);

    // LAS: indices 0, 10, ... 870 and STOP the last of them.
    const std::vector<std::string> rows = LasRows(x.las);
    ASSERT_EQ(rows.size(), 88u);
    EXPECT_EQ(rows.front().substr(0, 2), "0 ");
    EXPECT_EQ(rows.back().substr(0, 4), "870 ");
    EXPECT_NE(x.las.find("  STOP.S                  870.00        :   STOP\r\n"),
              std::string::npos);
    EXPECT_EQ(x.las.substr(x.las.size() - 3), " \r\n") << "the last value, then its line end";
    // The sample of row k is taken at 125.4 + 10 (k - 1) s (P,МПа, first
    // in the list, holds twice the second).
    float first = 0, last = 0;
    std::istringstream(rows.front().substr(2)) >> first;
    std::istringstream(rows.back().substr(4)) >> last;
    EXPECT_NEAR(first, 2 * 125.4, 0.02);
    EXPECT_NEAR(last, 2 * 995.4, 0.02);

    // Survey data file: names, the index marker, then rows of 12 bytes.
    const std::string model = grafon::ToCp1251("ЛОФ3-С");
    const std::string names = grafon::ToCp1251("ВремяДата P,МПа U,В ");
    size_t p = 11;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.dev.data())), "Version3.0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.dev.data() + p)), model);
    p += model.size() + 1;
    EXPECT_EQ(U32(x.dev, p), 14 + names.size() + 1);
    p += 4 + 14;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.dev.data() + p)), names);
    p += names.size() + 1;
    EXPECT_EQ(grafon::FromCp1251(reinterpret_cast<const char*>(x.dev.data() + p)), "Индекс время");
    p += grafon::ToCp1251("Индекс время").size() + 1;
    EXPECT_EQ(U32(x.dev, p), 7 + 88 * 12);
    p += 4 + 7;
    ASSERT_EQ(x.dev.size(), p + 88 * 12);
    EXPECT_EQ(int32_t(U32(x.dev, p)), 125);
    EXPECT_NEAR(F32(x.dev, p + 4), 2 * 125.4, 0.05);  // P,МПа
    EXPECT_NEAR(F32(x.dev, p + 8), 125.4, 0.05);      // U,В
    EXPECT_EQ(int32_t(U32(x.dev, p + 87 * 12)), 995);

    // Start index 0: two time columns, then one per curve.
    ASSERT_EQ(x.table.size(), 89u);
    EXPECT_EQ(x.table[0], (std::vector<std::string>{"Время", "Время, сек", "P,МПа", "U,В"}));
    EXPECT_EQ(x.table[2][0], "0000:00:00:10");
    EXPECT_EQ(x.table[2][1], "10");
}

// A live survey takes a sample a second, at float minutes from its start
// that read a hair below the whole second (first sample at 17 s), above it
// (2 s) or on it (15 s); its time series keeps the first sample and the end
// of the axis, past the newest. At every step the rows are its own samples
// from the first to the newest, each at its clock time: none past the
// newest, where no curve holds a value, none between two samples.
TEST(SurveyExport, RowsOfALiveSurveyAreItsSamples) {
    constexpr long long kStart = 1700000007;
    const long double startMinutes = static_cast<long double>(kStart) / 60.0L;
    const int n = 33;  // samples 0 .. 32 s after the first
    for (int first : {17, 2, 15}) {
        for (long step : {1L, 10L}) {
            SCOPED_TRACE(std::to_string(first) + " s, step " + std::to_string(step));
            const std::string plan = NewPlan("export-live");
            DATAFLOAT* time = NewCurve(plan, "Время", "время");
            DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
            for (DATAFLOAT* c : {time, p}) c->SetStartIndex(startMinutes);
            auto at = [&](int k) { return LiveMinutes(kStart, kStart + first + k); };
            for (int k = 0; k < n; ++k) Put(p, at(k), float(100 + k));
            Put(time, at(0), at(0));
            Put(time, at(n - 1) + 0.5f, at(n - 1));
            SurveyExport x =
                BuildSurveyExport(SurveySaveList(plan, ""), {}, step, "КЕБ6", {true, true, true});
            ASSERT_EQ(x.error, "");
            const size_t rows = size_t((n - 1) / step) + 1;
            ASSERT_EQ(x.rows, rows);

            const std::vector<std::string> las = LasRows(x.las);
            ASSERT_EQ(las.size(), rows);
            EXPECT_EQ(x.las.substr(x.las.size() - 2), "\r\n");
            const size_t devRows = x.dev.size() - rows * 8;
            ASSERT_EQ(x.table.size(), rows + 1);
            for (size_t k = 0; k < rows; ++k) {
                const long long second = static_cast<long long>(k) * step;
                const float value = float(100 + second);
                EXPECT_EQ(las[k], std::to_string(second) + " " + FixedText(value)) << "row " << k;
                EXPECT_EQ(int32_t(U32(x.dev, devRows + 8 * k)), kStart + first + second)
                    << "row " << k;
                EXPECT_EQ(F32(x.dev, devRows + 8 * k + 4), value) << "row " << k;
                EXPECT_EQ(x.table[k + 1][3], std::to_string(second)) << "row " << k;
                EXPECT_EQ(x.table[k + 1][4], FixedText(value)) << "row " << k;
            }
        }
    }
}

// A live survey a sample a second, the one at 12 s missed by the poll, saved
// between marks at 7.89 s and 27 s: the rows are its samples from 8 s to
// 27 s (at "Шаг" 3 every third of them), never a value between two samples;
// the missed second is a row of no values in the LAS (its null), the survey
// data file (the no-value marker) and the table (an empty cell).
TEST(SurveyExport, RowsInsideMarksAreTheSamplesAndAMissedOneHoldsNoValue) {
    constexpr long long kStart = 1700000007;
    const std::string plan = NewPlan("export-marks");
    DATAFLOAT* time = NewCurve(plan, "Время", "время");
    DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
    for (DATAFLOAT* c : {time, p}) c->SetStartIndex(static_cast<long double>(kStart) / 60.0L);
    auto at = [](double s) { return LiveMinutes(kStart, kStart + static_cast<long long>(s)); };
    for (int s = 0; s <= 30; ++s)
        if (s != 12) Put(p, at(s), float(150000 + s));
    Put(time, at(0), at(0));
    Put(time, at(30) + 0.5f, at(30));
    const SurveyInterval marks{false, float(7.89 / 60), at(27)};
    for (long step : {1L, 3L}) {
        SCOPED_TRACE("step " + std::to_string(step));
        const SurveyExport x =
            BuildSurveyExport(SurveySaveList(plan, ""), marks, step, "ВЕРОН", {true, true, true});
        ASSERT_EQ(x.error, "");
        const size_t rows = size_t(19 / step + 1);
        ASSERT_EQ(x.rows, rows);
        const std::vector<std::string> las = LasRows(x.las);
        ASSERT_EQ(las.size(), rows);
        const size_t devRows = x.dev.size() - rows * 8;
        for (size_t k = 0; k < rows; ++k) {
            const long long second = 8 + static_cast<long long>(k) * step;
            const bool missed = second == 12;
            const std::string value =
                missed ? "4294967296.000000 " : FixedText(float(150000 + second));
            EXPECT_EQ(las[k], std::to_string(second - 8) + " " + value) << "row " << k;
            EXPECT_EQ(int32_t(U32(x.dev, devRows + 8 * k)), kStart + second) << "row " << k;
            EXPECT_EQ(U32(x.dev, devRows + 8 * k + 4),
                      missed ? DATA::kNoValueBits : std::bit_cast<uint32_t>(float(150000 + second)))
                << "row " << k;
            EXPECT_EQ(x.table[k + 1].back(), missed ? "" : FixedText(float(150000 + second)))
                << "row " << k;
        }
    }
}

// Rows at the step from a first sample off the centimetre (100.004 m) would
// reach past a newest sample nearer to it (110.002 m): the last row is the
// one before, so that every row holds values.
TEST(SurveyExport, NoRowPastTheNewestSample) {
    const std::string plan = NewPlan("export-depth-end");
    DATAFLOAT* gk = NewCurve(plan, "ГК", "глубина");
    for (int i = 0; i < 20; ++i) Put(gk, 100.004f + float(i) * 0.5f, 1.0f);
    Put(gk, 110.002f, 1.0f);
    SurveyExport x =
        BuildSurveyExport(SurveySaveList(plan, ""), {}, 50, "КЕБ6", {false, true, false});
    ASSERT_EQ(x.error, "");
    const std::vector<std::string> rows = LasRows(x.las);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.back(), "109.50 1.000000 ");
}

// A live survey whose samples span less than a step, or that holds one
// sample, saves the row of its first sample, also when its float minutes lie
// more than a millisecond off the whole second (hours into a survey, where a
// float step of the minutes spans milliseconds; a sample off the second):
// the LAS the independent reader takes, the survey data file, with the
// sample's clock second, and the table hold that sample. Samples a step
// apart keep their rows.
TEST(SurveyExport, ASurveyShorterThanAStepKeepsItsFirstSample) {
    constexpr long long kStart = 1700000007;
    struct Case {
        const char* name;
        std::vector<double> seconds;  // after the start
        long step;
        size_t rows;
        long long clock;  // the first row's clock second, after the start
    };
    const Case cases[] = {
        {"one sample 1.7 ms below its second", {36007}, 1, 1, 36007},
        {"one sample 2.9 ms above its second", {86403}, 10, 1, 86403},
        {"two samples within a step, half a second off", {125.5, 130.5}, 10, 1, 125},
        {"three samples a step apart, half a second off", {125.5, 135.5, 145.5}, 10, 3, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plan = NewPlan("export-short");
        DATAFLOAT* time = NewCurve(plan, "Время", "время");
        DATAFLOAT* p = NewCurve(plan, "P,МПа", "время");
        for (DATAFLOAT* s : {time, p}) s->SetStartIndex(static_cast<long double>(kStart) / 60.0L);
        auto at = [](double s) { return float(static_cast<long double>(s) / 60.0L); };
        for (size_t k = 0; k < c.seconds.size(); ++k) Put(p, at(c.seconds[k]), float(100 + k));
        Put(time, at(c.seconds.front()), at(c.seconds.front()));
        Put(time, at(c.seconds.back()), at(c.seconds.back()));
        if (c.seconds.size() == 1) {
            const double off = double(at(c.seconds[0])) * 60 - c.seconds[0];
            ASSERT_GT(std::fabs(off), 1e-3) << "the sample lies off its second";
        }
        const SurveyExport x =
            BuildSurveyExport(SurveySaveList(plan, ""), {}, c.step, "КЕБ6", {true, true, true});
        ASSERT_EQ(x.error, "");
        ASSERT_EQ(x.rows, c.rows);

        testsupport::TempDir dir;
        testsupport::WriteFileBytes(dir / "short.las", x.las);
        auto facts = testsupport::ReadLasFacts(dir / "short.las");
        EXPECT_EQ(facts["STRICT"], "OK");
        EXPECT_EQ(facts["ROWS"], std::to_string(c.rows));
        EXPECT_EQ(facts["FIRST"], "0 100.000000");
        const size_t devRows = x.dev.size() - c.rows * 8;
        for (size_t k = 0; k < c.rows; ++k) {
            EXPECT_EQ(int32_t(U32(x.dev, devRows + 8 * k)),
                      kStart + c.clock + static_cast<long long>(k) * c.step)
                << "row " << k;
            EXPECT_EQ(F32(x.dev, devRows + 8 * k + 4), float(100 + k)) << "row " << k;
            EXPECT_EQ(x.table[k + 1].back(), FixedText(float(100 + k))) << "row " << k;
        }
    }
}

TEST(SurveyExport, LasHeaderIsTheTemplateAndIndependentReaderAgrees) {
    TimeSurvey t;
    SurveyExport x =
        BuildSurveyExport(SurveySaveList(t.plan, ""), {}, 10, "КЕБ6", {false, true, false});
    ASSERT_EQ(x.error, "");
    const std::string expected =
        "~VERSION INFORMATION\r\n"
        "  VERS.                          2.0  :   CWLS LOG ASCII STANDARD -VERSION 2.0\r\n"
        "  WRAP.                          NO   :   ONE LINE PER STEP\r\n"
        "~WELL INFORMATION\r\n"
        "#MNEM.UNIT              DATA            DESCRIPTION\r\n"
        "#----- -----            ----------   -------------------------\r\n"
        "  STRT.S                  0.00        :   START\r\n"
        "  STOP.S                  870.00        :   STOP\r\n"
        "  STEP.S                  10.00       :   STEP\r\n"
        "  NULL.                    4294967296.00        :   NULL VALUE\r\n"
        "  COMP    .                          :   COMPANY\r\n"
        "  WELL    .                          :   WELL\r\n"
        "  FLD     .                          :   FIELD\r\n"
        "  LOC     .                          :   LOCATION\r\n"
        "  CTRY    .                          :   COUNTRY\r\n"
        "  CNTY    .                          :   COUNTY\r\n"
        "  STAT    .                          :   STATE\r\n"
        "  SRVC    .                          :   SERVICE COMPANY\r\n"
        "  DATE    .                          :   LOG DATE\r\n"
        "  API     .                          :   UNIQUE WELL ID\r\n"
        "~CURVE INFORMATION\r\n"
        "#MNEM.UNIT              API CODES       CURVE DESCRIPTION\r\n"
        "#------------------     ------------ -------------------------\r\n"
        "  TIME.S                  :   Время\r\n"
        "P,МПа.                    :   P,МПа\r\n"
        "U,В.                      :   U,В\r\n"
        "~A";
    EXPECT_EQ(grafon::FromCp1251(x.las.substr(0, x.las.find("~A") + 2)), expected);

    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "t.las", x.las);
    auto facts = testsupport::ReadLasFacts(dir / "t.las");
    EXPECT_EQ(facts["VERS"], "2.0");
    EXPECT_EQ(facts["STRT"], "S 0.0");
    EXPECT_EQ(facts["STOP"], "S 870.0");
    EXPECT_EQ(facts["STEP"], "S 10.0");
    EXPECT_EQ(facts["CURVES"], "TIME.S|P,МПа.|U,В.");
    EXPECT_EQ(facts["ROWS"], "88");
    EXPECT_EQ(facts["BADROWS"], "0");
    EXPECT_EQ(facts["LAST"].substr(0, 4), "870 ");

    const LasLog own = ReadLasFile(dir / "t.las");
    ASSERT_EQ(own.error, "");
    EXPECT_EQ(own.version, "2.0");
    EXPECT_EQ(own.indexUnit, "S");
    EXPECT_EQ(own.stop, 870.0);
    EXPECT_EQ(own.null, 4294967296.0);
    EXPECT_EQ(own.curves, (std::vector<std::string>{"TIME", "P,МПа", "U,В"}));
    ASSERT_EQ(own.rows.size(), 88u);
    EXPECT_EQ(own.rows[87][0], own.stop);
    EXPECT_NEAR(own.rows[87][2], 995.4, 0.01);
}

TEST(SurveyExport, DepthLasWritesTheDeclaredNullForMissingValues) {
    const std::string plan = NewPlan("export-depth");
    DATAFLOAT* depth = NewCurve(plan, "Глубина", "глубина");
    DATAFLOAT* gk = NewCurve(plan, "ГК", "глубина");
    // The gamma curve (the newest, so the reference) spans 100..110 m; the
    // depth series only 100..105 m, so its last ten samples have no value.
    for (int i = 0; i <= 10; ++i) Put(depth, 100.0f + i * 0.5f, 100.0f + i * 0.5f);
    for (int i = 0; i <= 20; ++i) Put(gk, 100.0f + i * 0.5f, float(i));
    SurveyExport x =
        BuildSurveyExport(SurveySaveList(plan, ""), {}, 50, "КЕБ6", {false, true, true});
    ASSERT_EQ(x.error, "");
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "d.las", x.las);
    auto facts = testsupport::ReadLasFacts(dir / "d.las");
    EXPECT_EQ(facts["STRT"], "M 100.0");
    EXPECT_EQ(facts["STOP"], "M 110.0");
    EXPECT_EQ(facts["STEP"], "M 0.5");
    EXPECT_EQ(facts["NULL"], " -99999.99");
    EXPECT_EQ(facts["CURVES"], "Depth.M|ГК.|Глубина.");
    EXPECT_EQ(facts["ROWS"], "21");
    EXPECT_EQ(facts["BADROWS"], "0");
    EXPECT_EQ(facts["NULLS"], "10");
    EXPECT_EQ(facts["LAST"].substr(0, 7), "110.00 ");
    const LasLog own = ReadLasFile(dir / "d.las");
    ASSERT_EQ(own.error, "");
    EXPECT_EQ(own.start, 100.0);
    EXPECT_EQ(own.rows.back()[0], own.stop);
    EXPECT_EQ(own.rows.back()[2], own.null);
    EXPECT_EQ(x.table[0][0], "Глубина, м");
    EXPECT_EQ(x.table[1][0], "100.00 ");
    // The workbook leaves a missing value's cell empty: ГК has every value,
    // Глубина none past 105 m. Cells with a value, of the third column:
    ASSERT_EQ(x.table.size(), 22u);
    EXPECT_EQ(x.table[0], (std::vector<std::string>{"Глубина, м", "ГК", "Глубина"}));
    for (size_t r = 1; r < x.table.size(); ++r) {
        EXPECT_NE(x.table[r][1], "") << r;
        EXPECT_EQ(x.table[r][2] == "", r > 11) << r << " " << x.table[r][2];
    }
    Io().openWithDesktop = [](const std::filesystem::path&) { return true; };
    ASSERT_TRUE(WriteSurveyWorkbook(x.table, dir / "d"));
    ResetIo();
    const std::string cmd =
        "python3 -c \"import zipfile,re,sys;z=zipfile.ZipFile(sys.argv[1]);"
        "s=z.read('xl/worksheets/sheet1.xml').decode();"
        "print(' '.join(re.findall(r'<c r=\\\"(C\\d+)\\\"[^>]*[^/]>',s)))\" '" +
        (dir / "d.xlsx").string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(std::string(line), "C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12\n");
}

// A name holding a dot ("P,ед.ацп" of the raw-code presets) would end its
// LAS mnemonic at the dot: the file writes the dot as a middle dot '·',
// which every LAS reader keeps inside the mnemonic, and the program's own
// reader turns back into the dot.
TEST(SurveyExport, LasNameWithADotIsReadBackWhole) {
    const std::string plan = NewPlan("export-dot");
    DATAFLOAT* time = NewCurve(plan, "Время", "время");
    DATAFLOAT* p = NewCurve(plan, "P,ед.ацп", "время");
    DATAFLOAT* t = NewCurve(plan, "T ед.ацп", "время");
    for (int i = 0; i <= 6; ++i) {
        const float x = float(i) / 6.0f;
        Put(time, x, x);
        Put(p, x, float(i));
        Put(t, x, float(2 * i));
    }
    SurveyExport x =
        BuildSurveyExport(SurveySaveList(plan, ""), {}, 10, "КЕБ6", {true, true, false});
    ASSERT_EQ(x.error, "");
    EXPECT_NE(x.las.find(grafon::ToCp1251("\r\nT_ед·ацп.                 :   T_ед.ацп\r\n"
                                          "P,ед·ацп.                 :   P,ед.ацп\r\n")),
              std::string::npos);
    // The survey data file keeps the names as they are.
    const std::string dev = grafon::FromCp1251(std::string(x.dev.begin(), x.dev.end()));
    EXPECT_NE(dev.find("ВремяДата T_ед.ацп P,ед.ацп "), std::string::npos);

    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "p.las", x.las);
    auto facts = testsupport::ReadLasFacts(dir / "p.las");
    EXPECT_EQ(facts["CURVES"], "TIME.S|T_ед·ацп.|P,ед·ацп.");
    EXPECT_EQ(facts["BADROWS"], "0");
    const LasLog own = ReadLasFile(dir / "p.las");
    ASSERT_EQ(own.error, "");
    EXPECT_EQ(own.curves, (std::vector<std::string>{"TIME", "T_ед.ацп", "P,ед.ацп"}));
    ASSERT_EQ(own.rows.size(), 7u);
    EXPECT_EQ(own.rows[6], (std::vector<double>{60, 12, 6}));
}

// LAS sections after the data section are refused: they would change the
// curves or the header the rows were already read by.
TEST(SurveyExport, LasSectionAfterTheDataIsAnError) {
    const std::string head =
        "~V\r\n VERS. 2.0 :\r\n~W\r\n STRT.S 0 :\r\n STOP.S 10 :\r\n STEP.S 10 :\r\n"
        " NULL. -999 :\r\n~C\r\n TIME.S :\r\n A. :\r\n~A\r\n0 1\r\n";
    EXPECT_EQ(ParseLas(head + "10 2\r\n").error, "");
    for (const char* tail :
         {"~C\r\n B. :\r\n10 2 3\r\n", "~Curve\r\n", "~W\r\n NULL. 1 :\r\n", "~A\r\n10 2\r\n"}) {
        const LasLog log = ParseLas(head + tail);
        EXPECT_NE(log.error, "") << tail;
        EXPECT_TRUE(log.rows.empty()) << tail;
    }
}

TEST(SurveyExport, MultiChannelSeriesGoesToTheDataFileAndTableButNotLas) {
    const std::string plan = NewPlan("export-coil");
    const std::string decay = NewPlan("export-coil-decay");
    DATAFLOAT* time = NewCurve(plan, "Время", "время");
    DATAFLOAT* u = NewCurve(plan, "U,В", "время");
    DATAFLOATDIM* coil = MakeSurveyCoilSeries(decay);
    ASSERT_NE(coil, nullptr);
    const long double start = 29000000.0L;  // minutes since 1970: a real clock
    for (int i = 0; i <= 6; ++i) {
        const float x = float(i) / 6.0f;  // every 10 s for one minute
        Put(time, x, x);
        Put(u, x, float(i));
        float row[27];
        for (int c = 0; c < 27; ++c) row[c] = float(100 * i + c);
        coil->SetData(row, x);
    }
    for (DATA* s : std::vector<DATA*>{time, u, coil}) s->SetStartIndex(start);

    SurveyExport x =
        BuildSurveyExport(SurveySaveList(plan, decay), {}, 10, "ВЕРОН", {true, true, true});
    ASSERT_EQ(x.error, "");
    ASSERT_EQ(x.rows, 7u);
    // Rows: time, U,В, then the 27 coil values.
    const size_t rowBytes = 4 + 4 + 27 * 4;
    const size_t rows = x.dev.size() - (x.dev.size() - 7 * rowBytes);
    EXPECT_EQ(rows, 7 * rowBytes);
    const size_t last = x.dev.size() - rowBytes;
    EXPECT_EQ(int32_t(U32(x.dev, last)), int32_t(start * 60 + 60));
    EXPECT_EQ(F32(x.dev, last + 4), 6.0f);
    EXPECT_EQ(F32(x.dev, last + 8), 600.0f);
    EXPECT_EQ(F32(x.dev, last + 8 + 26 * 4), 626.0f);
    const std::string text = grafon::FromCp1251(std::string(x.dev.begin(), x.dev.end()));
    EXPECT_NE(text.find("ВремяДата U,В ЛМкатушка "), std::string::npos);

    // Never in LAS.
    EXPECT_EQ(x.las.find(grafon::ToCp1251("ЛМкатушка")), std::string::npos);
    EXPECT_EQ(LasRows(x.las).back(), "60 6.000000 ");

    // A start index: four time columns; the coil's header over its first cell.
    ASSERT_EQ(x.table[0].size(), 4u + 1 + 27);
    EXPECT_EQ(x.table[0][3], "Время отн., сек");
    EXPECT_EQ(x.table[0][5], "ЛМкатушка");
    EXPECT_EQ(x.table[0][6], "");
    EXPECT_EQ(x.table[7][6], "601.000000 ");
    EXPECT_EQ(x.table[7][2], "0000:00:01:00");
    std::time_t t = std::time_t(start * 60 + 60);
    std::tm tm{};
    localtime_r(&t, &tm);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    EXPECT_EQ(x.table[7][0], clock);
}

// A coil read that did not come at one sample: its row in the survey data
// file is all ones, which the file's reader skips, so the survey opened again
// holds the coil rows it held; the table leaves the row's coil cells empty.
TEST(SurveyExport, ACoilReadThatDidNotComeIsNoCoilRow) {
    const std::string plan = NewPlan("export-coil-gap");
    const std::string decay = NewPlan("export-coil-gap-decay");
    DATAFLOAT* time = NewCurve(plan, "Время", "время");
    DATAFLOAT* u = NewCurve(plan, "U,В", "время");
    DATAFLOATDIM* coil = MakeSurveyCoilSeries(decay);
    ASSERT_NE(coil, nullptr);
    for (int i = 0; i <= 6; ++i) {
        const float x = float(i) / 6.0f;
        Put(time, x, x);
        Put(u, x, float(i));
        float row[27];
        for (int c = 0; c < 27; ++c) row[c] = float(100 * i + c);
        if (i != 3) coil->SetData(row, x);
    }
    const SurveyExport x =
        BuildSurveyExport(SurveySaveList(plan, decay), {}, 10, "ВЕРОН", {true, false, true});
    ASSERT_EQ(x.error, "");
    ASSERT_EQ(x.rows, 7u);
    const size_t rowBytes = 4 + 4 + 27 * 4;
    const size_t first = x.dev.size() - 7 * rowBytes;
    for (size_t b = 0; b < 27 * 4; ++b)
        ASSERT_EQ(x.dev[first + 3 * rowBytes + 8 + b], 0xFF) << "byte " << b;
    EXPECT_EQ(x.table[4].back(), "");
    EXPECT_EQ(x.table[4][x.table[4].size() - 27], "");
    EXPECT_EQ(x.table[5].back(), FixedText(426));

    const SurveyFileLayout layout = SurveyFileLayoutOf({"ВремяДата", "U,В", "ЛМкатушка"}, "ВЕРОН");
    ASSERT_EQ(layout.rowBytes, rowBytes);
    SurveyRowDecoder decoder(layout);
    std::vector<std::vector<uint8_t>> records(layout.recordBytes.size());
    decoder.Decode(std::span(x.dev).subspan(first), records);
    const size_t coilSeries = layout.channels[2].series;
    EXPECT_EQ(records[coilSeries].size(), 6 * layout.recordBytes[coilSeries]);
    const size_t uSeries = layout.channels[1].series;
    EXPECT_EQ(records[uSeries].size(), 7 * layout.recordBytes[uSeries]);
}

TEST(SurveyExport, IntervalsAreLabelPairsAndAnOddLabelIsIgnored) {
    struct Case {
        std::vector<float> labels;
        std::vector<std::pair<float, float>> intervals;
        bool whole;
    };
    const std::vector<Case> cases = {
        {{}, {}, true},
        {{0.5f}, {}, false},
        {{0.5f, 1.5f, 2.5f}, {{0.5f, 1.5f}}, false},
        {{2.5f, 0.5f, 3.0f, 1.5f}, {{0.5f, 1.5f}, {2.5f, 3.0f}}, false},
    };
    for (const Case& c : cases) {
        const std::string plan = NewPlan("export-labels");
        DATAFLOAT* time = NewCurve(plan, "Время", "время");
        for (int i = 0; i <= 4; ++i) Put(time, float(i), float(i));
        for (float at : c.labels) Mark(time, at);
        const auto got = SurveySaveIntervals(SurveyLabelList(SurveySaveList(plan, "")));
        if (c.whole) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(got[0].whole);
            continue;
        }
        ASSERT_EQ(got.size(), c.intervals.size()) << c.labels.size() << " labels";
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FALSE(got[i].whole);
            EXPECT_FLOAT_EQ(got[i].begin, c.intervals[i].first);
            EXPECT_FLOAT_EQ(got[i].end, c.intervals[i].second);
        }
    }
}

TEST(SurveyExport, AStepOfZeroOrLessIsRefused) {
    TimeSurvey t;
    for (long step : {0L, -10L}) {
        SurveyExport x =
            BuildSurveyExport(SurveySaveList(t.plan, ""), {}, step, "КЕБ6", {true, true, true});
        EXPECT_NE(x.error, "");
        EXPECT_TRUE(x.dev.empty() && x.las.empty() && x.table.empty());
    }
}

TEST(SurveyExport, LongTablesSpreadOverSheetsOf65536Rows) {
    std::vector<std::vector<std::string>> table;
    table.push_back({"Время", "U,В"});
    for (int i = 1; i <= 70000; ++i) table.push_back({std::to_string(i), "1.5"});
    testsupport::TempDir dir;
    Io().openWithDesktop = [](const std::filesystem::path&) { return true; };
    ASSERT_TRUE(WriteSurveyWorkbook(table, dir / "long"));
    ResetIo();
    ASSERT_TRUE(std::filesystem::exists(dir / "long.xlsx"));
    // Rows per sheet, read from the workbook with the standard library.
    const std::string cmd =
        "python3 -c \"import zipfile,re,sys;z=zipfile.ZipFile(sys.argv[1]);"
        "print(' '.join(str(len(re.findall(r'<row ',z.read(n).decode()))) for n in "
        "sorted(x for x in z.namelist() if x.startswith('xl/worksheets/sheet'))))\" '" +
        (dir / "long.xlsx").string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(std::string(line), "65536 4465\n");
}
