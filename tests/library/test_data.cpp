/*
 * Drives the series base through FloatSeries: first storage, lookup, ordering, deletion and
 * extremes, then the hooks that can replace its operations. Record 0 holds the null value, so a
 * series of n points counts n + 1 elements and its points start at record 1. Points are appended
 * as they arrive until Sorting is called, and from then on an added point goes to its place in
 * index order. The hooks are plain functions without state of their own, so they report through
 * variables at namespace scope, and the tests reset the shared counters and probes before they
 * rely on them.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "float_series.h"
#include "grafon/data.h"
#include "grafon/link.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Records at 1, 2, 3 holding 10, 20, 30.
struct Steps : ::testing::Test {
    FloatSeries s{"steps"};
    // The points arrive in ascending order and Sorting is not called, so the lookups below work on
    // a series that was only appended to.
    void SetUp() override {
        s.Add(1, 10);
        s.Add(2, 20);
        s.Add(3, 30);
    }
};

TEST(Data, NewSeriesGetsRecordZeroFromItsNullValue) {
    DATA d("plain", 0, nullptr);
    EXPECT_EQ(d.NumbElements(), 0u);
    d.SizeOfElement(8);
    // An integer null value shows that the base keeps the value as raw bytes and does not take it
    // for a float. The record size has to be set before it, since storing the null value creates
    // record 0.
    const int32_t v = -7;
    d.NullValue(&v);
    ASSERT_EQ(d.NumbElements(), 1u);
    // The exponent field is 159, less the bias of 127 gives 32, and the mantissa is zero, so these
    // bits are 2 to the power 32, the number the next check spells out.
    EXPECT_EQ(std::bit_cast<uint32_t>(d.GetIndex(0UL, 0)), 0x4F800000u);
    EXPECT_EQ(d.GetIndex(0UL, 0), 4294967296.0f);
    EXPECT_EQ(*static_cast<int32_t*>(d.GetData(0UL, 0)), -7);
    EXPECT_STREQ(d.TypeObj(), "DATA");
    ASSERT_NE(d.LinkCurrent(), nullptr);
    EXPECT_STREQ(d.LinkCurrent()->Name(), "LINK&plain");
}

// Between records the value of the record before holds: 2.5 lies between 2 and 3 and reads 20.
// Outside 1 to 3, and for an index that is not a number, the answer is the null value. Without
// hooks, modes 0 and 1 agree.
TEST_F(Steps, GetDataIsAStepFunctionInsideTheData) {
    struct Case {
        float x;
        float value;  // NaN: the null value
    } cases[] = {{1, 10},      {1.5f, 10},   {2, 20},      {2.5f, 20},    {3, 30},
                 {0.5f, kNaN}, {3.5f, kNaN}, {kNaN, kNaN}, {-1e30f, kNaN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        for (int mode : {0, 1}) {
            const float got = FloatSeries::Float(s.GetData(c.x, mode));
            // A NaN in the table only marks a row that expects the null value; it would compare
            // unequal to anything, so the null value is checked by its bits.
            if (std::isnan(c.value))
                EXPECT_EQ(std::bit_cast<uint32_t>(got), DATA::kNoValueBits);
            else
                EXPECT_EQ(got, c.value);
        }
    }
}

// Modes 0 and 1 find the last record at or before x, and mode 0 gives 0 outside the data. Mode 2
// clamps instead, but not evenly: 0.5 gives record 1, the first, while 3.5 gives record 2, the
// last but one. A NaN gives 0 even in mode 2.
TEST_F(Steps, GetIndexFindsRecordsAndClampsInModeTwo) {
    struct Case {
        float x;
        int mode;
        unsigned long record;
    } cases[] = {
        {2.0f, 0, 2}, {2.5f, 0, 2}, {1.0f, 0, 1}, {3.0f, 0, 3}, {1.5f, 1, 1}, {0.5f, 2, 1},
        {3.5f, 2, 2}, {3.5f, 0, 0}, {0.5f, 0, 0}, {kNaN, 2, 0}, {kNaN, 0, 0}, {2.5f, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " mode " << c.mode);
        EXPECT_EQ(s.GetIndex(c.x, c.mode), c.record);
    }
    // Record numbers past the end answer the null value and its index.
    EXPECT_EQ(std::bit_cast<uint32_t>(s.GetIndex(4UL, 0)), DATA::kNoValueBits);
    EXPECT_TRUE(s.IsNullAt(4));
}

// With a single point the record before the last is record 0, so 9 above the data gives 0, while 1
// below it still clamps to record 1.
TEST(Data, ModeTwoNeedsThreeRecordsToClampAbove) {
    FloatSeries s{"one"};
    s.Add(5, 1);
    EXPECT_EQ(s.GetIndex(9.0f, 2), 0u);
    EXPECT_EQ(s.GetIndex(1.0f, 2), 1u);
}

TEST(Data, AppendsUntilSortedThenKeepsIndexOrder) {
    FloatSeries s{"order"};
    s.Add(5, 50);
    s.Add(1, 10);
    s.Add(3, 30);
    EXPECT_EQ(s.Indices(), (std::vector<float>{5, 1, 3}));
    EXPECT_FALSE(s.Ordered());

    s.Sorting(nullptr);
    EXPECT_TRUE(s.Ordered());
    EXPECT_EQ(s.Indices(), (std::vector<float>{1, 3, 5}));
    EXPECT_EQ(s.Values(), (std::vector<float>{10, 30, 50}));
    EXPECT_EQ(s.MinIndexRecord(), 1u);
    EXPECT_EQ(s.MaxIndexRecord(), 3u);

    struct Step {
        float x, v;
        unsigned long record;
        std::vector<float> indices;
    } steps[] = {
        {2, 20, 2, {1, 2, 3, 5}},        // between two records
        {2, 22, 2, {1, 2, 3, 5}},        // same index: overwritten
        {0, 5, 1, {0, 1, 2, 3, 5}},      // below the smallest
        {9, 90, 6, {0, 1, 2, 3, 5, 9}},  // above the largest
        {4, 40, 5, {0, 1, 2, 3, 4, 5, 9}},
    };
    // The steps build on each other, so each row lists the whole series after its own insertion.
    // Adding 4 to {0, 1, 2, 3, 5, 9} puts it at record 5 and moves 5 and 9 up to records 6 and 7.
    // The last record follows each write, overwriting included.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.x);
        EXPECT_EQ(s.Add(st.x, st.v), st.record);
        EXPECT_EQ(s.LastRecord(), st.record);
        EXPECT_EQ(FloatSeries::Float(s.LastRecordPointer()), st.v);
        EXPECT_EQ(s.Indices(), st.indices);
    }
    // The value overwritten at index 2 has since moved from record 2 to record 3, and must have
    // moved together with its index.
    EXPECT_EQ(s.ValueAt(2), 22);
    EXPECT_EQ(*s.MinIndex(), 0);
    EXPECT_EQ(*s.MaxIndex(), 9);
    EXPECT_EQ(FloatSeries::Float(s.MinValue()), 5);
    EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 90);
}

// Growing the buffer keeps every record and the null value, whether the
// records fill most of the old room (realloc) or little of it (copied by
// the records alone).
TEST(Data, GrowingTheBufferKeepsTheRecords) {
    // Counts include record 0, so the loop adds one point fewer. Of the 8000 bytes of old room, 3
    // records fill 24 and 600 fill 4800, one case for each way of growing.
    for (const unsigned long records : {3UL, 600UL}) {
        SCOPED_TRACE(records);
        FloatSeries s("grow");
        s.ReallocDataBuffer(1000 * 8);
        for (unsigned long i = 1; i < records; ++i) s.Add(float(i), float(i) * 10);
        s.ReallocDataBuffer(100000 * 8);
        EXPECT_EQ(s.Capacity(), 100000u * 8);
        ASSERT_EQ(s.NumbElements(), records);
        EXPECT_EQ(std::bit_cast<uint32_t>(s.GetIndex(0UL, 0)), 0x4F800000u);
        for (unsigned long i = 1; i < records; ++i) {
            EXPECT_EQ(s.GetIndex(i, 0), float(i));
            EXPECT_EQ(*static_cast<float*>(s.GetData(i, 0)), float(i) * 10);
        }
    }
}

// Both ends of the range are deleted, whichever comes first. A range that reaches record 0 or runs
// past the last record is refused whole, not cut to fit: 2 to 5 in a series of four points deletes
// nothing.
TEST(Data, DelDataRangesInEitherOrder) {
    struct Case {
        unsigned long a, b;
        std::vector<float> left;
    } cases[] = {
        {2, 3, {1, 4}},       {3, 2, {1, 4}},       {1, 4, {}},
        {4, 4, {1, 2, 3}},    {2, 5, {1, 2, 3, 4}},  // ends past the last record
        {0, 1, {1, 2, 3, 4}},                        // record 0 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.b);
        FloatSeries s{"del"};
        for (float x : {1, 2, 3, 4}) s.Add(x, x * 10);
        s.Sorting(nullptr);
        s.DelData(c.a, c.b);
        EXPECT_EQ(s.Indices(), c.left);
        EXPECT_TRUE(s.IsNullAt(0));
        // Only the rows that deleted nothing keep all four points, and only they stay marked as
        // ordered. A real deletion clears the mark even though the points left are still
        // ascending.
        EXPECT_EQ(s.Ordered(), c.left.size() == 4);
    }
    FloatSeries s{"delx"};
    for (float x : {1, 2, 3, 4}) s.Add(x, x * 10);
    s.DelData(0.5f, 2.0f);  // starts below the data: nothing
    EXPECT_EQ(s.Indices().size(), 4u);
    // Float arguments select the overload that takes indices, not record numbers. The end 3.5
    // falls back to the record at 3, so the points at 2 and 3 go and the one at 4 stays.
    s.DelData(2.0f, 3.5f);
    EXPECT_EQ(s.Indices(), (std::vector<float>{1, 4}));
    EXPECT_EQ(*s.MaxIndex(), 4);
}

TEST(Data, OverwritingAnExtremeRecomputesIt) {
    FloatSeries s{"extreme"};
    s.Add(1, 10);
    s.Add(2, 50);
    s.Add(3, -5);
    EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 50);
    const float lower = 20;
    // The unsigned long argument addresses record 2 directly, whatever its index. The old maximum
    // of 50 is gone after this, so it must be found again among 10, 20 and -5.
    s.SetData(&lower, 2UL);  // the maximum itself drops
    EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 20);
    const float higher = 0;
    s.SetData(&higher, 3UL);  // the minimum itself rises
    EXPECT_EQ(FloatSeries::Float(s.MinValue()), 0);

    s.Sorting(nullptr);
    // Here the float index finds the record at 2. Its 20 becomes 1, which leaves 10, 1 and 0.
    s.Add(2, 1);  // ordered overwrite of the maximum
    EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 10);

    // The indices become 1, 2 and 0.5 in record order, so both extremes change at once: the
    // largest is now 2 and the smallest 0.5.
    s.SetIndex(0.5f, 3UL);  // the largest index moves below the others
    EXPECT_EQ(*s.MaxIndex(), 2);
    EXPECT_EQ(*s.MinIndex(), 0.5f);
}

// A null value takes its index out of the index extremes as well: 0.5 and 1 hold null values, so
// the smallest index is 2. The loop checks the same answers before and after sorting.
TEST(Data, NullValuesAreLeftOutOfTheExtremes) {
    FloatSeries s{"nulls"};
    s.Add(1, DATA::NoValue());
    s.Add(2, 7);
    s.Add(3, 3);
    s.Add(0.5f, DATA::NoValue());
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        if (sorted) s.Sorting(nullptr);
        EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 7);
        EXPECT_EQ(FloatSeries::Float(s.MinValue()), 3);
        EXPECT_EQ(*s.MinIndex(), 2);
        EXPECT_EQ(*s.MaxIndex(), 3);
    }
}

TEST(Data, SortingPutsNaNIndicesFirstAndKeepsEqualOnesInOrder) {
    FloatSeries s{"nan"};
    const float xs[] = {3, kNaN, 1, 2, kNaN, 2};
    // Each value is the point's arrival number, so the sorted values show where each point came
    // from: the two NaN indices arrived as 1 and 4, and the two points at index 2 as 3 and 5.
    for (int k = 0; k < 6; ++k) s.Add(xs[k], static_cast<float>(k));
    s.Sorting(nullptr);
    const std::vector<float> idx = s.Indices();
    EXPECT_TRUE(std::isnan(idx[0]) && std::isnan(idx[1]));
    EXPECT_EQ(std::vector<float>(idx.begin() + 2, idx.end()), (std::vector<float>{1, 2, 2, 3}));
    EXPECT_EQ(s.Values(), (std::vector<float>{1, 4, 2, 3, 5, 0}));
    EXPECT_EQ(*s.MinIndex(), 1);
    EXPECT_EQ(*s.MaxIndex(), 3);
}

// ---------------------------------------------------------------- hooks

unsigned long innerCount;
unsigned long CountHook(DATA* d) {
    innerCount = d->NumbElements();  // the guard gives the stored count
    return 5;
}
// Value hooks return a pointer, so their answer needs storage that outlives the call. 99 differs
// from the stored values in these tests, which shows at once which side answered.
float hookCell = 99;
int calls[9];
void* ValueHook(DATA*, unsigned long) {
    ++calls[SeriesHooks::kGetData];
    return &hookCell;
}
void* ValueAtHook(DATA*, float) {
    ++calls[SeriesHooks::kGetDataAt];
    return &hookCell;
}
unsigned long RecordHook(DATA*, float) {
    ++calls[SeriesHooks::kGetIndexOf];
    return 77;
}
float IndexHook(DATA*, unsigned long) {
    ++calls[SeriesHooks::kGetIndex];
    return -1;
}
float* MaxIndexHook(DATA*) {
    return &hookCell;
}

TEST(Data, HooksReplaceOperationsWhileTheirGuardIsClear) {
    FloatSeries s{"hooked"};
    s.Add(1, 10);
    s.Hooks.NumbElements = CountHook;
    EXPECT_EQ(s.NumbElements(), 5u);
    EXPECT_EQ(innerCount, 2u);
    // Cleared because the count of 5 does not match the two elements stored, and the reads below
    // are about the other hooks.
    s.Hooks.NumbElements = nullptr;

    s.Hooks.GetData = ValueHook;
    s.Hooks.GetDataAt = ValueAtHook;
    s.Hooks.GetIndexOf = RecordHook;
    s.Hooks.GetIndex = IndexHook;
    s.Hooks.MaxIndex = MaxIndexHook;
    struct Case {
        int mode;
        // Mode 0 reads the stored records past the hooks and mode 1 asks them. Mode 2 asks them
        // too, except when looking up the record of an index, where it does its own clamping and
        // gives 1, not 77.
        bool data, dataAt, indexOf, index;
    } cases[] = {
        {0, false, false, false, false}, {1, true, true, true, true}, {2, true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::fill(std::begin(calls), std::end(calls), 0);
        EXPECT_EQ(FloatSeries::Float(s.GetData(1UL, c.mode)), c.data ? 99.0f : 10.0f);
        EXPECT_EQ(FloatSeries::Float(s.GetData(1.0f, c.mode)), c.dataAt ? 99.0f : 10.0f);
        EXPECT_EQ(s.GetIndex(1.0f, c.mode), c.indexOf ? 77u : 1u);
        EXPECT_EQ(s.GetIndex(1UL, c.mode), c.index ? -1.0f : 1.0f);
    }
    EXPECT_EQ(*s.MaxIndex(), 99);
    // Storing and deleting work on the stored records, whatever the hooks say.
    s.Hooks.GetIndexOf = RecordHook;
    s.Sorting(nullptr);
    s.Add(0.5f, 5);
    s.Add(0.75f, 7);
    // IndexHook is still installed, but Indices reads in mode 0 and the count hook is gone, so
    // this list shows what is really stored.
    EXPECT_EQ(s.Indices(), (std::vector<float>{0.5f, 0.75f, 1}));
    for (int slot = SeriesHooks::kNumbElements; slot <= SeriesHooks::kGetIndex; ++slot)
        EXPECT_FALSE(s.Hooks.Running(SeriesHooks::Slot(slot))) << slot;
}

// A value hook that reads another series through its hook, which returns,
// and then reads its own series, directly and through a third series whose
// hook reads it back: its own operation still runs, so both give the stored
// value. A hook entered again inside itself says so instead of recursing.
struct Nesting {
    FloatSeries* outer = nullptr;
    FloatSeries* inner = nullptr;
    FloatSeries* third = nullptr;
    int depth = 0;
    bool runningAfterInner = false;
    std::vector<float> seen;
} nesting;
float innerCell = 20, enteredAgainCell = -5;

void* OuterValue(DATA* d, unsigned long i) {
    // Reached only if the guard fails. The -5 would then turn up among the values seen, instead of
    // the recursion running on without end.
    if (nesting.depth > 0) return &enteredAgainCell;
    ++nesting.depth;
    nesting.seen.push_back(FloatSeries::Float(nesting.inner->GetData(i, 1)));
    // Asked after the inner series' hook has returned, because that return must end only its own
    // run and leave the outer series' mark in place.
    nesting.runningAfterInner = d->Hooks.Running(SeriesHooks::kGetData);
    nesting.seen.push_back(FloatSeries::Float(d->GetData(i, 1)));
    nesting.seen.push_back(FloatSeries::Float(nesting.third->GetData(i, 1)));
    --nesting.depth;
    return &hookCell;
}
void* InnerValue(DATA*, unsigned long) {
    return &innerCell;
}
void* OuterBack(DATA*, unsigned long i) {
    // Leads back into the outer series. While OuterValue runs this gives the stored value,
    // otherwise it starts OuterValue.
    return nesting.outer->GetData(i, 1);
}

TEST(Data, AHookStillRunsAfterAHookItCalledHasReturned) {
    FloatSeries outer{"outer"}, inner{"inner"}, third{"third"};
    outer.Add(1, 10);
    inner.Add(1, 40);
    third.Add(1, 30);
    nesting = Nesting{};
    nesting.outer = &outer;
    nesting.inner = &inner;
    nesting.third = &third;
    outer.Hooks.GetData = OuterValue;
    inner.Hooks.GetData = InnerValue;
    third.Hooks.GetData = OuterBack;
    EXPECT_EQ(FloatSeries::Float(outer.GetData(1UL, 1)), 99.0f);
    EXPECT_TRUE(nesting.runningAfterInner);
    // The inner series through its hook; the outer one stored, read
    // directly and through the third series' hook.
    EXPECT_EQ(nesting.seen, (std::vector<float>{20, 10, 10}));
    for (const FloatSeries* s : {&outer, &inner, &third})
        for (int slot = SeriesHooks::kNumbElements; slot <= SeriesHooks::kGetIndex; ++slot)
            EXPECT_FALSE(s->Hooks.Running(SeriesHooks::Slot(slot))) << slot;
    // Read from outside every hook, the third series goes through its own
    // hook and then the outer one's.
    nesting.seen.clear();
    // OuterBack starts OuterValue, which reads 20 from the inner hook, 10 stored in its own
    // series, and then the third series again. That one's hook is still running, so it gives its
    // stored 30.
    EXPECT_EQ(FloatSeries::Float(third.GetData(1UL, 1)), 99.0f);
    EXPECT_EQ(nesting.seen, (std::vector<float>{20, 10, 30}));
}

// Every hook of a series set: the hook of one slot (the outer one) asks
// which slots run and calls every operation of its series. The others run
// their hooks; its own gives the stored answer.
struct SlotProbe {
    int outer = 0;
    std::array<int, 9> calls{};
    std::array<bool, 9> runningInside{};
    bool inside = false;
} probe;

// Mode 1 is used throughout because mode 0 goes past the hooks, and mode 2 does so when looking up
// a record.
void CallEveryOperation(DATA* d) {
    d->NumbElements();
    d->MinValue();
    d->MaxValue();
    d->MinIndex();
    d->MaxIndex();
    d->GetData(1.0f, 1);
    d->GetData(1UL, 1);
    d->GetIndex(1.0f, 1);
    d->GetIndex(1UL, 1);
}
// Counts on entry, before the early return, so a hook wrongly entered a second time shows up as a
// count of 2. The running marks are noted before the other operations are called, and inside is
// set first so that such a second entry cannot start another round.
void Probed(DATA* d, SeriesHooks::Slot slot) {
    ++probe.calls[slot];
    // Entered again inside itself: counted, not recursed into.
    if (slot != probe.outer || probe.inside) return;
    probe.inside = true;
    for (int s = SeriesHooks::kNumbElements; s <= SeriesHooks::kGetIndex; ++s)
        probe.runningInside[size_t(s)] = d->Hooks.Running(SeriesHooks::Slot(s));
    CallEveryOperation(d);
    probe.inside = false;
}
// The count of 2, and the record and index of 1 further down, match the one point stored, so code
// that builds on these answers stays within real records.
unsigned long ProbedCount(DATA* d) {
    Probed(d, SeriesHooks::kNumbElements);
    return 2;
}
void* ProbedMinValue(DATA* d) {
    Probed(d, SeriesHooks::kMinValue);
    return &hookCell;
}
void* ProbedMaxValue(DATA* d) {
    Probed(d, SeriesHooks::kMaxValue);
    return &hookCell;
}
float* ProbedMinIndex(DATA* d) {
    Probed(d, SeriesHooks::kMinIndex);
    return &hookCell;
}
float* ProbedMaxIndex(DATA* d) {
    Probed(d, SeriesHooks::kMaxIndex);
    return &hookCell;
}
void* ProbedValueAt(DATA* d, float) {
    Probed(d, SeriesHooks::kGetDataAt);
    return &hookCell;
}
void* ProbedValue(DATA* d, unsigned long) {
    Probed(d, SeriesHooks::kGetData);
    return &hookCell;
}
unsigned long ProbedRecord(DATA* d, float) {
    Probed(d, SeriesHooks::kGetIndexOf);
    return 1;
}
float ProbedIndex(DATA* d, unsigned long) {
    Probed(d, SeriesHooks::kGetIndex);
    return 1;
}

TEST(Data, WhileOneHookRunsTheOtherSlotsOfItsSeriesRunTheirHooks) {
    FloatSeries s{"slots"};
    s.Add(1, 10);
    s.Hooks.NumbElements = ProbedCount;
    s.Hooks.MinValue = ProbedMinValue;
    s.Hooks.MaxValue = ProbedMaxValue;
    s.Hooks.MinIndex = ProbedMinIndex;
    s.Hooks.MaxIndex = ProbedMaxIndex;
    s.Hooks.GetDataAt = ProbedValueAt;
    s.Hooks.GetData = ProbedValue;
    s.Hooks.GetIndexOf = ProbedRecord;
    s.Hooks.GetIndex = ProbedIndex;
    for (int outer = SeriesHooks::kNumbElements; outer <= SeriesHooks::kGetIndex; ++outer) {
        SCOPED_TRACE(outer);
        // Counts and marks start afresh for each outer slot, as the checks below expect the
        // numbers of a single round.
        probe = SlotProbe{};
        probe.outer = outer;
        CallEveryOperation(&s);
        // Called from outside, every hook ran once; inside the outer one,
        // every other hook ran once more and the outer one not again.
        for (int slot = SeriesHooks::kNumbElements; slot <= SeriesHooks::kGetIndex; ++slot) {
            // The mark belongs to one slot, not to the series: during the outer hook its own slot
            // alone counts as running.
            EXPECT_EQ(probe.runningInside[size_t(slot)], slot == outer) << slot;
            if (slot == outer)
                EXPECT_EQ(probe.calls[size_t(slot)], 1) << slot;
            else
                EXPECT_GE(probe.calls[size_t(slot)], 2) << slot;
        }
    }
}

}  // namespace
