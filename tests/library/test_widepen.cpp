// labels: memory
// A wide round pen's polyline keeps, of each run of five or more points in
// one group of abscissa lines, the first, the extremes in the order they
// came and the last, each once; shorter runs and thin pens keep every point.
#include <gtest/gtest.h>

#include <vector>

#include "grafon/widepen.h"

namespace {

using Points = std::vector<POSITIONPOINT>;

Points Reduced(Points p, int lines) {
    p.resize(size_t(grafon::ReduceForWidePen(p.data(), int(p.size()), lines)));
    return p;
}

}  // namespace

TEST(WidePen, ReducesRunsWithinGroupsOfLines) {
    struct Case {
        const char* what;
        Points in;
        int lines;
        Points out;
    };
    const Case cases[] = {
        {"lowest before highest",
         {{4, 5}, {4, 1}, {5, 3}, {5, 9}, {5, 2}, {6, 0}},
         2,
         {{4, 5}, {4, 1}, {5, 9}, {5, 2}, {6, 0}}},
        {"an extreme at the ends",
         {{0, 9}, {0, 1}, {1, 4}, {1, 3}, {1, 2}},
         2,
         {{0, 9}, {0, 1}, {1, 2}}},
        {"four points stay", {{2, 1}, {2, 8}, {3, 0}, {3, 5}}, 2, {{2, 1}, {2, 8}, {3, 0}, {3, 5}}},
        // -2 and -1 are one group, 0 and 1 the next.
        {"groups below zero",
         {{-2, 0}, {-2, 6}, {-1, 3}, {-1, 7}, {-1, 1}, {0, 5}, {0, 2}, {1, 8}, {1, 0}, {1, 4}},
         2,
         {{-2, 0}, {-1, 7}, {-1, 1}, {0, 5}, {1, 8}, {1, 0}, {1, 4}}},
        {"three lines",
         {{3, 0}, {4, 9}, {5, 2}, {5, -3}, {5, 4}, {6, 1}},
         3,
         {{3, 0}, {4, 9}, {5, -3}, {5, 4}, {6, 1}}},
        {"one line leaves every point",
         {{0, 0}, {0, 5}, {0, 1}, {0, 7}, {0, 2}},
         1,
         {{0, 0}, {0, 5}, {0, 1}, {0, 7}, {0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Points got = Reduced(c.in, c.lines);
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.out[i].x) << i;
            EXPECT_EQ(got[i].y, c.out[i].y) << i;
        }
    }
    EXPECT_EQ(grafon::WidePenLines(1), 1);
    EXPECT_EQ(grafon::WidePenLines(3), 1);
    EXPECT_EQ(grafon::WidePenLines(4), 2);
    EXPECT_EQ(grafon::WidePenLines(22), 3);
}
