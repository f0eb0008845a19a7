// labels: memory
// The excerpt of a record: the head and data bytes each model keeps, the
// information text, the ЛОФ-И2 clock stamp, a stretch past the dump's end
// cut to the records the dump holds, and models with no excerpt refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "records/excerpt.h"

namespace {

std::vector<uint8_t> Dump(size_t n) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = uint8_t(i * 7 + i / 256);
    return d;
}

// The bytes of dump from..to-1.
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& dump, size_t from, size_t to) {
    return {dump.begin() + long(from), dump.begin() + long(to)};
}

}  // namespace

// The head keeps every byte before the first record the model's walk reads,
// the data run from element b's record through element e's and the bytes the
// walk needs after it; "Вырезка=" counts the records before element b.
TEST(Excerpt, HeadAndDataBytesOfEachModel) {
    struct Case {
        const char* model;
        uint32_t size;
        double b, e;
        size_t head;      // bytes from dump offset 0
        size_t dataFrom;  // dump offset of the data bytes
        size_t dataBytes;
        unsigned before;  // "Вырезка="
    };
    const Case cases[] = {
        {"ТЕВО-42", 22, 5, 9, 22, 110, 110, 4},
        {"ГК", 6, 3, 4, 4, 4 + 12, 12 + 6, 2},
        {"ПЕЛ-32", 5, 3, 4, 10, 10 + 10, 10 + 5, 2},
        // A defectoscope's elements b..e are frames (b - 1) / h .. (e - 1) / h
        // (h half-samples a frame), held with the four lead frames the walk
        // skips before them and the frame after them it needs.
        {"FEL-ORP1", 170, 10, 20, 24, 24 + 9 * 170, 16 * 170, 9},
        {"ФЕЛ-А", 152, 1, 3, 24, 24, 7 * 152, 0},
        {"ЛОФ-И", 8, 1, 1, 344, 344, 8 + 16, 0},
        {"ЛОФ-И2", 8, 2, 4, 352, 352 + 8, 24 + 16, 1},
        {"ДОНК-5", 10, 1, 2, 10, 10, 20 + 10, 0},
        {"ДОНК-3", 10, 2, 2, 20, 30, 10 + 10, 1},
        {"КЕБ3-150", 8, 2, 3, 16, 24, 16 + 8, 1},
        {"ГОЗ", 3, 7.9, 8.9, 6, 24, 6 + 3, 6},
        {"ШУМОМЕР", 11, 2, 3, 40, 51, 22, 1},
        {"РАСХОДОМЕР", 6, 1, 2, 24, 24, 12, 0},
    };
    const std::vector<uint8_t> dump = Dump(8192);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ExcerptInput in;
        in.model = c.model;
        in.recordSize = c.size;
        in.rangeBegin = c.b;
        in.rangeEnd = c.e;
        const ExcerptPlan p = PlanExcerpt(in, dump.size());
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.notice, "");
        EXPECT_EQ(p.info, "Вырезка=" + std::to_string(c.before));
        EXPECT_EQ(p.stampClock, std::string(c.model) == "ЛОФ-И2");
        std::vector<uint8_t> expected = Bytes(dump, 0, c.head);
        const std::vector<uint8_t> data = Bytes(dump, c.dataFrom, c.dataFrom + c.dataBytes);
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(ExcerptDump(p, dump), expected);
    }
    // A stretch ending at the dump's last record keeps the bytes there are.
    ExcerptInput in;
    in.model = "КЕБ4";
    in.recordSize = 8;
    in.rangeBegin = 2;
    in.rangeEnd = 3;
    const ExcerptPlan p = PlanExcerpt(in, 8 * 4 + 3);
    EXPECT_EQ(p.notice, "");
    EXPECT_EQ(p.dataBytes, 16u + 3);
}

TEST(Excerpt, Donk52TakesTheViewersByteRangeAndFiveValues) {
    const std::vector<uint8_t> dump = Dump(1000);
    ExcerptInput in;
    in.model = "ДОНК-5.2";
    in.donk52Head = 321;
    in.donk52First = 400;
    in.donk52Last = 499;
    in.donk52Counts = {12, 1, 480, 7};
    in.donk52Minutes = 2.5f;
    ExcerptPlan p = PlanExcerpt(in, dump.size());
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.info, "Вырезка=12 1 480 7 2.500000");
    std::vector<uint8_t> expected = Bytes(dump, 0, 321);
    const std::vector<uint8_t> data = Bytes(dump, 400, 500);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(ExcerptDump(p, dump), expected);

    // A last byte past the dump is cut to its end.
    in.donk52Last = 5000;
    p = PlanExcerpt(in, dump.size());
    EXPECT_EQ(p.dataBytes, 600u);
    EXPECT_NE(p.notice, "");
}

// A stretch reaching past the dump keeps the whole records the dump holds
// and says so; one that starts past it, or a model with no excerpt, writes
// nothing and says why.
TEST(Excerpt, StretchesPastTheDumpAndModelsWithoutExcerpts) {
    ExcerptInput in;
    in.model = "ТЕВО-42";
    in.recordSize = 22;
    in.rangeBegin = 5;
    in.rangeEnd = 100;
    ExcerptPlan p = PlanExcerpt(in, 22 * 10 + 5);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.dataBytes, 5u * 22);
    EXPECT_EQ(p.notice, "Вырезка обрезана по концу записи: 5 записей из 96");

    in.rangeBegin = 10;
    EXPECT_EQ(PlanExcerpt(in, 22 * 10 + 5).error, "Интервал вырезки лежит за концом записи");

    in.model = "ВЕРОН";
    in.rangeBegin = 1;
    EXPECT_EQ(PlanExcerpt(in, 22 * 10).error, "Для прибора ВЕРОН вырезка не предусмотрена");
}

// A defectoscope's stretch counts elements of the time curve, two to a
// frame of ФЕЛ-А: the whole view of a run holds every frame there is, with
// the lead frames before them and the frame after, and is not told as cut;
// a stretch that does cover more frames than the walk converts is told so,
// in frames.
TEST(Excerpt, ADefectoscopeStretchIsToldCutOnlyWhenFramesAreMissing) {
    struct Case {
        const char* model;
        uint32_t size;
        double b, e;
        const char* notice;
    };
    // 24 head bytes and 405 frames: the walk converts 400 (four lead
    // frames, the last one left), 800 elements of ФЕЛ-А.
    const Case cases[] = {
        {"ФЕЛ-А", 152, 1, 800, ""},
        {"ФЕЛ-НМ-АС", 152, 1, 800, ""},
        {"ФЕЛ-А", 152, 1, 900, "Вырезка обрезана по концу записи: 400 кадров из 450"},
        {"ФЕЛ-ОРП", 170, 1, 400, ""},
        {"ФЕЛ-ОРП", 170, 1, 500, "Вырезка обрезана по концу записи: 400 кадров из 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.e));
        ExcerptInput in;
        in.model = c.model;
        in.recordSize = c.size;
        in.rangeBegin = c.b;
        in.rangeEnd = c.e;
        const uint64_t length = 24 + 405 * uint64_t(c.size);
        const ExcerptPlan p = PlanExcerpt(in, length);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.notice, c.notice);
        EXPECT_EQ(p.dataFrom, 24u);
        EXPECT_EQ(p.dataBytes, 405u * c.size);
        EXPECT_EQ(p.records, 400u);
    }
}

// The start, to the second, in BCD at 345..351 (local time).
TEST(Excerpt, Lof2ClockStamp) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "MSK-3", 1);
    tzset();
    std::vector<uint8_t> dump(400, 0xAA);
    // 2021-03-05 05:07:00 UTC and 40 seconds: 08:07 in Moscow.
    StampExcerptClock(dump, 1614920820.0 / 60 + 40.0 / 60);
    EXPECT_EQ(Bytes(dump, 344, 353),
              (std::vector<uint8_t>{0xAA, 0x40, 0x07, 0x08, 0x00, 0x05, 0x03, 0x21, 0xAA}));
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
