// labels: memory
// The read-back of the curve text tables on what an editor may leave: any
// bytes, tables cut anywhere, damaged cells. What parses is read, the rest
// skipped, nothing read outside the text.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "viewers/curvetextfile.h"

namespace {

const std::string kNone = grafon::ToCp1251("н");

std::string Table() {
    return grafon::ToCp1251("Время                         P                             \r\n") +
           kNone + std::string(29, ' ') + "1.000          5.00000        \r\n" +
           "2.500          -3.25000       " + kNone + std::string(29, ' ') + "\r\n";
}

}  // namespace

TEST(CurveTextParse, TablesAndDamagedCells) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::vector<TextPoints> columns;
    };
    const Case cases[] = {
        {Table(), {"Время", "P"}, {{{2.5f, -3.25f}}, {{1, 5}}}},
        // A lone "н" is a whole cell; a damaged cell is skipped, the next
        // one still lands in its own column.
        {"a b c\n" + kNone + " 1 2 3 4\nx 1 7 8 9 10\n",
         {"a", "b", "c"},
         {{}, {{1, 2}, {7, 8}}, {{3, 4}, {9, 10}}}},
        // Commas, a line without CR, a line cut short.
        {"a b\r\n1,5 2,5 3\n4", {"a", "b"}, {{{1.5f, 2.5f}}, {}}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const AllCurvesRead read = ReadAllCurvesText(c.text);
        EXPECT_EQ(read.names, c.names);
        EXPECT_EQ(read.columns, c.columns);
    }
    EXPECT_EQ(ReadSingleCurveText("P\r\nИНДЕКС ЗНАЧЕНИЕ\r\n1 2\r\n1e3 -4.5 junk\r\nnan 3\r\n5\r\n"
                                  "inf 1\r\n7 8"),
              (TextPoints{{1, 2}, {1000, -4.5f}, {7, 8}}));
}

TEST(CurveTextParse, NumbersAsTyped) {
    struct Case {
        const char* word;
        bool ok;
        float value;
    };
    const Case cases[] = {{"1.5", true, 1.5f}, {"-2,25", true, -2.25f}, {"+3", true, 3},
                          {"1e39", false, 0},  {"1.5x", false, 0},      {"", false, 0},
                          {"nan", false, 0},   {"--1", false, 0},       {".5", true, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        float v = 0;
        EXPECT_EQ(ParseTextNumber(c.word, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// Random bytes, and the table cut at every length, read without a fault;
// a cut table never gives more points than the whole one.
TEST(CurveTextParse, RandomAndCutText) {
    std::mt19937 random(22);
    const std::string alphabet = "0123456789.,-+eE н\r\n\t" + kNone + "abc";
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 300, ' ');
        for (char& ch : text)
            ch = round % 2 ? char(random()) : alphabet[random() % alphabet.size()];
        (void)ReadAllCurvesText(text);
        (void)ReadSingleCurveText(text);
    }
    const std::string table = Table();
    for (size_t n = 0; n <= table.size(); ++n) {
        // An exact copy, so that reading past its end is caught.
        const std::string cut(table.data(), n);
        const AllCurvesRead read = ReadAllCurvesText(cut);
        size_t points = 0;
        for (const TextPoints& p : read.columns) points += p.size();
        EXPECT_LE(points, 2u);
        EXPECT_LE(ReadSingleCurveText(cut).size(), 2u);
    }
}

// The cells carry printf's digits, rounding included.
TEST(CurveTextParse, CellsAsPrintfWritesThem) {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    DATAFLOAT* c = new_DATAFLOAT("cells&test", 256, GetHeadObj());
    const float values[] = {2.5f, -0.0f, 0.000005f, 123456789.0f, -3.4e38f, 1.0f / 3, 0.125f};
    float x = 1;
    for (float v : values) c->SetData(&v, x++);
    c->Sorting(nullptr);
    for (bool integers : {false, true}) {
        TextTable t;
        t.begin = 1;
        t.end = x;
        t.index = true;
        t.integers = integers;
        std::string expected =
            "v\r\n" + grafon::ToCp1251("ИНДЕКС              ЗНАЧЕНИЕ            ") + "\r\n";
        float i = 1;
        for (float v : values) {
            char row[256];
            std::snprintf(row, sizeof row, integers ? "%-20.5f%-20.0f\r\n" : "%-20.5f%-20.5f\r\n",
                          double(i++), double(v));
            expected += row;
        }
        EXPECT_EQ(SingleCurveText(*c, "v", t, TextElementRows::BelowEndElement), expected);
    }
    delete_DATAFLOAT(c);
}
