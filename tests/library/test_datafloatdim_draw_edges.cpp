// labels: memory
// Multi-channel drawing on edge data: unset, NaN, infinite and huge values,
// one channel, channel steps of 0, negative or beyond the circle, an empty
// ramp and several packs, in every style. Nothing may read past a row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dim_plot.h"
#include "dim_rows.h"

namespace {

std::vector<std::vector<float>> EdgeRows(unsigned long floats) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> rows;
    rows.push_back(std::vector<float>(floats, Unset()));
    rows.push_back(std::vector<float>(floats, NAN));
    rows.push_back(std::vector<float>(floats, inf));
    rows.push_back(std::vector<float>(floats, -3.4e38f));
    std::vector<float> mixed(floats);
    for (unsigned long i = 0; i < floats; ++i)
        mixed[i] = i % 3 == 0 ? Unset() : i % 3 == 1 ? 1e6f : -1e-30f;
    rows.push_back(mixed);
    rows.push_back(std::vector<float>(floats, 50.0f));
    return rows;
}

TEST(DimDrawEdges, EveryStyleStaysInsideTheRows) {
    struct Shape {
        unsigned long channels, packs;
        float delta;
    } shapes[] = {{1, 1, 1}, {27, 1, 10}, {36, 1, 10}, {27, 3, 10},
                  {5, 2, 0},  {8, 1, -45}, {3, 1, 1000}, {27, 1, NAN}};
    const int styles[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x107, 0xFF06, 0x7FFF};
    for (const Shape& sh : shapes) {
        for (int style : styles) {
            SCOPED_TRACE(testing::Message() << sh.channels << "x" << sh.packs << " d" << sh.delta
                                            << " style " << style);
            DimPlot p(sh.channels, style, 0.05f, 1.0f, "A", "%f", sh.packs);
            p.d->DeltaIndex(sh.delta);
            p.Key("VMIN", 1.0f);
            p.Key("VMAX", 1.0f);  // an empty ramp
            p.Key("BEGGRENA", -3.0f);
            p.Key("BEGGRENO", -100.0f);
            float x = 0;
            for (const auto& row : EdgeRows(sh.channels * sh.packs)) p.Add(x += 0.5f, row);
            for (unsigned long r = 0; r <= p.d->NumbElements(); ++r) {
                const unsigned char first = p.d->Draw(r, 0);
                const unsigned char again = p.d->Draw(r, 0);
                EXPECT_LE(first, 1);
                EXPECT_LE(again, 1);
                p.d->Draw(r, 1);
            }
            HitQuery q;
            q.kind = 1;
            q.x = 300;
            q.y = 200;
            p.d->FindObj("DATAFLOATDIM", &q);
            p.d->LegendFltDim()->FindObj("LEGENDFLTDIM", &q);
        }
    }
}

// Channel curves built over windows wider, narrower and beyond the row.
TEST(DimDrawEdges, MakeArrayKeepsToTheSetSpan) {
    const float values[5] = {1, 2, Unset(), 4, 5};
    struct Case {
        float begA, endA, step;
        long first, last, count;
    } cases[] = {
        {-100, 100, 1, 0, 4, 5},  // wider than the row on both sides
        {1.5f, 3.5f, 1, 0, 4, 3},
        {10, 20, 1, 0, 4, 0},
        {-20, -10, 1, 0, 4, 0},
        {0, 4, 0, 1, 3, 3},  // no step: the whole set span
        {0, 4, 1, 3, 1, 0},  // an empty span
    };
    for (const Case& c : cases) {
        POSITIONPHYS out[5];
        long n = -1;
        DATAFLOATDIM::MakeArray(c.first, c.last, c.begA, c.endA, 0, c.step, 1, 0, values, n, out);
        EXPECT_EQ(n, c.count) << c.begA << ".." << c.endA;
    }
}

}  // namespace

namespace {

// Colour-filled traces remember the records they clamped at the window's
// edges and start from them after a scroll; those records may be gone by
// then.
TEST(DimDrawEdges, FilledTracesRememberTheirEdgeRecordsOnlyWhileTheyExist) {
    DimPlot p(27, 4, 0.05f, 0.1f);
    p.Key("SCALE", 1.0f);
    std::vector<float> far(27, 0.0f), right(27, 0.0f);
    for (int c = 5; c < 9; ++c) far[size_t(c)] = 100;   // 100 units left of index 1
    for (int c = 5; c < 9; ++c) right[size_t(c)] = -3;  // 3 units right of index 29
    const unsigned long first = p.Add(1.0f, far);
    p.Add(15.0f, std::vector<float>(27, 1.0f));
    const unsigned long last = p.Add(29.0f, right);
    p.d->Draw(0, 1);
    EXPECT_EQ(p.d->FirstClipped(), first);
    EXPECT_EQ(p.d->LastClipped(), last);
    p.d->DelData(2ul, p.d->NumbElements() - 1);
    for (long dx : {40L, -80L, 40L, 700L}) {
        p.s->ScrollPoint(dx, 0, 0, 0, p.s->LengthAbsciss(), p.s->LengthOrdinat());
        p.d->Draw(0, 1);
        EXPECT_LT(p.d->FirstClipped(), p.d->NumbElements());
        EXPECT_LT(p.d->LastClipped(), p.d->NumbElements());
    }
}

}  // namespace
