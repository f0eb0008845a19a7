// The text export: the gauge rows every STEP seconds of a range, the
// calendar row of ЛОФ-И2, the defectoscope rows of both probe layouts (the
// ФЕЛ-ОРП rewrite of the 27th БД value made on a copy), and refusals that
// leave an older file intact.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/textexport.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// The pointer from new is dropped because the second GetHeadObj call must find the object just
// made. Once a head exists, later calls return it and build nothing, so each test can call this
// first, whatever the order of the tests.
OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// Gathers the pieces handed to the sink into one string. The sink returns true each time, so it
// never reports a failed write, and the check on the error makes this helper fit only for input
// that must succeed.
std::string Rows(const TextExportInput& in, TextExportResult* result = nullptr) {
    std::string out;
    const TextExportResult r = WriteTextRows(in, [&out](std::string_view b) {
        out.append(b);
        return true;
    });
    if (result) *result = r;
    EXPECT_EQ(r.error, "");
    return out;
}

// Splitting on white space drops the column padding and the line end, so tests that use this check
// the values and their order but not the column widths.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The local time zone for the object's life.
struct Zone {
    std::string old;
    // Tells an unset TZ from one set to an empty string, which the old text alone could not do.
    bool had;
    explicit Zone(const char* tz) : had(std::getenv("TZ") != nullptr) {
        // Copied before setenv, which may invalidate the pointer from getenv. The guard matters
        // too, since a string cannot be built from null.
        if (had) old = std::getenv("TZ");
        setenv("TZ", tz, 1);
        // Makes the C library read the changed TZ before local times are worked out.
        tzset();
    }
    ~Zone() {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

}  // namespace

// P = 10 * minutes: rows while the end is beyond t, seconds from the range
// start, the pressure interpolated at t.
TEST(TextExport, GaugeRowsEveryStepOfTheRange) {
    Root();
    DATAFLOAT p("P&TEXTGAUGE", 1 << 12, nullptr);
    // One sample a minute, the index in minutes, while the ranges below are in seconds.
    for (float m : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}) {
        const float v = 10 * m;
        p.SetData(&v, m);
    }
    struct Case {
        double begin, end;
        const char* step;
        const char* rows;
    };
    // The first column counts from the range start but the pressure is read at the absolute time.
    // At 5 s the curve gives 10 * 5 / 60 = 0.833, and a range from 30 s starts with 0 and 5.000.
    // No row falls on the end itself, so 0 to 180 by 60 stops at 120.
    const Case cases[] = {
        {0, 180, "60",
         "0          0.000     \r\n60         10.000    \r\n120        20.000    \r\n"},
        {0, 12, "5", "0          0.000     \r\n5          0.833     \r\n10         1.667     \r\n"},
        {30, 31, "1", "0          5.000     \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TextExportInput in;
        in.model = "КЕБ3";
        in.rangeBegin = c.begin;
        in.rangeEnd = c.end;
        in.stepText = c.step;
        in.pressure = &p;
        EXPECT_EQ(Rows(in), c.rows);
    }
}

// The sample's clock: the start index plus t, in minutes, as local time.
TEST(TextExport, Lof2RowCarriesTheLocalDateAndTime) {
    // A POSIX zone string counts west of Greenwich as positive, so MSK-3 is three hours ahead of
    // UTC.
    Zone zone("MSK-3");
    Root();
    DATAFLOAT p("P&TEXTLOF2", 1 << 12, nullptr);
    for (float m : {0.0f, 1.0f}) {
        const float v = 1.5f;
        p.SetData(&v, m);
    }
    // 2021-03-05 05:07:00 UTC is 08:07 in Moscow; the range starts 9.5 s on.
    p.SetStartIndex(1614920820.0L / 60);
    TextExportInput in;
    in.model = "ЛОФ-И2";
    in.rangeBegin = 9.5;
    // Half a second with a step of 1 s leaves room for a single row. Its clock, 08:07:09.5, is
    // printed with the fraction cut off, not rounded up.
    in.rangeEnd = 10;
    in.stepText = "1";
    in.pressure = &p;
    EXPECT_EQ(Rows(in), "08:07:09 05/03/2021    0          1.500     \r\n");
}

TEST(TextExport, DefectoscopeRowsOfBothLayouts) {
    Root();
    struct Case {
        const char* model;
        // The head is the number of columns before the probe values: five with pressure, four
        // without it.
        size_t big, small, head;
    };
    for (const Case& c : {Case{"ФЕЛ-ОРП", 27, 27, 5}, Case{"FEL-A", 100, 50, 4}}) {
        SCOPED_TRACE(c.model);
        // The model is part of the name, so the two rounds use differently named series.
        const std::string x = std::string("TEXTFEL") + c.model;
        DATAFLOAT time(("Время&" + x), 1 << 12, nullptr);
        time.TypeIndex("время");
        DATAFLOAT p("P&" + x, 1 << 12, nullptr), t("T&" + x, 1 << 12, nullptr),
            tp("TP&" + x, 1 << 12, nullptr);
        DATAFLOATDIM big("БД&" + x, c.big, 1 << 16, nullptr, 1, false, false, false, false);
        DATAFLOATDIM small("МД&" + x, c.small, 1 << 16, nullptr, 1, false, false, false, false);
        for (int i = 0; i < 4; ++i) {
            const float m = float(i), pv = 10 + m, tv = 20 + m, tpv = 30 + m;
            time.SetData(&m, m);
            p.SetData(&pv, m);
            t.SetData(&tv, m);
            tp.SetData(&tpv, m);
            std::vector<float> b(c.big), s(c.small);
            // Each large-probe value tells its sample and place: sample 1 holds 101, 102 and so
            // on. The small-probe values are negative, so a mix-up of the two blocks would show.
            for (size_t k = 0; k < c.big; ++k) b[k] = float(100 * i + int(k) + 1);
            for (size_t k = 0; k < c.small; ++k) s[k] = float(-int(k) - 1);
            big.SetData(b.data(), m);
            small.SetData(s.data(), m);
        }
        TextExportInput in;
        in.model = c.model;
        in.prefix = x;
        in.firstElement = 2;
        // The stop element is left out, so elements 2 and 3 give two rows.
        in.stopElement = 4;
        const std::string text = Rows(in);
        const size_t eol = text.find("\r\n");
        ASSERT_NE(eol, std::string::npos);
        const std::vector<std::string> row = Words(text.substr(0, eol));
        ASSERT_EQ(row.size(), c.head + c.big + c.small);
        // Element 2 is minute 1 (element 0 is the null element).
        if (c.head == 5)
            EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 5),
                      (std::vector<std::string>{"0", "1.00", "11.000", "21.0", "31.0"}));
        else
            EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 4),
                      (std::vector<std::string>{"0", "1.00", "21.0", "31.0"}));
        EXPECT_EQ(row[c.head], "101");
        // With 27 values the series holds 127 in the last place, but the row must show 126, the
        // same as the 26th value. The 100-value layout prints its last value, 100 + 99 + 1 = 200,
        // unchanged.
        EXPECT_EQ(row[c.head + c.big - 1], c.big == 27 ? "126" : "200");
        EXPECT_EQ(row.back(), "-" + std::to_string(c.small));
        // The row counter starts at 0 for the first exported element, not at the element's own
        // number.
        EXPECT_EQ(Words(text.substr(eol + 2)).front(), "1");
        EXPECT_EQ(text.size(), text.rfind("\r\n") + 2);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
        // The series keeps its own 27th value.
        float last = 0;
        // Reads the exported element back from the series after the export. A rewrite made in
        // place would leave 126 here instead of 127.
        std::memcpy(&last, static_cast<float*>(big.GetData(2UL, 1)) + c.big - 1, 4);
        EXPECT_EQ(last, float(100 + c.big));
    }
}

// Nothing to write is said, and no file is left behind; an older file of
// the name stays as it was.
TEST(TextExport, RefusalsLeaveNoFileAndKeepTheOldOne) {
    Root();
    DATAFLOAT p("P&TEXTREFUSE", 1 << 12, nullptr);
    // The curve covers 0 to 60 s, so the range from 6000 s lies wholly beyond it.
    for (float m : {0.0f, 1.0f}) p.SetData(&m, m);
    struct Case {
        const char* name;
        const char* model;
        const char* step;
        double begin, end;
        bool pressure;
        const char* error;
    };
    const Case cases[] = {
        {"step 0", "КЕБ", "0", 0, 60, true,
         "Шаг экспорта должен быть целым числом секунд больше нуля"},
        {"no step", "КЕБ", "", 0, 60, true,
         "Шаг экспорта должен быть целым числом секунд больше нуля"},
        {"empty range", "КЕБ", "1", 60, 60, true, "Пустой интервал экспорта"},
        {"range past the data", "КЕБ", "1", 6000, 6060, true,
         "Интервал экспорта лежит вне данных кривой давления"},
        {"no pressure curve", "КЕБ", "1", 0, 60, false, "Нет кривой давления для экспорта"},
        {"no layout", "ДОНК-5.2", "1", 0, 60, true,
         "Для прибора ДОНК-5.2 нет формата текстового экспорта"},
        {"defectoscope without curves", "ФЕЛ-А", "1", 0, 60, true,
         "Нет кривых давления и температуры для экспорта"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextExportInput in;
        in.model = c.model;
        // No series in this test carries this prefix, so the defectoscope case finds no curves
        // although a pressure pointer is given.
        in.prefix = "TEXTREFUSE-NONE";
        in.stepText = c.step;
        in.rangeBegin = c.begin;
        in.rangeEnd = c.end;
        in.pressure = c.pressure ? &p : nullptr;
        EXPECT_EQ(WriteTextExport(in, dir / "new.txt").error, c.error);
        EXPECT_FALSE(fs::exists(dir / "new.txt"));
        // Written afresh for each case, so a file damaged by one case cannot affect the next.
        WriteFileBytes(dir / "old.txt", "older");
        EXPECT_EQ(WriteTextExport(in, dir / "old.txt").error, c.error);
        EXPECT_EQ(ReadFileBytes(dir / "old.txt"), "older");
    }
    EXPECT_EQ(TextExportFileName("/d/a"), "/d/a.txt");
    // An extension already there in capitals is kept and no second one is added.
    EXPECT_EQ(TextExportFileName("/d/a.TXT"), "/d/a.TXT");
}
