// labels: memory
// The gamma walk on plain arrays: the fields of ПЕЛ-32 and ГК records, the
// time of absent intervals, separators, the end after the eighth interval,
// and cut memories.

#include <gtest/gtest.h>

#include <vector>

#include "devsim/record_images.h"
#include "records/gammarecords.h"

namespace {

using devsim::GammaSample;

std::vector<GammaSample> Samples(size_t n) {
    std::vector<GammaSample> out;
    for (size_t k = 0; k < n; ++k) out.push_back({uint32_t(1000 + k), uint8_t(100 + k % 50)});
    return out;
}

GammaSamples WalkOf(bool gk, const std::vector<uint8_t>& dump, std::array<uint32_t, 8> counts,
                    uint8_t flags) {
    return WalkGammaDump(dump, gk ? 4 : 5, gk,
                         GammaScheduleOf(devsim::GammaCountBlock(counts, flags)));
}

// One record more than the walk takes: it stops before the last whole one.
std::vector<uint8_t> DumpOf(bool gk, size_t records, std::vector<size_t> starts = {}) {
    devsim::GammaImage image;
    image.gk = gk;
    image.number = 3;
    image.samples = Samples(records + 1);
    image.starts = std::move(starts);
    return devsim::GammaDump(image);
}

TEST(GammaRecords, RecordBytesGiveTheirFields) {
    EXPECT_EQ(devsim::GammaRecord(false, {0x010203, 123}),
              (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03, 0x7B}));
    EXPECT_EQ(devsim::GammaRecord(true, {0x010203, 123}),
              (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x7B}));
    for (bool gk : {false, true}) {
        SCOPED_TRACE(gk ? "ГК" : "ПЕЛ-32");
        devsim::GammaImage image;
        image.gk = gk;
        image.samples = {{0x010203, 123}, {}};
        const GammaSamples s = WalkOf(gk, devsim::GammaDump(image), {0xFFFFFF}, 1);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s.code[0], 66051u);
        EXPECT_FLOAT_EQ(s.voltage[0], 12.3f);
        EXPECT_EQ(s.minutes[0], 0.f);
    }
}

// Absent intervals pass a second a record without reading the memory, and
// are stepped over at once: the largest counts cost no time.
TEST(GammaRecords, AbsentIntervalsPassTheirTime) {
    struct Case {
        const char* what;
        std::array<uint32_t, 8> counts;
        uint8_t flags;
        size_t records;        // in the memory
        size_t converted;      // by the walk
        uint64_t firstSecond;  // of the first converted record
    };
    const uint32_t big = 0xFFFFFF;
    const Case cases[] = {
        // Interval 0 takes 100 records, interval 1 51.
        {"counts 100 and 50, flags 2", {100, 50}, 2, 80, 51, 100},
        // Ten records, then the accounting passes interval 7.
        {"count 10, flags 1", {10}, 1, 30, 10, 0},
        {"only interval 7",
         {big, big, big, big, big, big, big, 3},
         0x80,
         10,
         4,
         uint64_t(big) + 6 * (uint64_t(big) + 1)},
        {"flags 0", {big}, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool gk : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (gk ? ", ГК" : ", ПЕЛ-32"));
            const GammaSamples s = WalkOf(gk, DumpOf(gk, c.records), c.counts, c.flags);
            ASSERT_EQ(s.size(), c.converted);
            if (s.size() == 0) continue;
            EXPECT_EQ(s.minutes[0], float(double(c.firstSecond) / 60));
            EXPECT_EQ(s.code[0], 1000u);
            // Stored records follow one another a second apart.
            EXPECT_EQ(s.minutes.back(), float(double(c.firstSecond + s.size() - 1) / 60));
            EXPECT_EQ(s.code.back(), 1000u + s.size() - 1);
        }
    }
}

// Separators: ПЕЛ-32's 0x11 at 0 and 5 of a position skip ten bytes, ГК's
// three 0x11 four, with no time step; their tests stop at the end.
TEST(GammaRecords, SeparatorsAndCutMemories) {
    for (bool gk : {false, true}) {
        SCOPED_TRACE(gk ? "ГК" : "ПЕЛ-32");
        const std::vector<uint8_t> dump = DumpOf(gk, 6, {2, 4});
        EXPECT_TRUE(IsGammaSeparator(dump, gk ? 4 + 8 : 10 + 10, gk));
        const GammaSamples s = WalkOf(gk, dump, {0xFFFFFF}, 1);
        EXPECT_EQ(s.separators, 2u);
        EXPECT_EQ(s.code, (std::vector<uint32_t>{1000, 1001, 1002, 1003, 1004, 1005}));
        EXPECT_EQ(s.minutes.back(), float(5.0 / 60));

        // Cut anywhere: whole records only, the last one not converted.
        const size_t size = gk ? 4 : 5, head = gk ? 4 : 10;
        const std::vector<uint8_t> plain = DumpOf(gk, 5);
        for (size_t cut = 0; cut <= plain.size(); ++cut) {
            const std::vector<uint8_t> d(plain.begin(), plain.begin() + std::ptrdiff_t(cut));
            const size_t whole = cut > head ? (cut - head - 1) / size : 0;
            EXPECT_EQ(WalkOf(gk, d, {0xFFFFFF}, 1).size(), whole) << cut;
        }
        // No stride, or one too short for the fields, converts nothing.
        EXPECT_EQ(
            WalkGammaDump(plain, 0, gk, GammaScheduleOf(devsim::GammaCountBlock({9}, 1))).size(),
            0u);
        EXPECT_EQ(
            WalkGammaDump(plain, 3, gk, GammaScheduleOf(devsim::GammaCountBlock({9}, 1))).size(),
            0u);
    }
}

}  // namespace
