// labels: memory
// Interval and value labels: how the builders name, own and sort them, the
// by-name functions, and what each draw type puts on a real window surface.
#include <gtest/gtest.h>
#include <slang.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "legend_plot.h"

namespace {

constexpr int kRed = 0x0000FF;  // COLORREF 0x00BBGGRR
constexpr int kBlue = 0xFF0000;

struct Labels : ::testing::Test {
    LegendPlot plot{"plan&labels", DATAFLOAT::kLegendAndLabels};
    LINK* list() { return plot.c->LinkCurrent(); }

    void SetUp() override {
        plot.Flat(200);
        plot.c->Draw(0, 0);  // lays the legend out; nothing to see yet
    }
    LABELINTERV* AddX(const char* name, float position, char type, float textOrdinat = 200) {
        return Make_LabX(name, plot.c, kRed, 1, 1, position, type, "TXT", nullptr, kBlue,
                         textOrdinat);
    }
    void Redraw() {
        plot.canvas.Image().fill(Qt::white);
        plot.c->Draw(0, 0);
    }
    int RedInColumn(int a) const {
        const QPoint top = LegendPlot::At(a, 400);
        return plot.Count(QRect(top.x(), top.y(), 1, 400), LegendPlot::Red);
    }
    int BlueNear(int a, int o) const {
        const QPoint p = LegendPlot::At(a, o);
        return plot.Count(QRect(p.x() - 2, p.y() - 30, 60, 60), LegendPlot::Blue);
    }
};

TEST_F(Labels, BuilderNamesOwnsAndSortsTheLabels) {
    for (auto [name, position] :
         std::vector<std::pair<const char*, float>>{{"end", 30}, {"beg", 10}, {"mid", 20}})
        ASSERT_NE(AddX(name, position, 3), nullptr);

    const std::string series = plot.c->NameStr();
    const std::vector<std::string> expected = {"beg&" + series, "mid&" + series, "end&" + series};
    ASSERT_EQ(list()->NumbElements(), 4UL);
    for (unsigned long i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list()->GetIndex(i), float(i * 10));
        auto* label = dynamic_cast<LABELINTERV*>(*list()->GetLabel(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->NameStr(), expected[i - 1]);
        EXPECT_EQ(FindNamed(expected[i - 1]), label);  // under the root
        EXPECT_EQ(label->First, float(i * 10));
        EXPECT_EQ(label->Second, float(i * 10));
        PENCIL* pen = label->PencilCurrent();
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->NameStr(), expected[i - 1] + "&pencil");
        EXPECT_EQ(static_cast<const char*>(pen->Block()), series);
        EXPECT_EQ(pen->Owner(), label);
        EXPECT_EQ(label->Owner(), list());
    }
    // A label made without a font gets the default one, underlined.
    const LF f = AddX("x", 5, 3)->GetTypeFontText();
    EXPECT_EQ(f.HEIGHT, 21);
    EXPECT_EQ(f.WIDTH, 7);
    EXPECT_EQ(f.UNDERLINE, 1);
    EXPECT_STREQ(f.FACENAME, "courier new cyr");

    // Deleting the list's records deletes the labels and their pens.
    list()->DelLabel(1UL, list()->NumbElements() - 1);
    EXPECT_EQ(FindNamed(expected[0]), nullptr);
    EXPECT_EQ(FindNamed(expected[0] + "&pencil"), nullptr);
}

TEST_F(Labels, ByNameFunctionsTouchOnlyLabels) {
    const std::string x = "x&" + plot.c->NameStr(), y = "y&" + plot.c->NameStr();
    AddX("x", 100, 3);
    Make_LabY("y", plot.c, kRed, 1, 1, 50, 3, "ignored", nullptr, kBlue, 0, 10, 20);

    SetTypeDraw(x, 5);
    EXPECT_EQ(GetTypeDraw(x), 5);
    // A pen bears a label-like name; no object bears the other.
    for (const std::string& other : {x + "&pencil", std::string("nobody")}) {
        SCOPED_TRACE(other);
        SetTypeDraw(other, 6);
        EXPECT_EQ(GetTypeDraw(other), 0);
        SetValue_LabY(other, 1, 2);
        float a = -1, b = -1;
        GetValue_LabY(other, a, b);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
    }

    // Value labels move without re-sorting the list; interval labels too.
    for (const std::string& name : {y, x}) {
        SCOPED_TRACE(name);
        SetValue_LabY(name, 70, 80);
        float a = 0, b = 0;
        GetValue_LabY(name, a, b);
        EXPECT_EQ(a, 70);
        EXPECT_EQ(b, 80);
    }
    EXPECT_EQ(list()->GetIndex(1UL), 50);
}

TEST_F(Labels, DrawTypesOfIntervalLabels) {
    const struct {
        char type;
        bool firstLine, secondLine, text, textAtTop;
    } cases[] = {
        {2, false, false, false, false}, {3, true, true, false, false},
        {4, true, true, true, false},    {5, false, false, true, false},
        {6, true, false, true, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.type));
        LABELINTERV* label = AddX("t", 100, t.type, 150);
        label->Second = 400;
        Redraw();
        EXPECT_EQ(RedInColumn(100) > 300, t.firstLine);
        EXPECT_EQ(RedInColumn(400) > 300, t.secondLine);
        EXPECT_EQ(BlueNear(100, 150) > 10, t.text && !t.textAtTop);
        EXPECT_EQ(BlueNear(100, 385) > 10, t.textAtTop);
        EXPECT_EQ(RedInColumn(250), 0);
        list()->DelLabel(1UL, 1UL);
    }
}

TEST_F(Labels, OnlyPositionsInsideTheWindowAreDrawn) {
    const struct {
        float first, second;
        bool firstLine, secondLine, text;
    } cases[] = {
        {-50, 300, false, true, false},  // first outside, second inside
        {300, 700, true, false, true},
        {-50, 700, false, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.first);
        LABELINTERV* label = AddX("w", t.first, 4, 150);
        label->Second = t.second;
        Redraw();
        EXPECT_EQ(RedInColumn(300) > 300, t.firstLine || t.secondLine);
        EXPECT_EQ(BlueNear(300, 150) > 10, t.text);
        list()->DelLabel(1UL, 1UL);
    }
}

TEST_F(Labels, AfterAScrollOnlyTheExposedStripIsDrawnAgain) {
    AddX("s", 100, 3)->Second = 610;  // just past the window
    Redraw();
    // Scrolled 20 points: the picture moves 20 points to the left and only
    // the last 20 points of the window, where 610 now shows, are drawn again.
    plot.s->ScrollPoint(20, 0, 0, 0, 600, 400);
    plot.canvas.Image().fill(Qt::white);
    plot.c->Draw(0, 0);
    EXPECT_EQ(RedInColumn(80), 0);
    EXPECT_GT(RedInColumn(590), 300);
}

TEST_F(Labels, ValueLabelsDrawHorizontalLinesAndNoText) {
    const float whole = std::bit_cast<float>(LABELYINTERV::kWholeWidth);
    const float centreWhole = std::bit_cast<float>(LABELYINTERV::kWholeCentre);
    const struct {
        float width, centre;
        int from, to;  // expected extent of the lines
    } cases[] = {{whole, centreWhole, 0, 600}, {100, 300, 250, 350}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.from);
        LABELYINTERV* label = Make_LabY("v", plot.c, kRed, 1, 1, 120, 3, "no text", nullptr, kBlue,
                                        0, t.width, t.centre);
        label->Second = 330;
        Redraw();
        for (int o : {120, 330}) {
            const QPoint a = LegendPlot::At(t.from, o), b = LegendPlot::At(t.to, o);
            EXPECT_GE(plot.Count(QRect(a.x(), a.y(), b.x() - a.x(), 1), LegendPlot::Red),
                      t.to - t.from - 2);
            EXPECT_EQ(plot.Count(QRect(b.x() + 3, b.y() - 1, 600, 3), LegendPlot::Red), 0);
        }
        EXPECT_EQ(plot.Count(QRect(0, 0, 620, 420), LegendPlot::Blue), 0);
        list()->DelLabel(1UL, 1UL);
    }
}

TEST_F(Labels, ScriptAddsBorderLabelsWithOwnedPens) {
    ASSERT_EQ(SLang_load_string(const_cast<char*>("SetBorder(\"curve&plan&labels\", 30.0);"
                                                  "SetBorder(\"curve&plan&labels\", 10.0);")),
              0);
    ASSERT_EQ(list()->NumbElements(), 3UL);
    auto* first = dynamic_cast<LABELINTERV*>(*list()->GetLabel(1UL));
    auto* second = dynamic_cast<LABELINTERV*>(*list()->GetLabel(2UL));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->First, 10);  // sorted by position
    const std::string prefix = plot.c->NameStr() + "&интервал";
    const std::string a = second->NameStr(), b = first->NameStr();
    ASSERT_EQ(a.rfind(prefix, 0), 0u);
    EXPECT_EQ(std::stoul(b.substr(prefix.size())), std::stoul(a.substr(prefix.size())) + 1);
    EXPECT_EQ(first->GetTypeDraw(), 4);
    PENCIL* pen = first->PencilCurrent();
    EXPECT_EQ(pen->NameStr(), b + "&pencil");
    EXPECT_EQ(pen->STYLE, 2);
    EXPECT_EQ(pen->WIDTH, 1);

    // Scripts cannot delete a pen that belongs to a label.
    const std::string del = "variable r = Delete(\"" + pen->NameStr() + "\");";
    ASSERT_EQ(SLang_load_string(const_cast<char*>(del.c_str())), 0);
    EXPECT_EQ(FindNamed(pen->NameStr()), pen);
}

}  // namespace
