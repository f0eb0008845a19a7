// labels: memory
// A walk's arrays written into a curve in place: entries without a value
// left out, the records sorted by time, whatever the curve held before
// replaced (more records or fewer), and the extremes those of what was kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/curvefill.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
using Points = std::vector<std::pair<float, float>>;

Points PointsOf(DATAFLOAT& curve) {
    Points out;
    for (unsigned long i = 1; i < curve.NumbElements(); ++i)
        out.emplace_back(curve.GetIndex(i, 0), DATAFLOAT::ReadValue(curve.GetData(i, 0)));
    return out;
}

struct Case {
    const char* what;
    std::vector<float> minutes;
    std::vector<float> values;
    Points expected;
};

}  // namespace

TEST(CurveFill, WritesTheEntriesWithAValueInTimeOrder) {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    const Case cases[] = {
        {"every entry", {0, 1, 2, 3}, {5, -1, 7, 2}, {{0, 5}, {1, -1}, {2, 7}, {3, 2}}},
        {"NaN entries left out", {0, 1, 2, 3, 4}, {kNaN, 4, kNaN, kNaN, 6}, {{1, 4}, {4, 6}}},
        {"times out of order", {3, 1, 2}, {30, 10, kNaN}, {{1, 10}, {3, 30}}},
        {"no value at all", {0, 1}, {kNaN, kNaN}, {}},
        {"nothing", {}, {}, {}},
    };
    DATAFLOAT* curve = new_DATAFLOAT("fill&curvetest", 16, nullptr);
    // One curve through every case, so each replaces what the one before
    // left: longer, shorter and empty.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const size_t n = FillCurve(*curve, c.minutes, [&](size_t k) { return c.values[k]; });
            EXPECT_EQ(n, c.expected.size());
            EXPECT_EQ(PointsOf(*curve), c.expected);
            EXPECT_TRUE(curve->IsNullFloat(DATAFLOAT::ReadValue(curve->GetData(0UL, 0))));
            if (c.expected.empty()) continue;
            float lo = c.expected[0].second, hi = lo;
            for (const auto& [x, v] : c.expected) lo = std::min(lo, v), hi = std::max(hi, v);
            EXPECT_EQ(DATAFLOAT::ReadValue(curve->MinValue()), lo);
            EXPECT_EQ(DATAFLOAT::ReadValue(curve->MaxValue()), hi);
            EXPECT_EQ(*curve->MinIndex(), c.expected.front().first);
            EXPECT_EQ(*curve->MaxIndex(), c.expected.back().first);
            // Sorted: a lookup half way between the first two records
            // interpolates between them.
            if (c.expected.size() > 1) {
                const auto [x0, v0] = c.expected[0];
                const auto [x1, v1] = c.expected[1];
                EXPECT_FLOAT_EQ(curve->Value((x0 + x1) / 2, 1), (v0 + v1) / 2);
            }
        }
    }
    delete_DATAFLOAT(curve);
}
