// labels: memory
// Edges of the series and the label list: records past the end, empty
// series and lists, buffers that move under a caller's pointer, ownership.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "float_series.h"
#include "grafon/data.h"
#include "grafon/link.h"
#include "grafon/memory.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"

namespace {

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

TEST(DataBounds, RecordsAddedPastTheEndCarryNoValueAndTheNullValue) {
    DATA d("gap", 0, nullptr);
    d.SizeOfElement(8);
    const int32_t null = -1;
    d.NullValue(&null);
    const int32_t v = 42;
    EXPECT_EQ(d.SetData(&v, 4UL), 4u);
    ASSERT_EQ(d.NumbElements(), 5u);
    for (unsigned long i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Bits(d.GetIndex(i, 0)), DATA::kNoValueBits);
        EXPECT_EQ(*static_cast<int32_t*>(d.GetData(i, 0)), -1);
    }
    EXPECT_EQ(*static_cast<int32_t*>(d.GetData(4UL, 0)), 42);

    auto* first = static_cast<unsigned char*>(d.AllocData(0xAB, 3));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(d.NumbElements(), 8u);
    EXPECT_EQ(first, d.GetData(5UL, 0));
    EXPECT_EQ(std::vector<unsigned char>(first, first + 4), std::vector<unsigned char>(4, 0xAB));
    for (unsigned long i = 5; i < 8; ++i) EXPECT_EQ(Bits(d.GetIndex(i, 0)), DATA::kNoValueBits);
    EXPECT_EQ(*static_cast<int32_t*>(d.GetData(6UL, 0)), -1);
    EXPECT_EQ(d.AllocData(0, 0), nullptr);
}

TEST(DataBounds, EmptyAndRecordlessSeriesAnswerWithoutReadingOutside) {
    DATA none("none", 0, nullptr);
    none.SizeOfElement(8);
    const float v = 1;
    EXPECT_EQ(none.SetData(&v, 2.0f), 0u);  // no record 0 to stand for the null value
    EXPECT_EQ(none.NumbElements(), 0u);
    EXPECT_EQ(*static_cast<int32_t*>(none.GetData(3.0f, 1)), 0);
    EXPECT_EQ(*static_cast<int32_t*>(none.GetData(0UL, 1)), 0);
    EXPECT_EQ(none.GetIndex(1.0f, 2), 0u);
    EXPECT_EQ(Bits(*none.MaxIndex()), DATA::kNoValueBits);
    EXPECT_EQ(none.LastRecordPointer(), nullptr);
    none.DelData(1UL, 2UL);
    none.Sorting(nullptr);

    FloatSeries only{"only"};  // record 0 alone
    EXPECT_TRUE(only.IsNullAt(0));
    EXPECT_EQ(Bits(*only.MinIndex()), DATA::kNoValueBits);
    EXPECT_EQ(Bits(FloatSeries::Float(only.MaxValue())), DATA::kNoValueBits);
    EXPECT_EQ(Bits(FloatSeries::Float(only.GetData(DATA::NoValue(), 1))), DATA::kNoValueBits);
    only.DelData(0UL, 0UL);
    only.SetIndex(5.0f, 0UL);
    only.SetIndex(5.0f, 3UL);
    EXPECT_EQ(only.NumbElements(), 1u);
    EXPECT_EQ(Bits(only.GetIndex(0UL, 0)), DATA::kNoValueBits);
}

TEST(DataBounds, ElementSizeMustHoldTheIndexAndStayPut) {
    struct Case {
        int size;
        unsigned long expect;
    } cases[] = {{0, 0}, {3, 0}, {6, 0}, {-8, 0}, {4, 4}, {12, 12}};
    for (const Case& c : cases) {
        DATA d("size", 0, nullptr);
        d.SizeOfElement(c.size);
        EXPECT_EQ(d.SizeOfElement(), c.expect) << c.size;
    }
    FloatSeries s{"fixed"};
    s.SizeOfElement(16);  // records exist: the layout cannot change under them
    EXPECT_EQ(s.SizeOfElement(), 8u);
}

TEST(DataBounds, ValuesFromInsideTheBufferSurviveItsGrowth) {
    FloatSeries s{"alias"};
    for (int k = 1; k <= 3; ++k) s.Add(static_cast<float>(k), k * 1.5f);
    for (int k = 0; k < 200; ++k) {
        // The value lives in the buffer that this very call may move.
        const void* inside = s.GetData(1UL, 0);
        s.DATA::SetData(inside, static_cast<float>(10 + k));
        s.SetData(s.GetData(2UL, 0), s.NumbElements());
    }
    const std::vector<float> values = s.Values();
    ASSERT_EQ(values.size(), 403u);
    for (size_t k = 3; k < values.size(); ++k) EXPECT_EQ(values[k], k % 2 ? 1.5f : 3.0f) << k;
}

TEST(DataBounds, BulkBuffersAndShrinking) {
    struct Rec {
        float x, v;
    };
    const Rec recs[] = {{3, 30}, {1, 10}, {2, 20}};
    FloatSeries s{"bulk"};
    s.SetDataPointer(recs, 3);
    EXPECT_EQ(s.Indices(), (std::vector<float>{3, 1, 2}));
    EXPECT_TRUE(s.IsNullAt(0));
    EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 30);

    s.AddDataBuf(s.GetDataPointer(), 2);  // its own first two records: null and {3, 30}
    EXPECT_EQ(s.NumbElements(), 6u);
    EXPECT_EQ(s.GetIndex(5UL, 0), 3);

    // Shrinking below the records drops those that no longer fit.
    ASSERT_NE(s.ReallocDataBuffer(3 * 8), nullptr);
    EXPECT_EQ(s.NumbElements(), 3u);
    EXPECT_EQ(FloatSeries::Float(s.MaxValue()), 30);
    EXPECT_EQ(*s.MaxIndex(), 3);

    auto* block = static_cast<Rec*>(mem_alloc(sizeof(Rec) * 2));
    block[0] = {DATA::NoValue(), DATA::NoValue()};
    block[1] = {7, 70};
    s.SetDataBuf(block, 2);  // the series takes the block (freed with it)
    EXPECT_EQ(s.NumbElements(), 2u);
    s.Sorting(nullptr);  // the extremes are the caller's to renew
    EXPECT_EQ(s.ValueAt(7), 70);
}

// Records written in place replace what the series held, whether the room
// had to grow or not, and the extremes follow what was kept.
TEST(DataBounds, RecordsWrittenInPlace) {
    struct Rec {
        float x, v;
    };
    FloatSeries s{"inplace"};
    const Rec old[] = {{1, 100}, {2, -100}, {3, 50}};
    s.SetDataPointer(old, 3);
    for (unsigned long room : {6UL, 2UL}) {  // more records than it held, then fewer
        SCOPED_TRACE(room);
        auto* r = static_cast<Rec*>(s.ReserveRecords(room));
        ASSERT_NE(r, nullptr);
        EXPECT_GE(s.Capacity(), (room + 1) * 8);
        for (unsigned long k = 0; k < room; ++k)
            r[k] = {float(10 + k), k % 2 ? -float(k) : float(k)};
        s.SetRecordCount(room - 1);  // the last one written is not kept
        ASSERT_EQ(s.NumbElements(), room);
        EXPECT_TRUE(s.IsNullAt(0));
        EXPECT_EQ(s.Indices().front(), 10);
        EXPECT_EQ(s.Indices().back(), float(10 + room - 2));
        EXPECT_EQ(*s.MinIndex(), 10);
        EXPECT_EQ(*s.MaxIndex(), float(10 + room - 2));
        EXPECT_EQ(FloatSeries::Float(s.MaxValue()), room == 6 ? 4 : 0);
        EXPECT_EQ(FloatSeries::Float(s.MinValue()), room == 6 ? -3 : 0);
    }
    // More than the room keeps what fits.
    Rec* one = static_cast<Rec*>(s.ReserveRecords(1));
    ASSERT_NE(one, nullptr);
    *one = {1, 2};
    s.SetRecordCount(1000);
    ASSERT_EQ(s.NumbElements(), s.Capacity() / 8);
    EXPECT_EQ(s.Value(s.NumbElements() - 1), 2);

    // A series without record 0 gets one, with the no-value index.
    DATA bare("bare", 0, nullptr);
    bare.SizeOfElement(8);
    auto* r = static_cast<Rec*>(bare.ReserveRecords(1));
    ASSERT_NE(r, nullptr);
    r[0] = {5, 6};
    bare.SetRecordCount(1);
    ASSERT_EQ(bare.NumbElements(), 2u);
    EXPECT_EQ(Bits(bare.GetIndex(0UL, 0)), DATA::kNoValueBits);
    EXPECT_EQ(bare.GetIndex(1UL, 0), 5);
    DATA sizeless("sizeless", 0, nullptr);
    EXPECT_EQ(sizeless.ReserveRecords(4), nullptr);
}

// Records made ready on another thread and taken whole end as the same
// records given by SetDataPointer and sorted would: order (stable for equal
// indices, a NaN index first), extremes, record 0 and the order flag.
TEST(DataBounds, PreparedRecordsAreTakenAsIfGivenAndSorted) {
    struct Rec {
        float x, v;
    };
    const float nan = std::nanf("");
    const struct {
        const char* name;
        std::vector<Rec> recs;
        unsigned long room;  // reserved; the records written are kept
    } cases[] = {
        {"in order", {{1, 5}, {2, -1}, {3, 7}}, 3},
        {"out of order, equal indices", {{3, 1}, {1, 2}, {3, 3}, {2, 4}, {1, 5}}, 5},
        {"a NaN index", {{2, 1}, {nan, 9}, {1, -3}}, 3},
        {"fewer kept than reserved", {{4, 4}, {3, 3}}, 100},
        {"none", {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloatSeries given{"given"}, taken{"taken"};
        given.SetDataPointer(c.recs.data(), c.recs.size());
        given.Sorting(nullptr);
        taken.Add(100, 100);  // what it held goes
        PreparedRecords prepared;
        std::thread([&] {
            auto* r = static_cast<Rec*>(prepared.Reserve(c.room));
            ASSERT_NE(r, nullptr);
            std::copy(c.recs.begin(), c.recs.end(), r);
            prepared.SetCount(c.recs.size());
            prepared.SortByIndex();
        }).join();
        ASSERT_TRUE(taken.TakeRecords(std::move(prepared)));
        EXPECT_EQ(prepared.Count(), 0u);
        ASSERT_EQ(taken.NumbElements(), c.recs.size() + 1);
        EXPECT_TRUE(taken.IsNullAt(0));
        for (unsigned long i = 1; i < taken.NumbElements(); ++i) {
            EXPECT_EQ(Bits(taken.GetIndex(i, 0)), Bits(given.GetIndex(i, 0))) << i;
            EXPECT_EQ(taken.Value(i), given.Value(i)) << i;
        }
        EXPECT_EQ(taken.Ordered(), given.Ordered());
        EXPECT_EQ(Bits(*taken.MinIndex()), Bits(*given.MinIndex()));
        EXPECT_EQ(Bits(*taken.MaxIndex()), Bits(*given.MaxIndex()));
        EXPECT_EQ(FloatSeries::Float(taken.MinValue()), FloatSeries::Float(given.MinValue()));
        EXPECT_EQ(FloatSeries::Float(taken.MaxValue()), FloatSeries::Float(given.MaxValue()));
    }

    // Records made ready to be kept as written: a series not kept in order
    // holds them as writing them into its own room does; one kept in order
    // sorts them all the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool ordered : {false, true}) {
            FloatSeries written{"written"}, taken{"taken"};
            written.Add(100, 100);
            taken.Add(100, 100);
            if (ordered) written.Sorting(nullptr), taken.Sorting(nullptr);
            if (auto* r = static_cast<Rec*>(written.ReserveRecords(c.recs.size())))
                std::copy(c.recs.begin(), c.recs.end(), r);
            written.SetRecordCount(c.recs.size());
            if (ordered) written.Sorting(nullptr);
            PreparedRecords prepared;
            std::copy(c.recs.begin(), c.recs.end(), static_cast<Rec*>(prepared.Reserve(c.room)));
            prepared.SetCount(c.recs.size());
            prepared.KeepWrittenOrder();
            ASSERT_TRUE(taken.TakeRecords(std::move(prepared)));
            ASSERT_EQ(taken.NumbElements(), written.NumbElements());
            for (unsigned long i = 1; i < taken.NumbElements(); ++i) {
                EXPECT_EQ(Bits(taken.GetIndex(i, 0)), Bits(written.GetIndex(i, 0))) << i;
                EXPECT_EQ(taken.Value(i), written.Value(i)) << i;
            }
            EXPECT_EQ(taken.Ordered(), ordered);
            EXPECT_EQ(Bits(*taken.MinIndex()), Bits(*written.MinIndex()));
            EXPECT_EQ(Bits(*taken.MaxIndex()), Bits(*written.MaxIndex()));
            EXPECT_EQ(FloatSeries::Float(taken.MinValue()), FloatSeries::Float(written.MinValue()));
            EXPECT_EQ(FloatSeries::Float(taken.MaxValue()), FloatSeries::Float(written.MaxValue()));
        }
    }

    // A series without record 0 gets one; records of another size, or none
    // made ready, are refused and change nothing.
    DATA bare("bare", 0, nullptr);
    bare.SizeOfElement(8);
    PreparedRecords one;
    *static_cast<Rec*>(one.Reserve(1)) = {5, 6};
    one.SetCount(1);
    ASSERT_TRUE(bare.TakeRecords(std::move(one)));
    ASSERT_EQ(bare.NumbElements(), 2u);
    EXPECT_EQ(Bits(bare.GetIndex(0UL, 0)), DATA::kNoValueBits);
    EXPECT_EQ(bare.GetIndex(1UL, 0), 5);
    PreparedRecords wide(12);
    ASSERT_NE(wide.Reserve(1), nullptr);
    wide.SetCount(1);
    EXPECT_FALSE(bare.TakeRecords(std::move(wide)));
    EXPECT_FALSE(bare.TakeRecords(PreparedRecords()));
    EXPECT_EQ(bare.NumbElements(), 2u);
    // Room that cannot be had fails loudly, not as an empty curve.
    PreparedRecords huge;
    EXPECT_THROW(huge.Reserve(~0UL / 8), std::bad_alloc);
}

TEST(DataBounds, SeriesDeletesWhatItOwns) {
    auto* s = new FloatSeries("owner");
    auto* pen = new PENCIL("owner&pen", nullptr);
    s->PencilCurrent(pen);
    EXPECT_EQ(pen->Owner(), s);
    auto* other = new FloatSeries("other");
    other->PencilCurrent(pen);  // one series per pen
    EXPECT_EQ(other->PencilCurrent(), nullptr);
    s->LinkCurrent()->SetLabel(new OBJ("owner&label", nullptr), 1.0f);
    s->Legend(new OBJ("owner&legend", nullptr));
    s->Hooks.Owner[2] = reinterpret_cast<uintptr_t>(mem_alloc(16));
    delete_DATA(s);  // sanitizers report anything left behind or freed twice
    for (const char* name : {"owner", "owner&pen", "LINK&owner", "owner&label", "owner&legend"})
        EXPECT_EQ(FindNamed(name), nullptr) << name;

    auto* keep = new PENCIL("keep", nullptr);
    other->PencilCurrent(keep);
    auto* next = new PENCIL("next", nullptr);
    other->PencilCurrent(next);  // the old pen goes back to its creator
    EXPECT_EQ(keep->Owner(), nullptr);
    delete keep;
    delete other;
    EXPECT_EQ(FindNamed("next"), nullptr);
}

TEST(LinkBounds, NumbersOutsideTheListAreRefused) {
    LINK list("bounds", nullptr);
    EXPECT_EQ(list.NumbElements(), 1u);
    EXPECT_EQ(*list.GetLabel(0UL), nullptr);
    EXPECT_EQ(Bits(*list.MaxIndex()), DATA::kNoValueBits);
    EXPECT_EQ(Bits(*list.MinIndex()), DATA::kNoValueBits);
    EXPECT_EQ(list.GetLabel(5.0f), list.NullValue());
    EXPECT_EQ(list.GetIndex(5.0f), 0u);
    EXPECT_TRUE(list.Draw());

    auto* a = new OBJ("bounds&a", nullptr);
    list.SetLabel(a, 10.0f);
    list.DelLabel(0UL, 1UL);  // record 0 stays, and so does everything else
    list.DelLabel(1UL, 9UL);
    list.SetIndex(3.0f, 0UL);
    list.SetIndex(3.0f, 7UL);
    EXPECT_EQ(list.NumbElements(), 2u);
    EXPECT_EQ(Bits(list.GetIndex(0UL)), DATA::kNoValueBits);
    EXPECT_EQ(list.GetLabel(9UL), list.NullValue());
    EXPECT_EQ(Bits(list.GetIndex(9UL)), DATA::kNoValueBits);
    EXPECT_EQ(list.SetLabel(a, 0UL), 0u);

    // Setting by number past the end adds empty records.
    auto* b = new OBJ("bounds&b", nullptr);
    EXPECT_EQ(list.SetLabel(b, 4UL), 4u);
    EXPECT_EQ(list.NumbElements(), 5u);
    EXPECT_EQ(*list.GetLabel(3UL), nullptr);
    EXPECT_EQ(Bits(list.GetIndex(3UL)), DATA::kNoValueBits);
    EXPECT_EQ(*list.GetLabel(4UL), b);
    EXPECT_EQ(b->Owner(), &list);
    // The list deletes a and b with itself (sanitizers check).
}

}  // namespace
