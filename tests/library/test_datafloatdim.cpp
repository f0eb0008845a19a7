/*
 * Exercises a series of float rows, each stored at a float index, on small data sets whose results
 * can be worked out by hand. Record 0 is the null row, so an empty series counts one element and
 * loops over stored rows start at 1. Rows go in singly through SetData, in blocks through
 * SetDataPointer or AddDataBuf, or as PreparedRecords filled apart and handed over with
 * TakeRecords. Several tests reach one state by two routes and compare the results, because
 * extremes, row looks and companion series must stay right through every kind of change.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "dim_rows.h"
#include "grafon/datafloatdim.h"
#include "grafon/pencil.h"

namespace {

// One flag switches all four companion series on or off together. The caller owns the result and
// ends it with delete_DATAFLOATDIM, which removes the companions too.
DATAFLOATDIM* Make(const std::string& name, unsigned long channels, unsigned long packs = 1,
                   bool companions = false) {
    return new DATAFLOATDIM(name, channels, 0, nullptr, packs, companions, companions, companions,
                            companions);
}

// SetData gets a bare pointer without a length, so the row must hold channels times packs values.
// A failed ASSERT_EQ returns from Store only: the row is then not stored, and the calling test
// goes on.
void Store(DATAFLOATDIM& s, float x, const std::vector<float>& row) {
    ASSERT_EQ(row.size(), s.NumbFltEl() * s.NumbPack());
    s.SetData(row.data(), x);
}

std::vector<float> Indices(DATA& s) {
    std::vector<float> out;
    for (unsigned long i = 1; i < s.NumbElements(); ++i) out.push_back(s.GetIndex(i, 0));
    return out;
}

TEST(DataFloatDim, NewSeriesHoldsOnlyTheUnsetNullRow) {
    // The element size is 4 bytes of index plus 4 for each channel of each pack: 4 + 4 * 27 = 112
    // and 4 + 4 * 3 * 2 = 28. A pack count of 0 is kept as 1, hence 4 + 4 * 5 = 24.
    struct Case {
        unsigned long channels, packs, elementSize, packsKept;
    } cases[] = {{27, 1, 112, 1}, {3, 2, 28, 2}, {5, 0, 24, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        DATAFLOATDIM s("dim&new", c.channels, 0, nullptr, c.packs, false, false, false, false);
        EXPECT_STREQ(s.TypeObj(), "DATAFLOATDIM");
        EXPECT_EQ(s.SizeOfElement(), c.elementSize);
        EXPECT_EQ(s.NumbPack(), c.packsKept);
        ASSERT_EQ(s.NumbElements(), 1u);
        // Taking off the index and dividing by the size of a float gives the number of values:
        // (112 - 4) / 4 = 27.
        for (unsigned long k = 0; k < (c.elementSize - 4) / 4; ++k)
            EXPECT_TRUE(IsUnset(s.NullValue(), k)) << k;
        for (float x : {0.0f, 1.0f, -5.0f}) EXPECT_EQ(s.GetData(x, 1), s.NullValue());
        // Sorting and the full pass must cope with no stored rows. The extremes then keep their
        // starting values, a maximum below and a minimum above ordinary data, so that the first
        // real value replaces both.
        s.Sorting(nullptr);
        s.MaxMinTune();
        EXPECT_EQ(s.ValueMaximum(), -3.4e38f);
        EXPECT_EQ(s.ValueMinimum(), 3.4e38f);
        EXPECT_EQ(s.FirstChannelMinimum(), DATAFLOATDIM::kNoChannel);
        EXPECT_EQ(s.LastChannelMaximum(), 0u);
        EXPECT_EQ(s.BegIndexSeries(), nullptr);
    }
}

// Four channels in two packs. Equal extremes come later and must not take
// over; the all-unset row is the null row and counts for nothing.
TEST(DataFloatDim, ExtremesAreStrictAndCountOnlySetChannels) {
    DATAFLOATDIM s("dim&extremes", 4, 0, nullptr, 2, false, false, false, false);
    // A step other than 1 tells positions from channel numbers: the last set channel 3 must come
    // out at 3 * 0.5 = 1.5.
    s.DeltaIndex(0.5f);
    // The widest range comes from record 2, 5 - (-3) = 8, although its minimum sits in the second
    // pack. Record 1 spans only 4, and records 3 and 5 hold a single value, which makes the
    // smallest range 0.
    Store(s, 1, Row(8, {{0, 5}, {1, 1}}));
    Store(s, 2, Row(8, {{2, 5}, {6, -3}}));  // position 6 lies in the second pack
    Store(s, 3, Row(8, {{5, 2}}));           // nothing set below the channel count
    Store(s, 4, Row(8, {}));
    Store(s, 5, Row(8, {{3, -3}}));
    // Run twice with the same expectations, because the extremes updated at each store and those
    // found again by MaxMinTune must agree, down to which record holds them.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(s.ValueMaximum(), 5);
        EXPECT_EQ(s.MaxValueRecord(), 1u);
        EXPECT_EQ(s.ValueMinimum(), -3);
        EXPECT_EQ(s.MinValueRecord(), 2u);
        EXPECT_EQ(s.RangeMaximum(), 8);
        EXPECT_EQ(s.RangeMinimum(), 0);
        EXPECT_EQ(s.FirstChannelMinimum(), 0u);
        EXPECT_EQ(s.LastChannelMaximum(), 3u);
        EXPECT_EQ(s.PositionMinimum(), 0.0f);
        EXPECT_EQ(s.PositionMaximum(), 1.5f);
    };
    check("stored one by one");
    s.MaxMinTune();
    check("full pass");

    // Record 2 averages (5 - 3) / 2 = 1. Values in the second pack count for max, min, mean and
    // count, but the last channel is sought only below the channel count: record 2 gives 2, not 6,
    // and record 3, set only at position 5, gives first 5 and last 0.
    struct Case {
        unsigned long record;
        float max, min, mean;
        uint32_t first, last, count;
    } rows[] = {{2, 5, -3, 1, 2, 2, 2},
                {3, 2, 2, 2, 5, 0, 1},
                {4, 0, 0, 0, DATAFLOATDIM::kNoChannel, 0, 0}};
    for (const Case& c : rows) {
        SCOPED_TRACE(c.record);
        const DimRowStatistics st = s.RowStatistics(c.record);
        EXPECT_EQ(st.max, c.max);
        EXPECT_EQ(st.min, c.min);
        EXPECT_EQ(st.mean, c.mean);
        EXPECT_EQ(st.firstChannel, c.first);
        EXPECT_EQ(st.lastChannel, c.last);
        EXPECT_EQ(st.count, c.count);
    }
}

TEST(DataFloatDim, LookupAnswersTheRowAtOrBelowTheIndex) {
    DATAFLOATDIM s("dim&lookup", 2, 0, nullptr, 1, false, false, false, false);
    for (float x : {10.0f, 20.0f, 30.0f}) Store(s, x, Row(2, {{0, x}, {1, -x}}));
    s.Sorting(nullptr);
    // An index between two rows takes the lower one, so 19.99 still answers the row at 10. There
    // is no answer outside the stored span: 9.99 and 30.01 both give the null row, not the nearest
    // end.
    struct Case {
        float x;
        float row;  // channel 0 of the answer; 0: the null row
    } cases[] = {{10, 10}, {15, 10},   {19.99f, 10}, {20, 20},   {29, 20},
                 {30, 30}, {9.99f, 0}, {30.01f, 0},  {-1e30f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        for (int mode : {0, 1}) {
            const void* row = s.GetData(c.x, mode);
            // 0 can stand for the null row because the stored rows hold 10, 20 and 30 in channel
            // 0.
            if (c.row == 0) {
                EXPECT_EQ(row, s.NullValue());
            } else {
                EXPECT_EQ(Channel(row, 0), c.row);
                EXPECT_EQ(Channel(row, 1), -c.row);
            }
        }
    }
}

// Rows 1..9 at indices 1..9; row k holds 10k and k, drawn in colour k.
struct Nine : ::testing::Test {
    DATAFLOATDIM s{"dim&nine", 2, 0, nullptr, 1, false, false, false, false};
    PENCIL* pen = new PENCIL("dim&nine&pen");
    // A row takes its look from the current pen at the moment it is stored. Changing the one pen's
    // colour between stores therefore gives nine rows with nine colours.
    void SetUp() override {
        s.PencilCurrent(pen);
        pen->WIDTH = 2;
        pen->STYLE = 3;
        for (int k = 1; k <= 9; ++k) {
            pen->COLOR = k;
            Store(s, static_cast<float>(k), Row(2, {{0, 10.0f * k}, {1, static_cast<float>(k)}}));
        }
    }
    std::vector<uint32_t> Colours() {
        std::vector<uint32_t> out;
        for (unsigned long r = 1; r < s.NumbElements(); ++r) out.push_back(s.RowLook(r).colour);
        return out;
    }
    // Row k holds 10k and k, so its maximum 10k identifies it. Read next to Colours, this shows
    // whether values and looks were moved by the same amount.
    std::vector<float> RowMaxima() {
        std::vector<float> out;
        for (unsigned long r = 1; r < s.NumbElements(); ++r) out.push_back(s.RowStatistics(r).max);
        return out;
    }
};

TEST_F(Nine, DeletingRowsKeepsEachRowsLookAndRecomputesTheExtremes) {
    EXPECT_EQ(s.RowLook(4).width, 2);
    EXPECT_EQ(s.RowLook(4).style, 3);
    // The UL suffix picks the overload that takes record numbers; float arguments pick the one
    // that takes indices. Both ends are included and may come in either order: 3 and 2 remove
    // records 2 and 3.
    s.DelData(3UL, 2UL);
    ASSERT_EQ(s.NumbElements(), 8u);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{1, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(RowMaxima(), (std::vector<float>{10, 40, 50, 60, 70, 80, 90}));

    // The rows that held the maximum and the widest range go.
    s.DelData(6UL, 7UL);
    // After the first deletion records 6 and 7 are the rows at 8 and 9. With them gone the row at
    // 7 leads from record 5, with maximum 70 and range 70 - 7 = 63.
    EXPECT_EQ(s.ValueMaximum(), 70);
    EXPECT_EQ(s.MaxValueRecord(), 5u);
    EXPECT_EQ(s.RangeMaximum(), 63);
    EXPECT_EQ(s.ValueMinimum(), 1);

    // By index: the rows at 4 to 5.
    s.DelData(4.0f, 5.0f);
    EXPECT_EQ(Indices(s), (std::vector<float>{1, 6, 7}));
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{1, 6, 7}));

    // Refused ranges change nothing.
    s.DelData(2UL, 9UL);
    s.DelData(0UL, 1UL);
    // Three rows are left, so 2 to 9 runs past the end and 0 to 1 touches the null row. Such a
    // range is refused whole, not cut down to the part that exists.
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{1, 6, 7}));

    // Removing the last rows leaves the null row and puts the maximum back to its starting value,
    // as in a new series.
    s.DelData(1UL, 3UL);
    EXPECT_EQ(s.NumbElements(), 1u);
    EXPECT_EQ(s.ValueMaximum(), -3.4e38f);
}

TEST(DataFloatDim, SortingMovesEachRowsLookWithIt) {
    DATAFLOATDIM s("dim&sort", 1, 0, nullptr, 1, false, false, false, false);
    auto* pen = new PENCIL("dim&sort&pen");
    s.PencilCurrent(pen);
    // Index, colour and value all derive from x, so after sorting record r must show r, r * 0x10
    // and r * 100. A look left behind by its row would show at once.
    for (float x : {5.0f, 1.0f, 3.0f, 2.0f, 4.0f}) {
        pen->COLOR = static_cast<int32_t>(x) * 0x10;
        Store(s, x, Row(1, {{0, x * 100}}));
    }
    // RowLook hands out a copy, so a change takes effect only when the look is written back.
    DimRowLook hidden = s.RowLook(3);  // the row at 3
    hidden.visible = false;
    s.RowLook(3, hidden);
    s.Sorting(nullptr);
    EXPECT_TRUE(s.Ordered());
    for (unsigned long r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(s.GetIndex(r, 0), static_cast<float>(r));
        EXPECT_EQ(s.RowLook(r).colour, r * 0x10);
        EXPECT_EQ(s.RowLook(r).visible, r != 3);
        EXPECT_EQ(s.RowStatistics(r).max, r * 100.0f);
    }
    // The row at 5 was stored first and the row at 1 second. Sorting moves them to records 5 and
    // 1, and the remembered record numbers of the extremes must follow.
    EXPECT_EQ(s.MaxValueRecord(), 5u);
    EXPECT_EQ(s.MinValueRecord(), 1u);

    // Ordered insertion takes its look to its place; the others keep theirs.
    pen->COLOR = 0x25;
    Store(s, 2.5f, Row(1, {{0, 250}}));
    EXPECT_EQ(s.RowLook(3).colour, 0x25u);
    EXPECT_EQ(s.RowLook(4).colour, 0x30u);
    EXPECT_FALSE(s.RowLook(4).visible);
    // 250 is no new maximum, but the insertion at record 3 pushes the row holding 500 from record
    // 5 to 6.
    EXPECT_EQ(s.MaxValueRecord(), 6u);
}

TEST(DataFloatDim, OverwritingTheExtremeRowRecomputes) {
    DATAFLOATDIM s("dim&overwrite", 1, 0, nullptr, 1, false, false, false, false);
    for (float x : {1.0f, 2.0f, 3.0f}) Store(s, x, Row(1, {{0, x}}));
    s.Sorting(nullptr);
    // The row that held the maximum 3 drops to 0.5. Comparing the new value with the old maximum
    // cannot reveal that 2, in record 2, now leads; the remaining rows have to be looked at again.
    Store(s, 3, Row(1, {{0, 0.5f}}));  // same index: overwritten
    EXPECT_EQ(s.NumbElements(), 4u);
    EXPECT_EQ(s.ValueMaximum(), 2);
    EXPECT_EQ(s.MaxValueRecord(), 2u);
    EXPECT_EQ(s.ValueMinimum(), 0.5f);
    EXPECT_EQ(s.MinValueRecord(), 3u);

    const std::vector<float> low = Row(1, {{0, -1}});
    // The maximum 2 is lost this time, leaving 1 in record 1, while -1 takes the minimum over from
    // the 0.5 in record 3.
    s.SetData(low.data(), 2UL);  // by record number
    EXPECT_EQ(s.ValueMaximum(), 1);
    EXPECT_EQ(s.MaxValueRecord(), 1u);
    EXPECT_EQ(s.MinValueRecord(), 2u);

    // Raising the extreme row keeps it the extreme.
    Store(s, 1, Row(1, {{0, 5}}));
    EXPECT_EQ(s.ValueMaximum(), 5);
    EXPECT_EQ(s.MaxValueRecord(), 1u);
    // With one channel a row's maximum and minimum are the same value, so its range is 0 whatever
    // is stored.
    EXPECT_EQ(s.RangeMaximum(), 0);
}

// Every companion holds one record per row, at the row's index, with its
// default value, whatever the series goes through.
TEST(DataFloatDim, CompanionSeriesStayInStep) {
    DATAFLOATDIM* s = Make("dim&comp", 2, 1, true);
    // The begin index and the step are set before the first row is stored, as they are the values
    // the companions' records are expected to receive.
    s->BegIndex(7);
    s->DeltaIndex(0.25f);
    struct Companion {
        const char* prefix;
        DATA* series;
        float value;
    } companions[] = {{"BEGINDEXDIM&", s->BegIndexSeries(), 7},
                      {"AMPLIFERDIM&", s->GainSeries(), 1},
                      {"DIMSHIFTVALUE&", s->ShiftSeries(), 0},
                      {"DELTAINDEXDIM&", s->StepSeries(), 0.25f}};
    for (const Companion& c : companions) {
        ASSERT_NE(c.series, nullptr) << c.prefix;
        EXPECT_EQ(FindNamed(std::string(c.prefix) + "dim&comp"), c.series);
        EXPECT_EQ(c.series->Owner(), s);
    }
    // The indices are compared as bits, which is stricter than float equality: 0 and -0 would
    // differ. A failed ASSERT_EQ leaves only this lambda, and the remaining steps still run.
    auto inStep = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const Companion& c : companions) {
            SCOPED_TRACE(c.prefix);
            ASSERT_EQ(c.series->NumbElements(), s->NumbElements());
            for (unsigned long r = 1; r < s->NumbElements(); ++r) {
                EXPECT_EQ(std::bit_cast<uint32_t>(c.series->GetIndex(r, 0)),
                          std::bit_cast<uint32_t>(s->GetIndex(r, 0)));
                EXPECT_EQ(*static_cast<float*>(c.series->GetData(r, 0)), c.value);
            }
        }
    };
    const std::vector<float> row = Row(2, {{0, 1}, {1, 2}});
    // The steps build on one another and must keep their order. The indices go from 3, 1, 2 to 1,
    // 2, 3, then 1, 1.5, 2, 3, and deleting records 1 and 2 leaves 2 and 3.
    struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"unordered",
         [&] {
             for (float x : {3.0f, 1.0f, 2.0f}) s->SetData(row.data(), x);
         }},
        {"sorted", [&] { s->Sorting(nullptr); }},
        {"inserted", [&] { s->SetData(row.data(), 1.5f); }},
        {"overwritten", [&] { s->SetData(row.data(), 2.0f); }},
        {"deleted", [&] { s->DelData(1UL, 2UL); }},
        {"by record",
         [&] {
             // The element count includes the null row, so it is also the number of the first free
             // record: storing there appends a row. The index given afterwards has to reach the
             // companions as well.
             const unsigned long next = s->NumbElements();
             s->SetData(row.data(), next);
             s->SetIndex(9.0f, next);
         }},
        {"allocated",
         [&] {
             s->AllocData(0, 1);
             s->SetIndex(11.0f, s->NumbElements() - 1);
         }},
        {"added",
         [&] {
             const float recs[] = {13, 1, 2, 12, 3, 4};  // out of order
             s->AddDataBuf(recs, 2);
         }},
        {"replaced",
         [&] {
             const float recs[] = {2, 5, 6, 1, 7, 8};
             s->SetDataPointer(recs, 2);
         }},
        {"taken",
         [&] {
             const float recs[] = {2, 9, 9, 1, 7, 8};  // out of order
             PreparedRecords rows(s->SizeOfElement());
             // A record is laid out as its index followed by its two channels, 12 bytes, so the 24
             // bytes of recs fill the two reserved records exactly. SetCount then states how many
             // of them are in use.
             std::memcpy(rows.Reserve(2), recs, sizeof recs);
             rows.SetCount(2);
             ASSERT_TRUE(s->TakeRecords(std::move(rows)));
         }},
        {"resized", [&] { s->ResizeElements(20); }},
    };
    for (const Step& step : steps) {
        step.run();
        inStep(step.name);
    }
    EXPECT_EQ(Indices(*s), (std::vector<float>{1, 2}));
    // The resize to 20 bytes leaves room for (20 - 4) / 4 = 4 channels where there were 2.
    EXPECT_EQ(s->NumbFltEl(), 4u);

    // The channel step of each row places its channels.
    const float wide = 2;
    // Only record 2 gets the step 2, so its channel 1 lies at 2 while that of record 1 stays at
    // 0.25. The channels added by the resize are unset and do not count, or the position would be
    // 3 * 2 = 6.
    s->StepSeries()->SetData(&wide, 2UL);
    s->MaxMinTune();
    EXPECT_EQ(s->PositionMaximum(), 2 * 1.0f);  // last set channel 1 of the row at 2
    EXPECT_EQ(s->PositionMinimum(), 0.0f);

    delete_DATAFLOATDIM(s);
    for (const char* prefix : {"BEGINDEXDIM&", "AMPLIFERDIM&", "DIMSHIFTVALUE&", "DELTAINDEXDIM&"})
        EXPECT_EQ(FindNamed(std::string(prefix) + "dim&comp"), nullptr);
}

// Rows made ready on another thread and taken whole leave the series as
// copying the same rows in does: order, values, looks and every extreme,
// whether the extremes were found where the rows were made (summarised) or
// by the series; rows of another width are refused and change nothing.
TEST(DataFloatDim, TakenRowsMatchCopiedRows) {
    const float nan = std::nanf("");
    // Three floats make one record: the index, then channels 0 and 1.
    const std::vector<std::vector<float>> cases = {
        {1, 4, Unset(), 2, 5, -3, 6},                                // in order
        {3, 1, 2, 1, Unset(), 8, 2, -5, 0},                          // out of order
        {1, Unset(), Unset(), 2, 7, 1, 0, Unset(), Unset(), 3, 2, 9},  // null rows
        {nan, 1, 1, 2, 3, Unset(), 5, -1, 4},                        // a NaN index
    };
    for (const bool summarised : {false, true})
    for (const std::vector<float>& recs : cases) {
        SCOPED_TRACE(summarised ? "summarised" : "found by the series");
        const unsigned long n = recs.size() / 3;
        DATAFLOATDIM copied("dim&copied", 2, 0, nullptr, 1, false, false, false, false);
        DATAFLOATDIM taken("dim&taken", 2, 0, nullptr, 1, false, false, false, false);
        copied.SetDataPointer(recs.data(), n);
        // The old row would give itself away if it survived: 100 exceeds every value in the cases,
        // and colour 7 would differ from the copied rows' look.
        const std::vector<float> old = Row(2, {{0, 100}});
        taken.SetData(old.data(), 50.0f);  // what it held goes
        taken.RowLook(1, DimRowLook{.colour = 7});
        PreparedRecords rows(taken.SizeOfElement());
        // The thread touches only the prepared rows, and the join comes before the series takes
        // them, so the two sides never work on them at once. Sorting precedes the summary because
        // the extremes are remembered with record numbers, which a later sort would change.
        std::thread([&] {
            std::memcpy(rows.Reserve(n), recs.data(), recs.size() * sizeof(float));
            rows.SetCount(n);
            rows.SortByIndex();
            if (summarised) DATAFLOATDIM::SummariseRows(rows, 2);
        }).join();
        ASSERT_TRUE(taken.TakeRecords(std::move(rows)));
        EXPECT_EQ(taken.SummaryTaken(), summarised);
        ASSERT_EQ(taken.NumbElements(), copied.NumbElements());
        for (unsigned long r = 1; r < taken.NumbElements(); ++r) {
            // A NaN index is not equal to itself, so a float comparison would fail even for a
            // faithful copy; the bits compare equal.
            EXPECT_EQ(std::bit_cast<uint32_t>(taken.GetIndex(r, 0)),
                      std::bit_cast<uint32_t>(copied.GetIndex(r, 0)))
                << r;
            EXPECT_EQ(std::memcmp(taken.GetData(r, 0), copied.GetData(r, 0), 8), 0) << r;
            EXPECT_EQ(taken.RowLook(r).colour, copied.RowLook(r).colour) << r;
        }
        EXPECT_EQ(taken.Ordered(), copied.Ordered());
        EXPECT_EQ(taken.ValueMaximum(), copied.ValueMaximum());
        EXPECT_EQ(taken.ValueMinimum(), copied.ValueMinimum());
        EXPECT_EQ(taken.RangeMaximum(), copied.RangeMaximum());
        EXPECT_EQ(taken.RangeMinimum(), copied.RangeMinimum());
        EXPECT_EQ(taken.PositionMaximum(), copied.PositionMaximum());
        EXPECT_EQ(taken.PositionMinimum(), copied.PositionMinimum());
        EXPECT_EQ(taken.LastChannelMaximum(), copied.LastChannelMaximum());
        EXPECT_EQ(taken.FirstChannelMinimum(), copied.FirstChannelMinimum());
        EXPECT_EQ(taken.MaxValueRecord(), copied.MaxValueRecord());
        EXPECT_EQ(taken.MinValueRecord(), copied.MinValueRecord());
        EXPECT_EQ(taken.MaxIndexRecord(), copied.MaxIndexRecord());
        EXPECT_EQ(taken.MinIndexRecord(), copied.MinIndexRecord());

        // 16 bytes hold an index and three values, while the series has records of 12 bytes.
        PreparedRecords wide(16);
        ASSERT_NE(wide.Reserve(1), nullptr);
        wide.SetCount(1);
        EXPECT_FALSE(taken.TakeRecords(std::move(wide)));
        EXPECT_EQ(taken.NumbElements(), copied.NumbElements());
    }

    // A summary found for another channel step than the series' is not
    // taken: the series finds its extremes itself.
    DATAFLOATDIM stepped("dim&stepped", 2, 0, nullptr, 1, false, false, false, false);
    stepped.DeltaIndex(2.0f);
    const float recs[] = {1, 4, 5, 2, Unset(), 6};
    PreparedRecords rows(stepped.SizeOfElement());
    std::memcpy(rows.Reserve(2), recs, sizeof recs);
    rows.SetCount(2);
    rows.SortByIndex();
    // The summary is made for step 1, which would put the last set channel 1 at position 1. The
    // series has step 2, so the right answer is 1 * 2 = 2.
    DATAFLOATDIM::SummariseRows(rows, 2, 1, 1.0f);
    ASSERT_TRUE(stepped.TakeRecords(std::move(rows)));
    EXPECT_FALSE(stepped.SummaryTaken());
    EXPECT_EQ(stepped.PositionMaximum(), 2.0f);
}

// A channel's extremes over a stretch of rows, answered from the blocks
// found where the rows were made, are the ones a pass over the rows finds:
// NaN and unset channels left out, infinities told apart, the first of
// equal values (0 and -0) kept, at every end inside or on a block or a group
// of blocks; once a row changes, the pass answers again.
TEST(DataFloatDim, ChannelExtremesFromBlocksMatchAPassOverTheRows) {
    const unsigned long n = 9000, channels = 3;
    std::vector<float> recs;
    // Record r holds k = r - 1, as record 0 is the null row. The last channel alternates 0 and -0,
    // so the first of equal values depends on where a stretch starts: record 1 holds 0, record 2
    // holds -0. The infinities fall in records 5001 and 7001.
    for (unsigned long k = 0; k < n; ++k) {
        recs.push_back(float(k));
        recs.push_back(std::sin(0.01f * float(k)) * 100.0f);
        recs.push_back(k % 97 == 0 ? std::nanf("") : k % 89 == 0 ? Unset() : float(k % 300));
        const float inf = std::numeric_limits<float>::infinity();
        recs.push_back(k == 5000 ? inf : k == 7000 ? -inf : (k % 2 ? -0.0f : 0.0f));
    }
    DATAFLOATDIM s("dim&blocks", channels, 0, nullptr, 1, false, false, false, false);
    PreparedRecords rows(s.SizeOfElement());
    std::thread([&] {
        std::memcpy(rows.Reserve(n), recs.data(), recs.size() * sizeof(float));
        rows.SetCount(n);
        rows.SortByIndex();
        DATAFLOATDIM::SummariseRows(rows, channels);
    }).join();
    ASSERT_TRUE(s.TakeRecords(std::move(rows)));
    // The plain reference answer: from is included, to is not, and a stretch past the end is cut
    // at the last row. Starting at 0 does no harm, since the null row's channels are unset.
    auto pass = [&](unsigned long c, unsigned long from, unsigned long to) {
        ChannelExtremes e;
        for (unsigned long r = from; r < to && r < s.NumbElements(); ++r)
            e.Take(static_cast<const float*>(s.GetData(r, 0))[c]);
        return e;
    };
    auto same = [](const ChannelExtremes& a, const ChannelExtremes& b) {
        return std::bit_cast<uint32_t>(a.min) == std::bit_cast<uint32_t>(b.min) &&
               std::bit_cast<uint32_t>(a.max) == std::bit_cast<uint32_t>(b.max) &&
               a.plusInfinity == b.plusInfinity && a.minusInfinity == b.minusInfinity;
    };
    // The ends 65, 4097 and 8193 lie 64, 4096 and 8192 rows after record 1, and others fall just
    // beside them or in between. 300 to 300 and 500 to 400 are empty, and 9050 reaches beyond the
    // 9001 elements.
    const std::pair<unsigned long, unsigned long> stretches[] = {
        {1, n + 1},   {0, n + 50}, {1, 65},      {2, 64},      {65, 4097}, {60, 4200},
        {4097, 8193}, {100, 8990}, {4999, 5002}, {6000, 6001}, {300, 300}, {500, 400}};
    // Without this check the comparison could pass with the blocks unused, one pass over the rows
    // merely agreeing with another.
    ASSERT_TRUE(s.ChannelBlocksCurrent());
    for (unsigned long c = 0; c < channels; ++c)
        for (auto [from, to] : stretches)
            EXPECT_TRUE(same(s.ChannelExtremesOver(c, from, to), pass(c, from, to)))
                << c << " " << from << " " << to;
    const std::vector<float> row = {1000, 1, 1};
    s.SetData(row.data(), 4.0f);
    EXPECT_FALSE(s.ChannelBlocksCurrent());
    // The sine channel stays within 100, so 1000 can come only from the changed row; an answer
    // from the old blocks would miss it.
    EXPECT_EQ(s.ChannelExtremesOver(0, 1, s.NumbElements()).max, 1000.0f);
}

// A null row does not count for the index extremes of the series, but its
// companion value counts for the companion's: a store past the last row
// that holds values must still land in step.
TEST(DataFloatDim, CompanionFollowsAStorePastANullRow) {
    DATAFLOATDIM s("dim&nullrow", 1, 0, nullptr, 1, true, false, false, false);
    for (float x : {1.0f, 2.0f}) Store(s, x, Row(1, {{0, x}}));
    Store(s, 3, Row(1, {}));
    s.Sorting(nullptr);
    // 2.5 lies past 2, the last index that counts for the series, but before 3, which counts for
    // the companion. Treating it as an append in one and an insertion in the other would put their
    // records out of step.
    Store(s, 2.5f, Row(1, {{0, 9}}));
    Store(s, 1.5f, Row(1, {{0, 8}}));
    EXPECT_EQ(Indices(*s.BegIndexSeries()), Indices(s));
}

// An owner's hook answering the record count does not confuse the series'
// own bookkeeping.
TEST(DataFloatDim, CountHookLeavesTheRowsAlone) {
    DATAFLOATDIM s("dim&hooked", 1, 0, nullptr, 1, true, false, false, false);
    // The hook claims 1000 elements where there are three. Sorting or deleting by that number
    // would run far past the stored rows.
    s.Hooks.NumbElements = [](DATA*) { return 1000UL; };
    for (float x : {2.0f, 1.0f}) Store(s, x, Row(1, {{0, x}}));
    s.Sorting(nullptr);
    s.DelData(1UL, 1UL);
    // The hook must go before the checks, because NumbElements would still answer 1000. The real
    // count is 2: the null row and the row at 2.
    s.Hooks.NumbElements = nullptr;
    ASSERT_EQ(s.NumbElements(), 2u);
    EXPECT_EQ(Channel(s.GetData(2.0f, 0), 0), 2);
    EXPECT_EQ(s.BegIndexSeries()->NumbElements(), 2u);
    EXPECT_EQ(s.ValueMaximum(), 2);
}

}  // namespace
