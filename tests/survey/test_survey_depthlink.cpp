// labels: memory
// Depth tables and linking a time survey to depth.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <functional>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "pointer_support.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "survey/coilcolumn.h"
#include "survey/depthlink.h"
#include "survey/presets.h"
#include "survey/valuelist.h"
#include "survey_support.h"

using namespace surveytest;
using namespace pointertest;

namespace {

// A depth table of (minutes, metres) pairs.
DATAFLOAT* DepthTable(const std::string& name, std::vector<std::pair<float, float>> points) {
    DATAFLOAT* d = new_DATAFLOAT(name, 4096, nullptr);
    for (auto [t, m] : points) d->SetData(&m, t);
    d->Sorting(nullptr);
    return d;
}

// Samples at whole minutes from..to, value = the minute.
void FillMinutes(DATA* c, int from, int to) {
    for (int i = from; i <= to; ++i) {
        const float v = float(i);
        c->SetData(&v, v);
    }
}

void Label(DATA* c, float at) {
    Make_LabX("LABEL", c, 0xFF, 1, 2, at, 3, nullptr, nullptr, 0, 0.0f);
}

std::vector<float> Indexes(DATA* c) {
    std::vector<float> out;
    for (unsigned long i = 1; i < c->NumbElements(); ++i) out.push_back(c->GetIndex(i, 1));
    return out;
}

std::vector<float> Values(DATAFLOAT* c) {
    std::vector<float> out;
    for (unsigned long i = 1; i < c->NumbElements(); ++i)
        out.push_back(DATAFLOAT::ReadValue(c->GetData(i, 1)));
    return out;
}

std::vector<float> Range(float from, float to) {
    std::vector<float> out;
    for (float x = from; x <= to; x += 1) out.push_back(x);
    return out;
}

}  // namespace

// The interval to link comes from the last complete label pair, or the
// whole series, and never reaches past the series.
TEST(DepthLink, IntervalOfTheTimeSeries) {
    struct Case {
        const char* what;
        std::vector<float> labels;
        float lo, hi;
    };
    const Case cases[] = {
        {"two pairs: the last", {10, 20, 30, 40}, 30, 40},
        {"pair and a lone label", {40, 30, 45}, 30, 40},
        {"one label only: everything", {25}, 0, 50},
        {"no labels: everything", {}, 0, 50},
        {"a pair past the end", {45, 70}, 45, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DATAFLOAT* t = new_DATAFLOAT("Время&interval", 4096, nullptr);
        FillMinutes(t, 0, 50);
        t->Sorting(nullptr);
        for (float at : c.labels) Label(t, at);
        const std::optional<DepthInterval> iv = LinkInterval(t);
        ASSERT_TRUE(iv);
        EXPECT_FLOAT_EQ(iv->lo, c.lo);
        EXPECT_FLOAT_EQ(iv->hi, c.hi);
        delete_DATAFLOAT(t);
    }
    DATAFLOAT* bare = new_DATAFLOAT("Время&bare", 64, nullptr);
    EXPECT_FALSE(LinkInterval(bare));
    delete_DATAFLOAT(bare);
}

// Re-indexing one series against tables that cover it, miss it or turn
// back on themselves.
TEST(DepthLink, SeriesAgainstDepthTables) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> table;
        DepthInterval interval;
        std::vector<float> depths;  // the indexes left, in order
        std::vector<float> values;  // their values (the minutes they came from)
    };
    const Case cases[] = {
        {"inside the interval only",
         {{0, 100}, {60, 160}},
         {30, 40},
         Range(130, 140),
         Range(30, 40)},
        {"limited by the table", {{5, 200}, {25, 220}}, {0, 50}, Range(200, 220), Range(5, 25)},
        {"table wholly after", {{60, 100}, {90, 130}}, {0, 50}, {}, {}},
        {"table wholly before", {{-30, 100}, {-10, 120}}, {0, 50}, {}, {}},
        // Down to 110 m and back up: the way up lands on depths already
        // passed, and each depth keeps its first sample.
        {"down and up again",
         {{0, 100}, {10, 110}, {20, 100}},
         {0, 20},
         Range(100, 110),
         Range(0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DATAFLOAT* s = new_DATAFLOAT("U&table", 4096, nullptr);
        FillMinutes(s, 0, 50);
        s->Sorting(nullptr);
        const float null = s->NullFloat();
        DATAFLOAT* d = DepthTable("Глубина&table", c.table);
        unsigned long walked = 0;
        LinkSeriesToDepth(s, *d, c.interval, [&](unsigned long n) { walked += n; });
        EXPECT_EQ(Indexes(s), c.depths);
        EXPECT_EQ(Values(s), c.values);
        // Record 0 is still the null record.
        EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(s->NullValue()), null);
        EXPECT_LE(walked, 51u);
        delete_DATAFLOAT(s);
        delete_DATAFLOAT(d);
    }
}

class DepthLinkWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        DataFolder = dir_.path() / "Данные";
        RecordDialogStartDelayMs = 0;
    }
    void TearDown() override { ResetIo(); }

    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> oldData_{DataFolder};
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
};

// "ПГ" with labels at 10 and 20 and at 30 and 40 minutes: only 30 to 40 is
// linked, against the depth table; the labels and the table go, the axis
// reads depth and the record 0 of every curve stays.
TEST_F(DepthLinkWindow, LinksTheLastMarkedInterval) {
    auto w = Shown(CreateLof3SSurveyWindow("link", 0));
    DATAFLOAT* time = CurveOf(w.get(), "Время");
    DATAFLOAT* u = CurveOf(w.get(), "U,В");
    FillMinutes(time, 0, 50);
    FillMinutes(u, 0, 50);
    for (float at : {10.f, 20.f, 30.f, 40.f}) Label(time, at);
    DepthTable("Глубина&" + w->PlotPlanName(), {{0, 1000}, {100, 1100}});
    SetRowValue(w->ValueListEditor, "Время записи", "0:00:10:00");
    w->Paint();
    QTest::mouseClick(w->LinkDepthAction, Qt::LeftButton);

    for (DATAFLOAT* c : {time, u}) {
        EXPECT_EQ(Indexes(c), Range(1030, 1040));
        EXPECT_EQ(Values(c), Range(30, 40));
        EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(c->NullValue()), c->NullFloat());
        EXPECT_STREQ(c->TypeIndex(), "глубина");
        EXPECT_EQ(c->LegParam().TYPEDRAWA, 3);
    }
    EXPECT_EQ(time->LegParam().TITLEA.value_or(""), "Глубина");
    EXPECT_EQ(time->LinkCurrent()->NumbElements(), 1u);
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("Глубина&" + w->PlotPlanName()), nullptr);
    EXPECT_EQ(FindRow(w->ValueListEditor, "Время записи"), -1);
    EXPECT_TRUE(w->isEnabled());
    // The plot now spans the linked depths.
    PLANSHET* s = u->PlanshetCurrent();
    EXPECT_NEAR(u->Point2PhysA(0, s, 0), 1030, 0.5);
}

// Without a depth table "ПГ" changes no curve.
TEST_F(DepthLinkWindow, NothingLinkedWithoutADepthTable) {
    auto w = Shown(CreateLof3SSurveyWindow("nodepth", 0));
    DATAFLOAT* time = CurveOf(w.get(), "Время");
    FillMinutes(time, 0, 20);
    Label(time, 5);
    Label(time, 15);
    w->LinkDepthActionClick();
    EXPECT_EQ(Indexes(time), Range(0, 20));
    EXPECT_EQ(time->LinkCurrent()->NumbElements(), 3u);
    EXPECT_STRNE(time->TypeIndex(), "глубина");
}

// The column view of a ВЕРОН survey keeps no records: its coil series is
// re-indexed and shortened instead, and the decay list then follows depth.
TEST_F(DepthLinkWindow, CoilSeriesFollowsItsColumnView) {
    auto w = Shown(CreateVeronSurveyWindow("link", 0));
    DATAFLOAT* time = CurveOf(w.get(), "Время");
    FillMinutes(time, 0, 40);
    auto* coil = FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName());
    for (int r = 0; r <= 40; ++r) {
        float row[27];
        for (int c = 0; c < 27; ++c) row[c] = float(100 * r + c);
        coil->SetData(row, float(r));
    }
    Label(time, 10);
    Label(time, 20);
    DepthTable("Глубина&" + w->PlotPlanName(), {{0, 500}, {40, 540}});
    w->LinkDepthActionClick();
    EXPECT_EQ(Indexes(coil), Range(510, 520));
    EXPECT_NE(std::strstr(coil->TypeIndex(), "глубина"), nullptr);
    DATAFLOAT* view = CurveOf(w.get(), "ЛМ");
    EXPECT_EQ(view->NumbElements(), 12u);
    EXPECT_FLOAT_EQ(view->GetIndex(1UL, 1), 510);

    w->AUTOSCRL->setChecked(false);
    SetRowValue(w->ValueListEditor, "Глубина", "515.00");
    w->ShowCoilDecayAtCursor();
    EXPECT_EQ(RowValue(w->SPAD_ValueListEditor, "A3"), "1503");
}

// "Г" asks the record dialog for a new depth table; closing the dialog keeps
// the old one.
TEST_F(DepthLinkWindow, LoadingDepthClosedWithoutAChoice) {
    auto w = Shown(CreateLof3SSurveyWindow("load", 0));
    FillMinutes(CurveOf(w.get(), "U,В"), 0, 10);
    DepthTable("Глубина&" + w->PlotPlanName(), {{0, 10}, {10, 20}});
    DialogScript script({Press("CancelBtn")});
    QTest::mouseClick(w->AddDepthAction, Qt::LeftButton);
    EXPECT_EQ(script.shown, std::vector<std::string>{"Загрузка глубины"});
    DATAFLOAT* kept = FindNamedAs<DATAFLOAT>("Глубина&" + w->PlotPlanName());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->NumbElements(), 3u);
    EXPECT_EQ(SAVEDATSETUP, nullptr);
}

// End to end: "Г" loads a ".dp" table through the record dialog, "ПГ" links
// the survey with it.
TEST_F(DepthLinkWindow, LoadsADpTableAndLinksWithIt) {
    auto w = Shown(CreateLof3SSurveyWindow("dp", 0));
    DATAFLOAT* time = CurveOf(w.get(), "Время");
    DATAFLOAT* u = CurveOf(w.get(), "U,В");
    FillMinutes(time, 0, 10);
    FillMinutes(u, 0, 10);
    testsupport::TempDir dir;
    std::string rows;
    for (int m = 0; m <= 10; ++m)
        rows += "12:" + std::to_string(m) + ":00 1 2 3 " + std::to_string(700 + 2 * m) + "\r\n";
    testsupport::WriteFileBytes(dir / "run.dp", rows);
    const std::string file = (dir / "run.dp").string();
    {
        DialogScript script({[file](QDialog& d) {
            d.findChild<QRadioButton*>("RadioButtonFile")->click();
            Edit(d, "PATHOFFILE")->setText(QString::fromStdString(file));
            Click(d, "OKBtn");
        }});
        QTest::mouseClick(w->AddDepthAction, Qt::LeftButton);
        EXPECT_TRUE(script.messages.empty());
    }
    DATAFLOAT* depth = FindNamedAs<DATAFLOAT>("Глубина&" + w->PlotPlanName());
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->NumbElements(), 12u);
    QTest::mouseClick(w->LinkDepthAction, Qt::LeftButton);
    EXPECT_EQ(Indexes(u),
              (std::vector<float>{700, 702, 704, 706, 708, 710, 712, 714, 716, 718, 720}));
    EXPECT_STREQ(u->TypeIndex(), "глубина");
}
