// labels: memory
// Reducing a long curve column by column must give the very polyline that
// converting and reducing it point by point gives: each run of points on one
// device column becomes its first, highest and lowest (after the first) and
// last point from five points on, else its points as they came. Points out
// of column order or not a number are refused, for the point-by-point path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grafon/columnreduce.h"

namespace {

// The definition, point by point.
std::vector<POSITIONPOINT> Reference(const std::vector<POSITIONPHYS>& p, double begA, double kA,
                                     double begO, double kO) {
    std::vector<POSITIONPOINT> out;
    size_t i = 0;
    while (i < p.size()) {
        const int cx = TruncToPoint((double(p[i].x) - begA) * kA);
        std::vector<int> ys;
        size_t j = i;
        for (; j < p.size() && TruncToPoint((double(p[j].x) - begA) * kA) == cx; ++j)
            ys.push_back(TruncToPoint((double(p[j].y) - begO) * kO));
        if (ys.size() >= 5) {
            const auto [lo, hi] = std::minmax_element(ys.begin() + 1, ys.end());
            out.insert(out.end(), {{cx, ys.front()}, {cx, *hi}, {cx, *lo}, {cx, ys.back()}});
        } else {
            for (int y : ys) out.push_back({cx, y});
        }
        i = j;
    }
    return out;
}

struct Transform {
    double begA, kA, begO, kO;
};

}  // namespace

TEST(ColumnReduce, SamePolylineAsPointByPoint) {
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1 << 24);
    };
    const Transform transforms[] = {
        {0.0, 1.0, 0.0, 1.0},         // one unit a column: a point or two per column
        {-3.5, 0.01, -100.0, 2.0},    // hundreds of points a column, columns around zero
        {1000.0, 0.0625, 0.0, 1e-3},  // columns ending exactly on whole values
        {0.0, 1e-9, 0.0, 1e12},       // ordinates pinned at the point limit
    };
    for (const Transform& t : transforms)
        for (int trial = 0; trial < 30; ++trial) {
            SCOPED_TRACE(testing::Message() << "kA " << t.kA << " trial " << trial);
            // Index order with repeated indices and steps of every size.
            std::vector<POSITIONPHYS> p;
            float x = float(-500 + 1000 * next());
            const int n = 1 + int(3000 * next());
            for (int k = 0; k < n; ++k) {
                const double r = next();
                x += r < 0.2 ? 0.0f : r < 0.9 ? float(next() * 2) : float(next() * 300);
                const float y =
                    next() < 0.05 ? (next() < 0.5 ? -0.0f : 0.0f) : float((next() - 0.5) * 1e4);
                p.push_back({x, y});
            }
            std::vector<POSITIONPOINT> got{{1, 1}};  // replaced, not appended to
            ASSERT_TRUE(
                grafon::ReduceByColumns(p.data(), int(p.size()), t.begA, t.kA, t.begO, t.kO, got));
            EXPECT_EQ(got, Reference(p, t.begA, t.kA, t.begO, t.kO));
        }
}

// Records at even steps: each column holds as many points as the one before
// or one more, so the column ends are found near where the last one ended.
TEST(ColumnReduce, EvenStepsSamePolylineAsPointByPoint) {
    for (double step : {0.37, 0.125, 1.0 / 3, 0.0199, 2.5}) {
        SCOPED_TRACE(step);
        std::vector<POSITIONPHYS> p;
        for (int k = 0; k < 5000; ++k) p.push_back({float(k * step), float((k * 7919) % 211)});
        std::vector<POSITIONPOINT> got;
        ASSERT_TRUE(grafon::ReduceByColumns(p.data(), int(p.size()), 0.3, 1.0, 0, 1, got));
        EXPECT_EQ(got, Reference(p, 0.3, 1.0, 0, 1));
    }
}

// With an ordinate window the reduction also proves every point inside it.
TEST(ColumnReduce, OrdinateWindowRefusesAPointOutside) {
    std::vector<POSITIONPHYS> base;
    for (int k = 0; k < 600; ++k) base.push_back({float(k) / 100, float(10 + k % 7)});
    base.push_back({6.0f, 12}), base.push_back({7.5f, 13});  // columns of one point
    const grafon::OrdinateWindow window{10, 16};
    const struct {
        const char* what;
        size_t at;
        float value;
        bool reduced;
    } cases[] = {
        {"all inside, both edges held", 0, 10, true},
        {"the top edge", 301, 16, true},
        {"a column's first point below", 100, 9.99f, false},
        {"a point inside a column above", 333, 16.01f, false},
        {"a column's last point below", 399, -1, false},
        {"a column of one point above", 601, 17, false},
        {"a value not a number", 250, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POSITIONPHYS> p = base;
        p[c.at].y = c.value;
        std::vector<POSITIONPOINT> got{{1, 1}};
        EXPECT_EQ(grafon::ReduceByColumns(p.data(), int(p.size()), 0, 1, 0, 1, got, &window),
                  c.reduced);
        if (c.reduced)
            EXPECT_EQ(got, Reference(p, 0, 1, 0, 1));
        else
            EXPECT_TRUE(got.empty());
    }
}

TEST(ColumnReduce, ColumnsOfFourAndFivePoints) {
    // Column 0 holds four points, column 1 five (the first above the rest).
    const std::vector<POSITIONPHYS> p = {{0.1f, 3}, {0.2f, 9}, {0.3f, 1}, {0.4f, 5}, {1.1f, 50},
                                         {1.2f, 4}, {1.3f, 8}, {1.4f, 2}, {1.5f, 6}};
    std::vector<POSITIONPOINT> got;
    ASSERT_TRUE(grafon::ReduceByColumns(p.data(), int(p.size()), 0, 1, 0, 1, got));
    EXPECT_EQ(got, (std::vector<POSITIONPOINT>{
                       {0, 3}, {0, 9}, {0, 1}, {0, 5}, {1, 50}, {1, 8}, {1, 2}, {1, 6}}));
}

TEST(ColumnReduce, RefusesWhatOnlyThePointByPointPathServes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<POSITIONPHYS> base;
    for (int k = 0; k < 600; ++k) base.push_back({float(k) / 100, float(k % 7)});
    const struct {
        const char* what;
        size_t at;
        POSITIONPHYS point;
    } cases[] = {
        {"an index ahead in a later column", 250, {3.5f, 1}},
        {"an index back in an earlier column", 450, {1.5f, 1}},
        {"a value not a number inside a column", 333, {3.33f, nan}},
        {"a value not a number at a column's end", 399, {3.99f, nan}},
        {"an index not a number", 120, {nan, 4}},
        {"the first index not a number", 0, {nan, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POSITIONPHYS> p = base;
        p[c.at] = c.point;
        std::vector<POSITIONPOINT> got{{1, 1}};
        EXPECT_FALSE(grafon::ReduceByColumns(p.data(), int(p.size()), 0, 1, 0, 1, got));
        EXPECT_TRUE(got.empty());
    }
}
