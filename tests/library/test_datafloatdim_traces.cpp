// labels: memory
// Offset traces of a multi-channel series: thinning a record to its extremes
// per device point, clipping it at its level and the window, the fill
// polygon against a second level, and the traces drawn for real.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/support.h"
#include "dim_plot.h"
#include "dim_rows.h"
#include "grafon/pencil.h"

namespace {

constexpr float kB = std::numeric_limits<float>::quiet_NaN();  // stands for a break

// Channel step 1 from 0, trace at 100, m 0, amplitude 1: a value v lies at
// abscissa 100 - v.
TEST(DimTraces, MakeDimThinsToTheExtremesPerDevicePoint) {
    const float U = Unset();
    struct Case {
        const char* what;
        float upO, m, amp, shift;
        std::vector<float> row;
        std::vector<POSITIONPHYS> expected;
    } cases[] = {
        {"one point per channel", 1, 0, 1, 0, {1, 2, 3}, {{99, 0}, {98, 1}, {97, 2}}},
        {"four channels per point: the earlier extreme first",
         4,
         0,
         1,
         0,
         {5, 1, 9, 2, 3, 3, 0, 4},
         {{99, 0}, {91, 0}, {100, 4}, {96, 4}}},
        {"unset channels lead in and end the trace",
         1,
         0,
         1,
         0,
         {U, U, 2, 3, U, 5},
         {{98, 2}, {97, 3}}},
        {"a group with one set channel gives one point", 4, 0, 1, 0, {U, 7, U, U}, {{93, 1}}},
        {"shift, base and amplitude", 1, 2, 10, 1, {3}, {{80, 0}}},
        {"a channel step far below a point", 1e30f, 0, 1, 0, {4, 8, 6}, {{100 - 4, 0}, {92, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POSITIONPHYS> out(c.row.size());
        long n = -1;
        DimPlot p(uint32_t(c.row.size()), 3, 1, 1);
        p.d->MakeDim(0, long(c.row.size()) - 1, 0, 1, c.upO, 100, c.m, c.amp, c.row.data(), n,
                     out.data(), c.shift);
        ASSERT_EQ(n, long(c.expected.size()));
        for (long i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(out[size_t(i)].x, c.expected[size_t(i)].x) << i;
            EXPECT_FLOAT_EQ(out[size_t(i)].y, c.expected[size_t(i)].y) << i;
        }
    }
}

// Window [begA, 100] x [0, 100].
TEST(DimTraces, MakeCanvasClipsAtTheLevelAndTheWindow) {
    struct Case {
        const char* what;
        unsigned char mode;
        float level, begA;
        std::vector<POSITIONPHYS> src, expected;
    } cases[] = {
        {"beyond the level everywhere: only breaks",
         0,
         50,
         0,
         {{60, 0}, {70, 1}, {80, 2}},
         {{kB, kB}, {kB, kB}}},
        {"crossing out and back in",
         0,
         50,
         0,
         {{40, 0}, {60, 10}, {40, 20}},
         {{40, 0}, {50, 5}, {kB, kB}, {50, 15}, {40, 20}}},
        {"left of the window: a break in a trace",
         0,
         50,
         45,
         {{40, 0}, {48, 1}, {42, 2}},
         {{45, 0.625f}, {48, 1}, {45, 1.5f}, {kB, kB}}},
        {"left of the window: kept on its edge in a fill",
         1,
         50,
         45,
         {{40, 0}, {48, 1}, {42, 2}},
         {{45, 0.625f}, {48, 1}, {45, 1.5f}, {45, 2}}},
        {"an upright run keeps its ends",
         0,
         50,
         0,
         {{30, 0}, {30, 1}, {30, 2}, {30, 3}},
         {{30, 0}, {30, 3}}},
        {"an end leaving the window is cut at its edge",
         0,
         200,
         0,
         {{10, 90}, {20, 110}},
         {{10, 90}, {15, 100}}},
        {"a level past the window is held to it",
         0,
         500,
         0,
         {{90, 0}, {110, 10}},
         {{90, 0}, {100, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DimPlot p(4, 3, 1, 1);
        std::vector<POSITIONPHYS> src = c.src, out = {{1, 1}};
        std::vector<unsigned long> counts;
        p.d->MakeCanvas(counts, 2, unsigned(src.size()), src.data(), out, c.level, c.begA, 100, 0,
                        100, c.mode);
        ASSERT_EQ(counts.size(), 3u);
        EXPECT_EQ(counts[2], c.expected.size());
        ASSERT_EQ(out.size(), c.expected.size() + 1);  // after the point already there
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const POSITIONPHYS& q = out[i + 1];
            if (std::isnan(c.expected[i].x)) {
                EXPECT_TRUE(IsPhysBreak(q.x) && IsPhysBreak(q.y)) << i;
                continue;
            }
            EXPECT_FLOAT_EQ(q.x, c.expected[i].x) << i;
            EXPECT_FLOAT_EQ(q.y, c.expected[i].y) << i;
        }
    }
}

// A surface that keeps the polygons it is asked to fill.
class FillRecorder : public PLANSHET {
  public:
    FillRecorder(const REGIONPOINT& region, const REGIONPOINT& a, const REGIONPOINT& o, float resA,
                 float resO)
        : PLANSHET("fills", &region, &a, &o, resA, resO, nullptr, nullptr, nullptr) {}
    void FillPoint(POSITIONPOINT* points, int count, PENCIL*, int) override {
        polygons.emplace_back(points, points + count);
    }
    std::vector<std::vector<POSITIONPOINT>> polygons;
};

// Style 3 on 20 points per index unit and 10 per channel, amplitude 1: the
// record at 15 (canvas 310) has channels 10 to 16 at -5 and the others at 0,
// mean -35/27. Its level (1 below the mean) stands 1 unit right of the
// index (canvas 330), so the dip is cut there; the other channels stand 1.30
// units left (canvas 284).
TEST(DimTraces, TracesStopAtTheirLevelAndFillOnlyPastTheFillLevel) {
    DimPlot p(27, 3, 0.05f, 0.1f);
    p.Key("SCALE", 1.0f / p.d->Block()->SCALEA);
    p.Key("INDEXFORALL", int32_t(-1));  // each trace at its own index
    const float mean = -35.0f / 27;
    p.Key("LEVELCOMPARE", mean - 1);
    std::vector<float> row(27, 0.0f);
    for (int c = 10; c <= 16; ++c) row[size_t(c)] = -5;
    p.Add(15.0f, row);
    EXPECT_EQ(p.d->Draw(0, 1), 1);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_traces.png");
    EXPECT_EQ(p.RedIn(QRect(332, 10, 278, 400)), 0);
    EXPECT_GT(p.RedIn(QRect(282, 330, 8, 60)), 50);  // channels 2 to 8
    EXPECT_GT(p.RedIn(QRect(326, 230, 6, 80)), 0);   // the cut on the level

    // The fill follows the values above the fill level: none for a fill
    // level above every value; at -1, the channels either side of the dip,
    // each polygon starting or ending on the level.
    struct Case {
        float fillLevel;
        size_t polygons;
    } cases[] = {{10.0f, 0}, {-1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fillLevel);
        const REGIONPOINT region{10, 10, 610, 410}, a{0, 400, 600, 400}, o{0, 400, 0, 0};
        FillRecorder rec(region, a, o, p.s->ResolutionA(), p.s->ResolutionO());
        p.d->PlanshetCurrent(&rec);
        p.Key("COMPARECOLORON", int32_t(1));
        p.Key("LEVELCOMPARECOLOR", c.fillLevel);
        p.d->Draw(0, 1);
        EXPECT_EQ(rec.polygons.size(), c.polygons);
        if (!rec.polygons.empty()) {
            // 15 - (fill level - mean) units from the window's start.
            const int levelColumn = int((15 - (c.fillLevel - mean)) * 20);
            EXPECT_GE(rec.polygons.front().size(), 3u);
            EXPECT_NEAR(rec.polygons.front().front().x, levelColumn, 1);
            EXPECT_NEAR(rec.polygons.back().back().x, levelColumn, 1);
        }
        p.d->PlanshetCurrent(p.s);
    }
}

}  // namespace
