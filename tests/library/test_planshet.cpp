// labels: memory
// The abstract surface: layout expressions, frame conversions, the point
// reduction of polylines and fills, hit zones. A recording surface stands in
// for a device so the device points handed over can be checked exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "grafon/calccoord.h"
#include "grafon/physconvert.h"
#include "grafon/planshet.h"

namespace {

using Points = std::vector<POSITIONPOINT>;

class Recorder : public PLANSHET {
public:
    Recorder(const REGIONPOINT& region, const REGIONPOINT& absciss, const REGIONPOINT& ordinat)
        : PLANSHET("recorder", &region, &absciss, &ordinat, 1.0f, 1.0f, nullptr, nullptr, nullptr) {
    }
    void LinePoint(POSITIONPOINT* p, int n, PENCIL*, int) override { lines.emplace_back(p, p + n); }
    void FillPoint(POSITIONPOINT* p, int n, PENCIL*, int) override { fills.emplace_back(p, p + n); }
    void ScrollRegion(long da, long dor, long a1, long o1, long a2, long o2) override {
        scrolls.push_back({da, dor, a1, o1, a2, o2});
    }
    std::vector<Points> lines, fills;
    std::vector<std::vector<long>> scrolls;
};

// A 100 x 100 frame at (10, 20) with the program's usual layout: abscissa
// along the bottom edge, ordinate up the left edge; 1 mm per point and
// scale 1, so a physical value equals its axis point.
struct Frame : ::testing::Test {
    Recorder s{{10, 20, 110, 120}, {0, 100, 100, 100}, {0, 100, 0, 0}};
};

std::vector<POSITIONPHYS> Phys(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<POSITIONPHYS> v;
    for (auto [x, y] : xy) v.push_back({x, y});
    return v;
}

}  // namespace

TEST(CalcCoord, Expressions) {
    // bottom 600, right 800, top 10, left 20
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"BOTTOM-TOP", 590},
        {"RIGHT-LEFT", 780},
        {"BOTTOM", 600},
        {"LEFT", 20},
        {"RIGHT", 800},
        {"TOP", 10},
        {"50%RIGHT", 400},
        {"50%BOTTOMTOP", 305.5f},
        {"50%LEFTRIGHT", 410.5f},
        {"50%BOTTOM", 300},
        {"50%LEFT", 10},
        {"50%TOP", 5},
        {"37.5", 37.5f},
        {"10+BOTTOM", 610},
        {"10*RIGHT", 8000},
        {"RIGHT/4", 200},
        {" BOTTOM - TOP ", 590},
        {"0", 0},
        // A leading minus is a sign; a missing operand or a word that is not
        // a number gives 0.
        {"-5", -5},
        {"-5+BOTTOM", 595},
        {"BOTTOM-", 0},
        {"", 0},
        {"WIDTH", 0},
        {"TOP+5", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(CalcCoord(c.text, 600, 800, 10, 20), c.value);
    }
    // No length limit on an expression.
    EXPECT_FLOAT_EQ(CalcCoord(std::string(5000, ' ') + "RIGHT-LEFT", 600, 800, 10, 20), 780);
}

TEST_F(Frame, ConversionsBetweenFrames) {
    EXPECT_EQ(s.LengthAbsciss(), 100);
    EXPECT_EQ(s.LengthOrdinat(), 100);
    EXPECT_EQ(s.AbscissOrnt(), 'h');
    EXPECT_EQ(s.OrdinatOrnt(), 'v');
    // Axis point (a, o) lies at device (10 + a, 120 - o).
    const struct {
        int a, o, x, y;
    } cases[] = {{0, 0, 10, 120}, {100, 0, 110, 120}, {0, 100, 10, 20}, {37, 61, 47, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.o);
        EXPECT_TRUE((s.ConvertAO2Abs(c.a, c.o) == POSITIONPOINT{c.x, c.y}));
        EXPECT_TRUE((s.ConvertAO2Rel(c.a, c.o) == POSITIONPOINT{c.x, c.y}));
        EXPECT_TRUE((s.ConvertAbs2AO(c.x, c.y) == POSITIONPOINT{c.a, c.o}));
        EXPECT_TRUE((s.ConvertRel2AO(c.x, c.y) == POSITIONPOINT{c.a, c.o}));
    }
    EXPECT_TRUE(s.PointInRegion(10, 20));
    EXPECT_TRUE(s.PointInRegion(110, 120));
    EXPECT_FALSE(s.PointInRegion(111, 50));

    // Physical values with an origin and a scale: span = 2 x 100 x 1.
    s.BegAGren(50);
    s.ScaleA(2);
    EXPECT_EQ(s.Phys2PointA(150), 50);
    EXPECT_EQ(s.Phys2PointA(49), 0);  // truncated toward zero
    EXPECT_FLOAT_EQ(s.Point2PhysA(25), 100);
}

TEST(PlanshetFrame, VerticalAbscissaAndDegenerateFrames) {
    // The printed page's layout: abscissa down the page, ordinate across it.
    Recorder page({0, 0, 400, 300}, {0, 0, 0, 300}, {0, 0, 400, 0});
    EXPECT_EQ(page.AbscissOrnt(), 'v');
    EXPECT_TRUE((page.ConvertAO2Abs(30, 70) == POSITIONPOINT{70, 30}));
    EXPECT_TRUE((page.ConvertAbs2AO(70, 30) == POSITIONPOINT{30, 70}));

    // Zero lengths and spans never divide by zero.
    Recorder flat({0, 0, 10, 10}, {5, 5, 5, 5}, {0, 10, 0, 0});
    EXPECT_EQ(flat.LengthAbsciss(), 0);
    EXPECT_TRUE((flat.ConvertAO2Abs(3, 4) == POSITIONPOINT{0, 0}));
    EXPECT_TRUE((flat.ConvertRel2AO(3, 4) == POSITIONPOINT{0, 0}));
    EXPECT_FLOAT_EQ(flat.Point2PhysA(7), 0);
    EXPECT_EQ(flat.Phys2PointA(3), 1);
}

TEST_F(Frame, LinePhysReducesEachColumnToFourPoints) {
    // 100 points in column 5: the extremes sit at the 2nd, 4th and 60th
    // points, where a reduction that forgets an interior point would lose one.
    std::vector<POSITIONPHYS> column;
    for (int i = 0; i < 100; ++i) column.push_back({5.0f + i * 0.009f, 50});
    column[1].y = 20;
    column[3].y = 95;
    column[59].y = 3;
    column[99].y = 42;
    s.LinePhys(column.data(), int(column.size()), nullptr, 13);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_TRUE((s.lines[0] == Points{{5, 50}, {5, 95}, {5, 3}, {5, 42}}));

    // A long monotonic record costs at most four points per column, and the
    // columns keep their order.
    s.lines.clear();
    std::vector<POSITIONPHYS> record;
    for (int i = 0; i < 200000; ++i) record.push_back({i * 0.0005f, float((i * 7919) % 100)});
    s.LinePhys(record.data(), int(record.size()), nullptr, 13);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_LE(s.lines[0].size(), 4u * 100);
    for (size_t i = 1; i < s.lines[0].size(); ++i) EXPECT_LE(s.lines[0][i - 1].x, s.lines[0][i].x);
    EXPECT_TRUE((s.lines[0].front() == POSITIONPOINT{0, 0}));
}

TEST_F(Frame, LinePhysBreaksAndEmptyCases) {
    const float B = PhysBreak();
    const struct {
        const char* name;
        std::vector<POSITIONPHYS> in;
        std::vector<Points> calls;
    } cases[] = {
        {"break splits",
         Phys({{1, 1}, {2, 2}, {B, 0}, {3, 3}, {4, 4}}),
         {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}}},
        {"break in the ordinate", Phys({{1, 1}, {2, B}, {3, 3}}), {{{1, 1}}, {{3, 3}}}},
        {"leading and double breaks",
         Phys({{B, B}, {1, 1}, {B, 0}, {0, B}, {2, 2}, {B, 1}}),
         {{{1, 1}}, {{2, 2}}}},
        {"only breaks", Phys({{B, 0}, {B, 0}}), {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.lines.clear();
        s.LinePhys(c.in.data(), int(c.in.size()), nullptr, 13);
        EXPECT_EQ(s.lines, c.calls);
    }

    // A span of 0 draws nothing anywhere.
    s.ScaleA(0);
    s.lines.clear();
    const auto two = Phys({{1, 1}, {2, 2}});
    s.LinePhys(two.data(), 2, nullptr, 13);
    s.FillPhys(two.data(), 2, nullptr, 13);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_TRUE(s.fills.empty());
    EXPECT_EQ(s.Phys2PointA(7), 1);
}

TEST_F(Frame, FillPhysKeepsTwoPointsPerColumnAndPinsBelowOrigin) {
    const float B = PhysBreak();
    const auto in = Phys({{2, 10}, {2.5f, 30}, {2.7f, 20}, {2.9f, 25}, {3, -5}, {B, 0}, {-4, 7}});
    s.FillPhys(in.data(), int(in.size()), nullptr, 13);
    ASSERT_EQ(s.fills.size(), 2u);
    EXPECT_TRUE((s.fills[0] == Points{{2, 10}, {2, 25}, {3, 0}}));
    EXPECT_TRUE((s.fills[1] == Points{{0, 7}}));
}

TEST_F(Frame, HitZones) {
    // Axis point (a, o) is device (10 + a, 120 - o); the axes are 100 long.
    const struct {
        int a, o;
        uint8_t zone;
        bool hit;
    } cases[] = {
        {50, 0, 2, true},        {50, -10, 2, true},  {50, 10, 2, true},  {50, 11, 3, true},
        {0, 50, 5, true},        {-2, 50, 5, true},   {3, 50, 3, true},   {95, 50, 3, true},
        {101, 50, 4, false},     {50, 105, 1, false}, {50, 100, 3, true}, {102, 105, 4, false},
        {300, 300, 0xFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.o);
        HitQuery q;
        q.kind = 1;
        q.x = 10 + c.a;
        q.y = 120 - c.o;
        q.zone = 0;
        EXPECT_EQ(s.FindObj("PLANSHET", &q), c.hit ? &s : nullptr);
        EXPECT_EQ(q.zone, c.zone);
    }
    // Another class's name, or a query that is not a point, never hits.
    HitQuery q;
    q.kind = 1;
    q.x = 60;
    q.y = 120;
    EXPECT_EQ(s.FindObj("DATAFLOAT", &q), nullptr);
    EXPECT_EQ(q.zone, 0xFF);
    q.kind = 0;
    EXPECT_EQ(s.FindObj("PLANSHET", &q), nullptr);
}

TEST_F(Frame, ScrollingAccumulatesPoints) {
    s.ScaleA(2);  // span A = 200: 10 physical units are 5 points
    s.ScrollPhys(10, -30);
    s.ScrollPoint(3, 4, 1, 2, 5, 6);
    EXPECT_EQ(s.scrolls,
              (std::vector<std::vector<long>>{{5, -30, 0, 0, 100, 100}, {3, 4, 1, 2, 5, 6}}));
    EXPECT_EQ(s.ScrollOffsetA(), 8);
    EXPECT_EQ(s.ScrollOffsetO(), -26);
    s.ScaleO(0);
    s.ScrollPhys(10, 10);
    EXPECT_EQ(s.scrolls.size(), 2u);
}

TEST(PlanshetPolar, Conversions) {
    Recorder s({0, 0, 10, 10}, {0, 10, 10, 10}, {0, 10, 0, 0});
    constexpr float pi = std::numbers::pi_v<float>;
    const struct {
        float x, y, radius, angle;
    } cases[] = {
        {0, -1, 1, 3 * pi / 2}, {-1, -1, std::sqrt(2.0f), 5 * pi / 4},
        {0, 2, 2, pi / 2},      {3, 0, 3, 0},
        {-3, 0, 3, pi},         {1, 1, std::sqrt(2.0f), pi / 4},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const POSITIONPHYS p = s.ConvertDec2Pol(c.x, c.y);
        EXPECT_NEAR(p.x, c.radius, 1e-5);
        EXPECT_NEAR(p.y, c.angle, 1e-5);
        if (c.radius == 0) continue;
        const POSITIONPHYS back = s.ConvertPol2Dec(p.y, p.x);
        EXPECT_NEAR(back.x, c.x, 1e-5);
        EXPECT_NEAR(back.y, c.y, 1e-5);
    }
}

TEST_F(Frame, SurfacesKeepTheirOwnPointsWhenDrawingNests) {
    // A device operation that draws on another surface (a legend drawn
    // while a curve's polyline is handed over) must not disturb the points
    // it was given: no surface shares its conversion buffer.
    struct Nesting : Recorder {
        using Recorder::Recorder;
        PLANSHET* other = nullptr;
        void LinePoint(POSITIONPOINT* p, int n, PENCIL* pen, int rop) override {
            const auto far = Phys({{90, 90}, {95, 10}, {99, 50}});
            if (other) other->LinePhys(far.data(), int(far.size()), pen, rop);
            Recorder::LinePoint(p, n, pen, rop);
        }
    };
    Nesting outer({10, 20, 110, 120}, {0, 100, 100, 100}, {0, 100, 0, 0});
    outer.other = &s;
    const auto near = Phys({{1, 2}, {3, 4}, {PhysBreak(), 0}, {5, 6}, {7, 8}});
    outer.LinePhys(near.data(), int(near.size()), nullptr, 13);
    EXPECT_EQ(outer.lines, (std::vector<Points>{{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}}));
    EXPECT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0], (Points{{90, 90}, {95, 10}, {99, 50}}));
}

TEST(PhysConvert, EveryVectorPathGivesTheSameIntegers) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {0,           0.999f,        1,      -0.5f, -1.5f,
                                       37.25f,      1e20f,         -1e20f, inf,   -inf,
                                       PhysBreak(), std::nanf(""), 1e9f};
    // Every value paired with every other, in blocks whose lengths leave
    // remainders for each vector width.
    std::vector<POSITIONPHYS> in;
    for (float x : values)
        for (float y : values) in.push_back({x, y});
    for (int n : {int(in.size()), 1, 2, 3, 5, 7}) {
        SCOPED_TRACE(n);
        std::vector<int> xs0(static_cast<size_t>(n)), ys0(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            xs0[size_t(j)] = TruncToPoint((double(in[size_t(j)].x) - 0.25) * 2.0);
            ys0[size_t(j)] = TruncToPoint((double(in[size_t(j)].y) + 3.0) * 0.5);
        }
        for (auto path :
             {grafon::VectorPath::Scalar, grafon::VectorPath::Sse2, grafon::VectorPath::Avx2}) {
            SCOPED_TRACE(int(path));
            std::vector<int> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
            grafon::ConvertPhysBlock(in.data(), n, 0.25, 2.0, -3.0, 0.5, xs.data(), ys.data(),
                                     path);
            EXPECT_EQ(xs, xs0);
            EXPECT_EQ(ys, ys0);
        }
    }
    EXPECT_EQ(TruncToPoint(std::nan("")), -int(kPointLimit));
    EXPECT_EQ(TruncToPoint(-1.9), -1);
}
