/*
 * Exercises a list of records that pair a label with a float index, through lookups, ranged
 * deletes, drawing and comparison. Labels are Probe objects that append their name to a vector
 * when deleted, so the vector shows which labels the list destroyed and in what order. Record 0 is
 * a null record that counts as an element, so labels start at record 1. An unsigned long argument
 * means a record number, a float an index value.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "grafon/link.h"
#include "grafon/obj.h"

namespace {

// A label that tells when it is deleted.
struct Probe : OBJ {
    Probe(const std::string& name, std::vector<std::string>* gone)
        : OBJ(name, nullptr), gone(gone) {}
    ~Probe() override { gone->push_back(Name()); }
    std::vector<std::string>* gone;
};

// Labels at 30, 10, 20, sorted.
struct Sorted : ::testing::Test {
    // Must stay declared before list: members are destroyed in reverse order, and the labels that
    // list deletes still write into this vector.
    std::vector<std::string> gone;
    LINK list{"sorted", nullptr};
    OBJ* at[3] = {};
    void SetUp() override {
        const float xs[] = {30, 10, 20};
        for (float x : xs) list.SetLabel(new Probe("l" + std::to_string(int(x)), &gone), x);
        list.Sorting(nullptr);
        // Read after Sorting, so at[0] is the label at 10 although it was added second.
        for (unsigned long i = 1; i <= 3; ++i) at[i - 1] = *list.GetLabel(i);
    }
};

TEST_F(Sorted, SortingOrdersRecordsAndExtremes) {
    ASSERT_EQ(list.NumbElements(), 4u);
    for (unsigned long i = 1; i <= 3; ++i) {
        EXPECT_EQ(list.GetIndex(i), 10.0f * i);
        EXPECT_STREQ(at[i - 1]->Name(), ("l" + std::to_string(10 * i)).c_str());
    }
    EXPECT_EQ(list.MinRecord(), 1);
    EXPECT_EQ(list.MaxRecord(), 3);
    EXPECT_EQ(*list.MinIndex(), 10);
    EXPECT_EQ(*list.MaxIndex(), 30);
    EXPECT_EQ(*list.NullValue(), nullptr);
}

TEST_F(Sorted, SearchesAnswerTheRecordAtOrBefore) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Between two records the lower one answers: 15 finds 10 at record 1. 5 lies before the first
    // index and 35 past the last; both give record 0, as NaN does.
    struct Case {
        float x;
        int label;  // 0..2 into at[], -1 the null record
        unsigned long record;
    } cases[] = {{15, 0, 1}, {20, 1, 2}, {25, 1, 2},  {10, 0, 1},
                 {30, 2, 3}, {5, -1, 0}, {35, -1, 0}, {nan, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(*list.GetLabel(c.x), c.label < 0 ? nullptr : at[c.label]);
        EXPECT_EQ(list.GetIndex(c.x), c.record);
    }
}

TEST_F(Sorted, DeletingRecordsDeletesTheirLabels) {
    // The bounds may come in either order: 2 and 1 remove records 1 and 2, and 30 moves down to
    // record 1.
    list.DelLabel(2UL, 1UL);
    EXPECT_EQ(gone, (std::vector<std::string>{"l10", "l20"}));
    ASSERT_EQ(list.NumbElements(), 2u);
    EXPECT_EQ(*list.GetLabel(1UL), at[2]);
    EXPECT_EQ(list.MinRecord(), 1);
    EXPECT_EQ(list.MaxRecord(), 1);

    list.DelLabel(1UL, 2UL);  // past the end: nothing
    list.DelLabel(31.0f, 40.0f);
    EXPECT_EQ(list.NumbElements(), 2u);
    list.DelLabel(30.0f, 30.0f);
    EXPECT_EQ(gone.size(), 3u);
    EXPECT_EQ(list.NumbElements(), 1u);
    EXPECT_EQ(list.MaxRecord(), -1);
}

TEST_F(Sorted, DeletingByIndexTakesTheRecordsBetween) {
    list.DelLabel(12.0f, 30.0f);  // records 1 (at or before 12) to 3
    EXPECT_EQ(gone.size(), 3u);
    EXPECT_EQ(list.GetIndex(15.0f), 0u);
}

TEST(Link, DestroyingTheListDestroysItsLabels) {
    std::vector<std::string> gone;
    auto* list = new_LINK("owner", nullptr);
    list->SetLabel(new Probe("a", &gone), 1.0f);
    list->SetLabel(nullptr, 2.0f);
    list->SetLabel(new Probe("b", &gone), 0.5f);
    EXPECT_EQ(list->MinRecord(), 3);  // records without a label do not count
    // The largest index, 2.0, has no label, so 1.0 at record 1 wins.
    EXPECT_EQ(list->MaxRecord(), 1);
    delete_LINK(list);
    EXPECT_EQ(gone, (std::vector<std::string>{"a", "b"}));
}

TEST(Link, DrawVisitsEveryLabelInRecordOrder) {
    static std::vector<std::string> drawn;
    std::vector<std::string> gone;  // outlives the list, which deletes into it
    LINK list("draw", nullptr);
    list.SetLabel(new Probe("x", &gone), 5.0f);
    list.SetLabel(nullptr, 6.0f);
    list.SetLabel(new Probe("y", &gone), 1.0f);
    LINK::DrawLabel = [](OBJ* label) {
        drawn.push_back(label->Name());
        // False does not stop the walk: y is drawn after x, and Draw returns true.
        return false;
    };
    EXPECT_TRUE(list.Draw());
    // The callback is static, so it would stay set for lists drawn later.
    LINK::DrawLabel = nullptr;
    EXPECT_EQ(drawn, (std::vector<std::string>{"x", "y"}));
}

TEST(Link, CompareOrdersFourByteValues) {
    LINK list("cmp", nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b;
        int expect;
    } cases[] = {{1, 1, 0}, {1, 2, -1}, {2, 1, 1}, {0.0f, -0.0f, 0}, {nan, 1, -1}, {1, nan, -1}};
    for (const Case& c : cases) EXPECT_EQ(list.Compare(&c.a, &c.b), c.expect) << c.a << " " << c.b;
    // Read as a float these bits are a NaN, yet the value compared with itself gives 0, unlike the
    // NaN rows above.
    const int32_t minusOne = -1;
    EXPECT_EQ(list.Compare(&minusOne, &minusOne), 0);
}

}  // namespace
