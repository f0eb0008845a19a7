// labels: memory
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/support.h"
#include "dim_rows.h"
#include "grafon/datafloatdim.h"
#include "grafon/slang.h"

namespace {

// Scripts run from a fresh folder that also receives err.sl.
struct DimScript : ::testing::Test {
    testsupport::TempDir dir;
    void SetUp() override {
        DATAFLOATDIM first("dimmem&first", 1, 0, nullptr, 1, false, false, false, false);
        SetSlangErrorFolder(dir.path());
    }
    // The error folder is cleared here while dir still exists, because dir is destroyed with the
    // fixture after TearDown has run.
    void TearDown() override { SetSlangErrorFolder({}); }
    // A missing err.sl gives an empty string, so the result can be streamed into any failed
    // assertion, even when the script logged nothing.
    std::string Errors() {
        return std::filesystem::exists(dir / "err.sl") ? testsupport::ReadFileBytes(dir / "err.sl")
                                                       : std::string();
    }
    // Returns 0 when the script ran to its end and -1 when an error was left uncaught, which
    // includes a failed check. The prelude takes up one line, so line numbers in script errors are
    // shifted by one. Each call overwrites the script of the call before.
    int Load(const std::string& script) {
        const std::string prelude =
            "define check(cond, what) { if (not cond) throw RunTimeError, what; }\n";
        testsupport::WriteFileBytes(dir / "script.sl", prelude + script);
        return SLangloadfile((dir / "script.sl").c_str());
    }
};

TEST(DataFloatDimMemory, ResizeElementsKeepsChannelsAndUnsetsNewOnes) {
    DATAFLOATDIM s("dimmem&resize", 27, 0, nullptr, 1, false, false, false, false);
    // A record takes one float more than its channels: (27 + 1) * 4 = 112 bytes. The sizes passed
    // to ResizeElements below count that extra float too.
    ASSERT_EQ(s.SizeOfElement(), 112u);
    for (int k = 1; k <= 3; ++k) {
        const std::vector<float> row = Row(27, {{0, k * 1.0f}, {10, k * 100.0f}, {26, -k * 1.0f}});
        s.SetData(row.data(), static_cast<float>(k));
    }
    // Asking for the size already in use must hand back the same buffer.
    const void* buffer = s.GetDataPointer();
    EXPECT_EQ(s.ResizeElements(112), buffer);

    // 120 bytes are 30 floats, which leaves 29 channels, so 27 and 28 are the new ones.
    ASSERT_NE(s.ResizeElements(120), nullptr);
    EXPECT_EQ(s.SizeOfElement(), 120u);
    EXPECT_EQ(s.NumbFltEl(), 29u);
    // Record 0 exists before any row is stored and the rows start at 1. Its new channels must be
    // unset as well, but it has no index or values to compare.
    for (unsigned long r = 0; r < s.NumbElements(); ++r) {
        SCOPED_TRACE(r);
        const void* row = s.GetData(r, 0);
        EXPECT_TRUE(IsUnset(row, 27));
        EXPECT_TRUE(IsUnset(row, 28));
        if (r > 0) {
            EXPECT_EQ(s.GetIndex(r, 0), static_cast<float>(r));
            EXPECT_EQ(Channel(row, 10), r * 100.0f);
            EXPECT_EQ(Channel(row, 26), -1.0f * r);
        }
    }
    EXPECT_EQ(s.ValueMaximum(), 300);
    EXPECT_EQ(s.LastChannelMaximum(), 26u);

    // Shrinking drops the channels from 3 on, and with them the extremes
    // they held.
    ASSERT_NE(s.ResizeElements(16), nullptr);
    // 16 bytes are 4 floats, so 3 channels remain. Only channel 0 still holds values (1, 2 and 3):
    // the 300 in channel 10 and the -3 in channel 26 are gone, and the last set channel falls from
    // 26 to 0.
    EXPECT_EQ(s.NumbFltEl(), 3u);
    EXPECT_EQ(Channel(s.GetData(2UL, 0), 0), 2);
    EXPECT_EQ(s.ValueMaximum(), 3);
    EXPECT_EQ(s.ValueMinimum(), 1);
    EXPECT_EQ(s.LastChannelMaximum(), 0u);
    // An unsigned long picks a record by number, a float picks the row at or below that index. The
    // literal's type therefore decides which lookup runs, and 2.5 finds the row stored at 2.
    EXPECT_EQ(s.GetData(2.5f, 1), s.GetData(2UL, 0));

    // Sizes that hold no whole channel are refused and change nothing.
    for (unsigned long size : {0UL, 4UL, 18UL, 114UL}) {
        // 0 and 4 bytes leave no room for a channel beside the extra float; 18 and 114 are not
        // whole numbers of floats.
        SCOPED_TRACE(size);
        EXPECT_EQ(s.ResizeElements(size), nullptr);
        EXPECT_EQ(s.SizeOfElement(), 16u);
        EXPECT_EQ(s.NumbFltEl(), 3u);
    }
}

// Two packs of three channels in an element of seven floats: the seventh
// float belongs to no channel and is never read as one.
TEST(DataFloatDimMemory, ScansStayWithinTheChannelsOfEveryPack) {
    DATAFLOATDIM s("dimmem&packs", 3, 0, nullptr, 2, false, false, false, false);
    // 32 bytes are 8 floats. Less the extra one, 7 are shared by two packs, giving 3 channels each
    // and one left over.
    ASSERT_NE(s.ResizeElements(32), nullptr);
    ASSERT_EQ(s.NumbFltEl(), 3u);
    // Position 4 is channel 1 of the second pack, so both set values lie in channel 1 and
    // lastChannel is 1, not 4. The 1000 sits in the leftover float and would become the maximum if
    // a scan ran too far.
    const std::vector<float> row = Row(7, {{1, 4}, {4, 9}, {6, 1000}});
    s.SetData(row.data(), 1.0f);
    s.MaxMinTune();
    EXPECT_EQ(s.ValueMaximum(), 9);
    EXPECT_EQ(s.RowStatistics(1).count, 2u);
    EXPECT_EQ(s.RowStatistics(1).lastChannel, 1u);
    EXPECT_EQ(s.RowStatistics(5).count, 0u);  // past the end: nothing read
}

TEST(DataFloatDimMemory, AllocatedRowsComeWithTheirCompanionValues) {
    DATAFLOATDIM s("dimmem&alloc", 4, 0, nullptr, 1, false, true, false, false);
    // Three rows are added after record 0, making 4 records, and the pointer leads to the first of
    // them, record 1. Values written through it bypass SetData, so MaxMinTune has to scan them
    // before the maximum is read. The mean of 0, 1, 2 and 3 is 1.5.
    float* first = static_cast<float*>(s.AllocData(0, 3));
    ASSERT_NE(first, nullptr);
    for (int k = 0; k < 4; ++k) first[k] = static_cast<float>(k);
    EXPECT_EQ(s.NumbElements(), 4u);
    EXPECT_EQ(s.GainSeries()->NumbElements(), 4u);
    EXPECT_EQ(*static_cast<float*>(s.GainSeries()->GetData(3UL, 0)), 1.0f);
    s.MaxMinTune();
    EXPECT_EQ(s.ValueMaximum(), 3);
    EXPECT_EQ(s.RowStatistics(1).mean, 1.5f);
}

// Each fetch hands the script its own copy: all 257 stay intact however
// many fetches follow, and changing one changes neither the series nor
// the others.
TEST_F(DimScript, FetchedRowsBelongToTheScript) {
    DATAFLOATDIM s("dimmem&fetch", 4, 0, nullptr, 1, false, false, false, false);
    for (int k = 1; k <= 3; ++k) {
        const std::vector<float> row = {k * 10.0f, k * 20.0f, Unset(), -1.0f * k};
        s.SetData(row.data(), static_cast<float>(k));
    }
    s.Sorting(nullptr);
    // Fetch k reads record 1 + k mod 3, so kept[1] is a copy of record 2. Its first channel is
    // overwritten with -5 and skipped in the loop, while its last channel must still be -2. Each
    // call leaves its result on the stack for a = () to take, NULL included, or the final depth
    // check fails.
    ASSERT_EQ(Load(R"(
variable s = "dimmem&fetch";
variable depth = _stkdepth();
variable kept = {}, k, a;
for (k = 0; k < 257; k++) {
   GetValueOfIndex(s, 1 + k mod 3);
   a = ();
   list_append(kept, a);
}
kept[1][0] = -5;
for (k = 0; k < 257; k++) {
   a = kept[k];
   check(_typeof(a) == Float_Type and length(a) == 4, "a row of four floats");
   if (k != 1) check(a[0] == 10 * (1 + k mod 3), sprintf("fetch %d", k));
   check(a[3] == -(1 + k mod 3), sprintf("fetch %d, last channel", k));
}
GetValueOfIndex(s, 1);
a = ();
check(a[0] == 10, "the series keeps its row");
Get(s, 2.5);
a = ();
check(a[1] == 40, "row at or below 2.5");
Get(s, 0.5);
a = ();
check(a == NULL, "no row below the first");
GetValueOfIndex(s, 99);
a = ();
check(a == NULL, "no row past the end");
check(_stkdepth() == depth, "balanced stack");
)"),
              0)
        << Errors();
}

TEST_F(DimScript, ScriptsStoreRowsAsArrays) {
    DATAFLOATDIM s("dimmem&store", 3, 0, nullptr, 1, false, false, false, false);
    // Set answers with the record number, or 0 for a refused row. SetValueOfIndex answers 2 for
    // the short row although record 2 keeps its 7.5 and its unset channels, as the checks after
    // the script show.
    ASSERT_EQ(Load(R"(
variable s = "dimmem&store";
variable depth = _stkdepth();
check(Set(s, [1.0, 2.0, 3.0], 5.0) == 1, "a row");
check(Set(s, [1, 2], 6.0) == 0, "a row of the wrong length");
check(Set(s, 7.5, 6) == 2, "a number fills channel 0");
check(SetValueOfIndex(s, [4, 5, 6], 1) == 1, "a row by record number");
check(SetValueOfIndex(s, [4, 5], 2) == 2, "a short row by record number");
check(_stkdepth() == depth, "balanced stack");
)"),
              0)
        << Errors();
    // Record 0 and two rows: the refused row added no record, and storing by record number
    // replaced the values of record 1 but kept its index 5.
    ASSERT_EQ(s.NumbElements(), 3u);
    EXPECT_EQ(s.GetIndex(1UL, 0), 5);
    for (unsigned long c = 0; c < 3; ++c) EXPECT_EQ(Channel(s.GetData(1UL, 0), c), 4.0f + c);
    EXPECT_EQ(s.GetIndex(2UL, 0), 6);
    EXPECT_EQ(Channel(s.GetData(2UL, 0), 0), 7.5f);
    EXPECT_TRUE(IsUnset(s.GetData(2UL, 0), 1));
    EXPECT_TRUE(IsUnset(s.GetData(2UL, 0), 2));
    EXPECT_EQ(s.ValueMaximum(), 7.5f);
}

TEST_F(DimScript, HooksTradeRowsAsArrays) {
    DATAFLOATDIM s("dimmem&hooks", 3, 0, nullptr, 1, false, false, false, false);
    // A hook returns both the row and its index. When it returns a row of the wrong length or
    // throws, the original row is stored at the original index: dimshort leaves the row at 2, not
    // at 102.
    ASSERT_EQ(Load(R"(
define dimset(row, x) { return (row * 2, x + 100); }
define dimshort(row, x) { return ([1.0f], x + 100); }
define dimfail(row, x) { throw RunTimeError, "hook failed"; }
define dimget(row, x) { return (row + 1, x); }
)"),
              0)
        << Errors();
    const std::vector<float> row = {1, 2, 3};
    struct Case {
        const char* hook;
        float x, storedAt, first;
    } cases[] = {{"dimset", 1, 101, 2}, {"dimshort", 2, 2, 1}, {"dimfail", 3, 3, 1}, {"", 4, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        s.SetHookName = c.hook;
        const unsigned long r = s.SetData(row.data(), c.x);
        ASSERT_NE(r, 0u);
        EXPECT_EQ(s.GetIndex(r, 0), c.storedAt);
        EXPECT_EQ(Channel(s.GetData(r, 0), 0), c.first);
        EXPECT_EQ(Channel(s.GetData(r, 0), 2), c.first * 3);
    }
    EXPECT_EQ(row[0], 1);  // the caller's row is its own
    s.SetHookName.clear();
    // The first hook moved its row from index 1 to 101, ahead of rows stored at 2, 3 and 4, so the
    // series is sorted before it is searched by index.
    s.Sorting(nullptr);
    EXPECT_EQ(s.ValueMaximum(), 6);

    s.GetHookName = "dimget";
    // The row at 101 holds 2, 4, 6 and the hook adds 1, giving 3 and 7 in channels 0 and 2. After
    // sorting it is record 4, where the fetch by number still reads 2.
    const void* got = s.GetData(101.0f, 1);
    EXPECT_EQ(Channel(got, 0), 3);
    EXPECT_EQ(Channel(got, 2), 7);
    EXPECT_EQ(Channel(s.GetData(50.0f, 1), 0), 2);  // the row at 4
    EXPECT_EQ(Channel(s.GetData(4UL, 0), 0), 2);    // stored rows are untouched
    EXPECT_EQ(s.GetData(0.5f, 1), s.NullValue());   // no row: no hook
}

TEST_F(DimScript, TableCreatesSeriesAndSetsTheirChannelAxis) {
    DATA other("dimmem&other", 0, nullptr);
    // Reading the begin index of a plain DATA gives 0, and setting one on a name that does not
    // exist raises no error, or the load would not return 0.
    ASSERT_EQ(Load(R"(
Objfloatdim("dimmem&made", 5);
Objfloatdim("dimmem&negative", -1);
check(Find("dimmem&made") and Find("BEGINDEXDIM&dimmem&made"), "made with its begin index");
check(not Find("AMPLIFERDIM&dimmem&made"), "no gain series");
check(not Find("dimmem&negative"), "no series of negative width");
check(GetBegIndex("dimmem&made") == 0.0, "begin index");
check(GetDeltaIndex("dimmem&made") == 1.0, "channel step");
SetBegIndex("dimmem&made", 2.5);
SetDeltaIndex("dimmem&made", 0.5);
check(GetBegIndex("dimmem&made") == 2.5 and GetDeltaIndex("dimmem&made") == 0.5, "set");
check(GetBegIndex("dimmem&other") == 0.0, "not a multi-channel series");
SetBegIndex("dimmem&nobody", 1.0);
)"),
              0)
        << Errors();
    // Rows too wide to address fail as an allocation and leave nothing behind.
    EXPECT_EQ(Load("Objfloatdim(\"dimmem&huge\", 600000000);"), -1);
    EXPECT_NE(Errors().find("out of memory"), std::string::npos);
    EXPECT_EQ(FindNamed("dimmem&huge"), nullptr);
    EXPECT_EQ(FindNamed("LINK&dimmem&huge"), nullptr);

    // The series made by the script outlives the load, so the test has to delete it itself, unlike
    // the series declared as locals.
    auto* made = FindNamedAs<DATAFLOATDIM>("dimmem&made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->NumbFltEl(), 5u);
    EXPECT_EQ(made->SizeOfElement(), 24u);
    EXPECT_NE(made->BegIndexSeries(), nullptr);
    EXPECT_EQ(made->GainSeries(), nullptr);
    delete_DATAFLOATDIM(made);
}

}  // namespace
