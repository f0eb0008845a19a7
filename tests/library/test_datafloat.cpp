// The float curve as a function of its index, its ordering, its builder,
// key setters and the functions that find series by name (from the program
// and from scripts).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/support.h"
#include "float_series.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/slang.h"
#include "grafon/windowcanvas.h"

namespace {

constexpr float kNull = 4294967296.0f;  // 2^32, the curve's null value

DATAFLOAT* Curve(const std::string& name, std::initializer_list<std::pair<float, float>> points) {
    auto* c = new DATAFLOAT(name, 0, nullptr);
    for (auto [x, v] : points) c->SetData(&v, x);
    c->Sorting(nullptr);
    return c;
}

bool IsNull(float v) {
    return std::bit_cast<uint32_t>(v) == DATA::kNoValueBits;
}

TEST(DataFloat, InterpolatesBetweenRecordsAndExtrapolatesInMode2) {
    std::unique_ptr<DATAFLOAT> c(Curve("curve&interp", {{1, 10}, {2, 20}, {4, 40}}));
    const struct {
        float x;
        int mode;
        float expected;
    } cases[] = {
        {3, 1, 30},    {2, 1, 20},    {1, 1, 10}, {4, 1, 40}, {1.5f, 0, 15}, {5, 0, kNull},
        {5, 1, kNull}, {0, 1, kNull}, {5, 2, 50}, {0, 2, 0},  {3, 2, 30},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "x " << t.x << " mode " << t.mode);
        EXPECT_FLOAT_EQ(c->Value(t.x, t.mode), t.expected);
        // The series interface answers the same through its pointer.
        EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(c->GetData(t.x, t.mode)), t.expected);
    }
}

TEST(DataFloat, NullValuesBreakTheCurveAndShortCurvesAreGuarded) {
    std::unique_ptr<DATAFLOAT> gap(Curve("curve&gap", {{1, 10}, {2, kNull}, {3, 30}, {4, 40}}));
    for (float x : {1.0f, 1.5f, 2.0f, 2.5f}) EXPECT_TRUE(IsNull(gap->Value(x, 1))) << x;
    EXPECT_FLOAT_EQ(gap->Value(3.5f, 1), 35);

    // Two records at the same index: the value of the one found, no division.
    std::unique_ptr<DATAFLOAT> same(Curve("curve&same", {{1, 10}, {2, 20}, {2, 30}, {3, 40}}));
    const float at2 = same->Value(2, 1);
    EXPECT_TRUE(at2 == 20 || at2 == 30) << at2;

    // With one record: its value at its index, and to its left in mode 2.
    std::unique_ptr<DATAFLOAT> one(Curve("curve&one", {{5, 7}}));
    EXPECT_FLOAT_EQ(one->Value(5, 1), 7);
    EXPECT_FLOAT_EQ(one->Value(4, 2), 7);
    EXPECT_TRUE(IsNull(one->Value(6, 2)));
    EXPECT_TRUE(IsNull(one->Value(4, 1)));

    // Two records, one of them null: no interpolation towards the marker.
    std::unique_ptr<DATAFLOAT> two(Curve("curve&two", {{1, 10}, {2, kNull}}));
    EXPECT_TRUE(IsNull(two->Value(1.5f, 1)));

    std::unique_ptr<DATAFLOAT> empty(Curve("curve&empty", {}));
    EXPECT_TRUE(IsNull(empty->Value(0, 2)));
}

TEST(DataFloat, CompareOrdersFloats) {
    DATAFLOAT c("curve&compare", 0, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float a, b;
        int expected;
    } cases[] = {{0.0f, -0.0f, 2}, {1, 2, -1},  {2, 1, 1},
                 {1, 1, 0},        {nan, 1, 2}, {kNull, kNull, 0}};
    for (const auto& t : cases) EXPECT_EQ(c.Compare(&t.a, &t.b), t.expected) << t.a << " " << t.b;
    const float one = 1;
    EXPECT_EQ(c.Compare(&one, nullptr), 2);
}

TEST(DataFloat, SortingRecomputesAllExtremes) {
    DATAFLOAT c("curve&sort", 0, nullptr);
    for (auto [x, v] : {std::pair{3.0f, 5.0f}, {1.0f, 9.0f}, {2.0f, -1.0f}}) c.SetData(&v, x);
    EXPECT_FALSE(c.Ordered());
    c.Sorting(nullptr);
    EXPECT_TRUE(c.Ordered());
    EXPECT_EQ(c.MinIndexRecord(), 1u);
    EXPECT_EQ(c.MaxIndexRecord(), 3u);
    EXPECT_EQ(c.MaxValueRecord(), 1u);  // 9 at index 1
    EXPECT_EQ(c.MinValueRecord(), 2u);  // -1 at index 2
    // Replacing the records sorts them.
    const float recs[] = {7, 1, 6, 2};
    c.SetDataPointer(recs, 2);
    EXPECT_EQ(c.GetIndex(1UL, 0), 6);
    EXPECT_FLOAT_EQ(c.Value(6.5f, 1), 1.5f);

    // Records written in place and marked as edited are rescanned by the
    // tuning; without a change it keeps what it found.
    auto* records = static_cast<float*>(c.GetDataPointer());
    records[2 * 2 + 1] = 100;  // the value at index 7
    c.Edited();
    c.MaxMinTune();
    EXPECT_EQ(DATAFLOAT::ReadValue(c.MaxValue()), 100);
    c.MaxMinTune();
    EXPECT_EQ(c.MaxValueRecord(), 2u);
    // An index moved out of order is sorted even by the sorting that passes
    // over records left as they were.
    c.SetIndex(0.5f, 2UL);
    c.SortingIfChanged();
    EXPECT_EQ(c.GetIndex(1UL, 0), 0.5f);
    EXPECT_EQ(c.MinIndexRecord(), 1u);
    EXPECT_EQ(DATAFLOAT::ReadValue(c.GetData(1UL, 0)), 100);
}

// A float curve rescans its extremes without a call per record, and takes
// them from records summarised where they were made; either way it must
// name the very records the series base names with the same order: nulls
// left out, not-a-number values and indices, 0.0 against -0.0, ties.
TEST(DataFloat, ExtremesAsTheSeriesBaseFindsThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {3, -1, 0.0f, -0.0f, kNull, nan, 7, 7, -1, 2.5f};
    const float indices[] = {5, 1, 2, 2, nan, 9, 0.5f, 4, 3, 8};
    uint32_t seed = 5;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        DATAFLOAT curve("curve&extremes", 0, nullptr);
        DATAFLOAT taken("taken&extremes", 0, nullptr);
        FloatSeries base("base&extremes");
        base.NullValue(&kNull);
        std::vector<float> records;
        for (int k = 0, n = 1 + next(30); k < n; ++k) {
            const float x = indices[next(10)], v = values[next(10)];
            curve.SetData(&v, x);
            base.Add(x, v);
            records.insert(records.end(), {x, v});
        }
        // Appended in two pieces, as a reader appends: the curve's inline
        // comparisons name what the base's calls name.
        DATAFLOAT appended("appended&extremes", 0, nullptr);
        FloatSeries appendedBase("appended-base&extremes");
        const size_t cut = size_t(next(int(records.size() / 2) + 1)) * 2;
        for (DATA* s : {static_cast<DATA*>(&appended), static_cast<DATA*>(&appendedBase)}) {
            s->AddDataBuf(records.data(), cut / 2);
            s->AddDataBuf(records.data() + cut, (records.size() - cut) / 2);
        }
        EXPECT_EQ(appended.Ordered(), appendedBase.Ordered());
        EXPECT_EQ(appended.MaxValueRecord(), appendedBase.MaxValueRecord());
        EXPECT_EQ(appended.MinValueRecord(), appendedBase.MinValueRecord());
        EXPECT_EQ(appended.MaxIndexRecord(), appendedBase.MaxIndexRecord());
        EXPECT_EQ(appended.MinIndexRecord(), appendedBase.MinIndexRecord());
        for (bool sorted : {false, true}) {
            if (sorted) curve.Sorting(nullptr), base.Sorting(nullptr);
            EXPECT_EQ(curve.MaxValueRecord(), base.MaxValueRecord());
            EXPECT_EQ(curve.MinValueRecord(), base.MinValueRecord());
            EXPECT_EQ(curve.MaxIndexRecord(), base.MaxIndexRecord());
            EXPECT_EQ(curve.MinIndexRecord(), base.MinIndexRecord());
        }
        PreparedRecords prepared;
        const unsigned long n = records.size() / 2;
        std::copy(records.begin(), records.end(), static_cast<float*>(prepared.Reserve(n)));
        prepared.SetCount(n);
        prepared.SortByIndex();
        prepared.SummariseFloats();
        ASSERT_TRUE(taken.TakeRecords(std::move(prepared)));
        // One record is not sorted and its summary not taken.
        EXPECT_EQ(taken.SummaryTaken(), n > 1);
        EXPECT_EQ(taken.MaxValueRecord(), base.MaxValueRecord());
        EXPECT_EQ(taken.MinValueRecord(), base.MinValueRecord());
        EXPECT_EQ(taken.MaxIndexRecord(), base.MaxIndexRecord());
        EXPECT_EQ(taken.MinIndexRecord(), base.MinIndexRecord());
    }

    // A summary found against another null value than the curve's is not
    // taken: the curve finds its extremes itself.
    DATAFLOAT other("other&extremes", 0, nullptr);
    const float zero = 0;
    other.NullValue(&zero);
    PreparedRecords prepared;
    const float recs[] = {1, 0, 2, 5, 3, -4};
    std::copy(std::begin(recs), std::end(recs), static_cast<float*>(prepared.Reserve(3)));
    prepared.SetCount(3);
    prepared.SortByIndex();
    prepared.SummariseFloats();
    ASSERT_TRUE(other.TakeRecords(std::move(prepared)));
    EXPECT_FALSE(other.SummaryTaken());
    EXPECT_EQ(other.MaxValueRecord(), 2u);
    EXPECT_EQ(other.MinValueRecord(), 3u);
}

// A long curve made ready on another thread is summarised by blocks there,
// so that its first drawing reads the summary rather than making it on the
// window's thread; a curve that had to sort what it took must make its own,
// since the one made no longer describes its records.
TEST(DataFloat, TakesTheBlockSummaryOfRecordsItKeepsWhereTheyLie) {
    constexpr unsigned long kRecords = 50000;
    for (const bool sortedAhead : {true, false}) {
        SCOPED_TRACE(sortedAhead);
        PreparedRecords prepared;
        auto* r = static_cast<float*>(prepared.Reserve(kRecords));
        for (unsigned long k = 0; k < kRecords; ++k) {
            r[2 * k] = float(sortedAhead ? k : kRecords - k);
            r[2 * k + 1] = std::sin(float(k) / 100.0f);
        }
        prepared.SetCount(kRecords);
        if (sortedAhead) prepared.SortByIndex();
        prepared.SummariseFloats();
        DATAFLOAT curve("curve&blocks", 0, nullptr);
        ASSERT_TRUE(curve.TakeRecords(std::move(prepared)));
        EXPECT_EQ(curve.SummaryBytes() > 0, sortedAhead);
    }
}

TEST(DataFloat, OwnsItsLegendPenAndLabelList) {
    auto* c = new DATAFLOAT("curve&owned", 0, nullptr);
    ASSERT_NE(c->LegendFlt(), nullptr);
    EXPECT_EQ(FindNamed("LEGENDAFLT&curve&owned", "LEGENDFLT"), c->LegendFlt());
    EXPECT_EQ(c->LegendFlt()->Curve, c);
    Objpencil("pen&owned");
    CurrentPencil("curve&owned", "pen&owned");
    EXPECT_EQ(c->PencilCurrent(), FindNamed("pen&owned"));
    delete_DATAFLOAT(c);
    for (const char* name : {"LEGENDAFLT&curve&owned", "pen&owned", "LINK&curve&owned"})
        EXPECT_EQ(FindNamed(name), nullptr) << name;
}

struct Builder : ::testing::Test {
    grafon::WindowCanvas window{QSize(200, 100)};
    PLANSHETWINDOWS98HND* surface = nullptr;
    void SetUp() override {
        make_plan plan;
        plan.planshet = "plan&build";
        const char* e[] = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        for (int i = 0; i < 12; ++i) plan.expression[size_t(i)] = e[i];
        plan.width = 200;
        plan.height = 100;
        plan.hwnd = &window;
        surface = Make_Plan(&plan);
    }
    void TearDown() override { delete_PLANSHETWINDOWS98HND(surface); }
};

TEST_F(Builder, ZeroRecordBuildsAnAttachedCurveWithAnEmptyPrefixPen) {
    make_datafloat r;
    r.series = "depth";
    r.planshet = "plan&build";
    DATAFLOAT* c = Make_DataFloatVis(&r);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Name(), "depth&plan&build");
    EXPECT_EQ(c->NumbElements(), 1u);  // capacity 0 keeps the null record
    EXPECT_EQ(c->PlanshetCurrent(), surface);
    PENCIL* pen = c->PencilCurrent();
    ASSERT_NE(pen, nullptr);
    EXPECT_STREQ(pen->Name(), "depth&plan&build");
    EXPECT_EQ(pen->WIDTH, 0);
    EXPECT_EQ(pen->COLOR, 0);
    EXPECT_EQ(pen->STYLE, 0);
    const DrawBlockFlt* b = c->Block();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TYPEDRAW, 0);
    EXPECT_EQ(b->SCALEA, 0);
    EXPECT_EQ(c->Draw(0, 0), 0);  // draw type 0: nothing

    // The same name finds the curve as a series and the pen as a pen.
    const float v = 3, x = 1;
    EXPECT_EQ(Set("depth&plan&build", &v, &x), 1u);
    EXPECT_EQ(c->NumbElements(), 2u);
    const float scale = 2.5f;
    DataDrawFltPencil("depth&plan&build", "SCALEO", &scale);
    EXPECT_EQ(c->Block()->SCALEO, 2.5f);
    delete_DATAFLOAT(c);
}

TEST_F(Builder, RecordFieldsReachPenBlockAndLegend) {
    make_datafloat r;
    r.series = "gr";
    r.planshet = "plan&build";
    r.capacity = 800;
    r.pencilPrefix = "pen:";
    r.penWIDTH = 2;
    r.penCOLOR = 0x0000FF;
    r.penSTYLE = 1;
    r.TYPEDRAW = 7;
    r.BEGGRENA = 10;
    r.BEGGRENO = -5;
    r.SCALEA = 0.5f;
    r.SCALEO = 4;
    r.valueFont = {"Arial", 12, 5, 900, 900};
    r.COLORA = 0x112233;
    r.DELTAB = 2.5f;
    r.TITLEA = "Время";
    r.TITLEO = "~";
    r.TYPEDRAWA = 1;
    r.WIDTHFRAME = 3;
    r.fontTITLEAB = {"Serif", 8, 1, 0, 0};
    r.fontTITLEOB = {"Mono", 9, 2, 450, 900};
    DATAFLOAT* c = Make_DataFloatVis(&r);
    EXPECT_EQ(c->Capacity(), 800u);
    PENCIL* pen = c->PencilCurrent();
    EXPECT_STREQ(pen->Name(), "pen:gr&plan&build");
    EXPECT_EQ(pen->WIDTH, 2);
    EXPECT_EQ(pen->COLOR, 0x0000FF);
    const DrawBlockFlt* b = c->Block();
    EXPECT_EQ(b->TYPEDRAW, 7);
    EXPECT_EQ(b->BEGGRENA, 10);
    EXPECT_EQ(b->BEGGRENO, -5);
    EXPECT_EQ(b->SCALEA, 0.5f);
    EXPECT_EQ(b->SCALEO, 4);
    EXPECT_STREQ(b->FONT.FACENAME, "Arial");
    EXPECT_EQ(b->FONT.HEIGHT, 12);
    EXPECT_EQ(b->FONT.ESCAPEMENT, 900);
    const DataFloatLegParams& lp = c->LegParam();
    EXPECT_EQ(lp.COLORA, 0x112233);
    EXPECT_EQ(lp.DELTAB, 2.5f);
    EXPECT_EQ(lp.TITLEA, "Время");
    EXPECT_EQ(lp.TITLEO, "~");
    EXPECT_EQ(lp.TYPEDRAWA, 1);
    EXPECT_EQ(c->LegendFlt()->WIDTHFRAME, 3);
    ASSERT_TRUE(lp.FONTOB && lp.FONTAB && lp.FONTA);
    EXPECT_STREQ(lp.FONTOB->FACENAME, "Mono");  // its own fields, not the TITLEAB ones
    EXPECT_EQ(lp.FONTOB->ORIENTATION, 450);
    EXPECT_EQ(lp.FONTOB->ESCAPEMENT, 900);
    EXPECT_STREQ(lp.FONTAB->FACENAME, "Serif");

    // Applying a record again attaches a new pen; the old one stays.
    r.pencilPrefix = "other:";
    EXPECT_EQ(Set_DataFloatVisParam(c, &r), c);
    EXPECT_STREQ(c->PencilCurrent()->Name(), "other:gr&plan&build");
    EXPECT_EQ(FindNamed("pen:gr&plan&build", "PENCIL"), pen);
    delete_DATAFLOAT(c);
    delete_PENCIL(pen);
}

TEST(KeySetters, DrawBlockAndLegendKeys) {
    PENCIL pen("pen&keys");
    const int32_t weight = 700;
    DataDrawFltPencil("pen&keys", "WEIGHT", &weight);
    const DrawBlockFlt* b = DrawBlockOf(&pen);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FONT.WEIGHT, 700);
    EXPECT_EQ(b->TYPEDRAW, 0);
    EXPECT_EQ(b->SCALEO, 0);
    const unsigned char italic = 1;
    DataDrawFltPencil("pen&keys", "ITALIC", &italic);
    DataDrawFltPencil("pen&keys", "weight", &italic);  // keys are exact
    EXPECT_EQ(b->FONT.ITALIC, 1);
    EXPECT_EQ(b->FONT.WEIGHT, 700);

    DATAFLOAT c("curve&keys", 0, nullptr);
    DataFloatTypeFont("curve&keys", "HEIGHT", &weight);  // no pen yet: nothing
    Objpencil("pen&keys2");
    CurrentPencil("curve&keys", "pen&keys2");
    DataDrawFltPencil("pen&keys2", "TYPEDRAW", &weight);
    DataFloatTypeFont("curve&keys", "HEIGHT", &weight);
    EXPECT_EQ(c.Block()->FONT.HEIGHT, 700);
    const std::string longTitle(3000, 'x');
    DataFloatLegParam("curve&keys", "TITLEA", "first");
    DataFloatLegParam("curve&keys", "TITLEA", longTitle.c_str());  // replaces, whole
    EXPECT_EQ(c.LegParam().TITLEA, longTitle);
    const char typeDraw = 2;
    DataFloatLegParam("curve&keys", "TYPEDRAWA", &typeDraw);
    EXPECT_EQ(c.LegParam().TYPEDRAWA, 2);
    DataFloatLegParamTypeFont("curve&keys", "TITLEOS", "FACENAME", "DejaVu Sans");
    ASSERT_TRUE(c.LegParam().FONTOS);
    EXPECT_STREQ(c.LegParam().FONTOS->FACENAME, "DejaVu Sans");
    DataFloatLegParamTypeFont("curve&keys", "TITLEX", "HEIGHT", &weight);  // unknown title
    EXPECT_FALSE(c.LegParam().FONTO);
}

// Every by-name function leaves alone objects of other classes that bear
// the name, and does nothing for a name nobody bears.
TEST(ByName, OtherClassesAreIgnored) {
    PENCIL pen("only&pen");
    DATAFLOAT curve("only&curve", 0, nullptr);
    const float v = 5, x = 1;
    const int32_t one = 1;
    for (const char* name : {"only&pen", "nobody"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Set(name, &v, &x), 0u);
        EXPECT_EQ(SetValueOfIndex(name, &v, &one), 1u);
        EXPECT_EQ(GetNumbElemnents(name), 0u);
        EXPECT_EQ(GetIndexValue(name, &x), 0u);
        EXPECT_EQ(GetNumbBorder(name), 0u);
        DataFloatLegParam(name, "COLORA", &one);
        DataFloatLegParamTypeFont(name, "TITLEA", "HEIGHT", &one);
        DataFloatTypeFont(name, "HEIGHT", &one);
        CurrentPlanshet(name, "only&curve");
    }
    EXPECT_EQ(pen.Block(), nullptr);
    // A curve is not a pen and not a surface.
    DataDrawFltPencil("only&curve", "TYPEDRAW", &one);
    CurrentPencil("only&curve", "only&curve");
    EXPECT_EQ(curve.PencilCurrent(), nullptr);
    CurrentPlanshet("only&curve", "only&curve");
    EXPECT_EQ(curve.PlanshetCurrent(), nullptr);
    EXPECT_EQ(curve.NumbElements(), 1u);
}

TEST(Script, DrivesCurvesThroughTheirTables) {
    testsupport::TempDir dir;
    SetSlangErrorFolder(dir.path());
    { DATAFLOAT first("script&first", 0, nullptr); }
    { PENCIL first("script&firstpen"); }
    EXPECT_TRUE(SlangTableRegistered("ObjfloatTable"));
    grafon::WindowCanvas window{QSize(100, 100)};
    PLANSHETWINDOWS98HND surface("script&plan", nullptr, nullptr, nullptr, 1, 1, &window);
    testsupport::WriteFileBytes(dir / "curve.sl", R"(
Objfloat("script&c");
Objpencil("script&pen");
PencilCurrent("script&c", "script&pen");
PlanshetCurrent("script&c", "script&plan");
PencilDataDrawFlt("script&pen", "SCALEO", 2.5);
PencilDataDrawFlt("script&pen", "TYPEDRAW", 7);
PencilDataDrawFlt("script&pen", "FACENAME", "Arial");
DataFloatLegParam("script&c", "DELTAB", 0.5);
DataFloatLegParam("script&c", "TITLEO", "Давление");
DataFloatLegParamTypeFont("script&c", "TITLEA", "HEIGHT", 14);
Set("script&c", 10.0, 1.0);
Set("script&c", 30.0, 3.0);
Get("script&c", 2.0);
variable v = ();
if (v != 20.0) throw RunTimeError, "interpolated value";
GetPencilDataDrawFlt("script&pen", "TYPEDRAW");
if (() != 7) throw RunTimeError, "draw type";
PencilDataDrawFlt("script&pen", "SCALEO");
)");
    EXPECT_NE(SLangloadfile((dir / "curve.sl").c_str()), 0);  // the last call lacks its value
    const std::string errors = testsupport::ReadFileBytes(dir / "err.sl");
    EXPECT_NE(errors.find("expected 3 arguments"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("interpolated"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("draw type"), std::string::npos) << errors;
    auto* c = FindNamedAs<DATAFLOAT>("script&c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->PlanshetCurrent(), &surface);
    ASSERT_NE(c->Block(), nullptr);
    EXPECT_EQ(c->Block()->SCALEO, 2.5f);
    EXPECT_EQ(c->Block()->TYPEDRAW, 7);
    EXPECT_STREQ(c->Block()->FONT.FACENAME, "Arial");
    EXPECT_EQ(c->LegParam().DELTAB, 0.5f);
    EXPECT_EQ(c->LegParam().TITLEO, "Давление");
    EXPECT_EQ(c->LegParam().FONTA->HEIGHT, 14);
    EXPECT_EQ(c->NumbElements(), 3u);
    delete c;
    SetSlangErrorFolder({});
}

}  // namespace

namespace {

TEST(Script, HooksRewriteStoredAndReadValues) {
    testsupport::TempDir dir;
    SetSlangErrorFolder(dir.path());
    DATAFLOAT c("script&hooked", 0, nullptr);
    testsupport::WriteFileBytes(dir / "hooks.sl",
                                "define twice(v, i) { v * 2; i; }\n"
                                "define plusone(r, i) { r + 1; i; }\n");
    ASSERT_EQ(SLangloadfile((dir / "hooks.sl").c_str()), 0);
    c.SetHookName = "twice";
    float v = 5;
    c.SetData(&v, 1.0f);
    EXPECT_EQ(v, 10);  // the caller's copy too
    v = 7;
    c.SetData(&v, 3.0f);
    c.GetHookName = "plusone";
    EXPECT_FLOAT_EQ(c.Value(1, 1), 11);
    EXPECT_FLOAT_EQ(c.Value(2, 1), 13);  // interpolated, then rewritten
    EXPECT_TRUE(IsNull(c.Value(9, 1)));  // a null answer is not handed to the hook
    SetSlangErrorFolder({});
}

}  // namespace
