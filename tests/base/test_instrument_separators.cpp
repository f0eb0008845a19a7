// The models read over the single-byte protocol, and how a further recording
// is found in a dump: the table of separators, with tests that never look
// past the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/instruments.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WithRuns(size_t size, std::initializer_list<std::pair<size_t, size_t>> runs) {
    Bytes b(size, 0x20);
    for (auto [at, n] : runs) std::fill_n(b.begin() + ptrdiff_t(at), n, uint8_t(0x11));
    return b;
}

TEST(ByteMemoryTable, RowsByNameAndLatinTwin) {
    struct Case {
        const char* name;
        const char* row;  // nullptr: not read
    };
    const Case cases[] = {{"ГОЗ", "ГОЗ"},           {"FEL-A", "ФЕЛ-А"}, {"FEL-NM-AD", "ФЕЛ-НМ-АД"},
                          {"КЕБ3-150", "КЕБ3-150"}, {"ЛОФ", nullptr},   {"ШУМОМЕР", nullptr},
                          {"ФЕЛ-ОРП", nullptr},     {"КЕБ", nullptr},   {"", nullptr}};
    for (const Case& c : cases) {
        const Instrument* row = FindByteMemoryRow(c.name);
        if (!c.row) {
            EXPECT_EQ(row, nullptr) << c.name;
        } else {
            EXPECT_EQ(row ? row->name : "", c.row) << c.name;
        }
    }
    EXPECT_EQ(std::ranges::count(Instruments(), MemoryRead::Bytes, &Instrument::memoryRead), 18);
    EXPECT_EQ(*FindByteMemoryRow("ФЕЛ-НМ-АД")->memorySize, 35651584u);
    EXPECT_EQ(*FindByteMemoryRow("ФЕЛ-А")->memorySize, 17825792u);
}

TEST(ByteMemoryTable, SeparatorsAtRecordPositionsOnlyAndNeverPastTheDump) {
    struct Case {
        const char* what;
        const char* model;
        Bytes dump;
        uint32_t length;  // the dump's own bytes; the rest is buffer behind it
        bool cutting;
        std::optional<uint32_t> found;
    };
    const Case cases[] = {
        {"ГОЗ five bytes at 300", "ГОЗ", WithRuns(600, {{300, 5}}), 600, false, 300},
        {"ГОЗ at 301 is no record position", "ГОЗ", WithRuns(600, {{301, 5}}), 600, false, {}},
        {"ГОЗ four bytes are not enough", "ГОЗ", WithRuns(600, {{300, 4}}), 600, false, {}},
        {"ГОЗ run reaching past the dump", "ГОЗ", WithRuns(620, {{594, 20}}), 597, false, {}},
        {"КЕБ4 byte i and i + 8", "КЕБ4", WithRuns(100, {{40, 1}, {48, 1}}), 100, false, 40},
        {"КЕБ4 pair whose second byte lies behind the dump",
         "КЕБ4",
         WithRuns(100, {{88, 1}, {96, 1}}),
         92,
         false,
         {}},
        {"flowmeter four bytes six apart", "РАСХОДОМЕР",
         WithRuns(200, {{60, 1}, {66, 1}, {72, 1}, {78, 1}}), 200, false, 60},
        {"ГК three in a row", "ГК", WithRuns(100, {{44, 3}}), 100, false, 44},
        {"ПЕЛ-32 byte i and i + 5", "ПЕЛ-32", WithRuns(100, {{45, 1}, {50, 1}}), 100, false, 45},
        {"ДОНК-3 asks from 20", "ДОНК-3", WithRuns(100, {{10, 9}}), 100, false, {}},
        {"ДОНК-3 cuts from 10", "ДОНК-3", WithRuns(100, {{10, 9}}), 100, true, 10},
        {"ДОНК-5.2 a marker at any byte", "ДОНК-5.2", WithRuns(100, {{0, 8}, {37, 8}}), 100, false,
         37},
        {"ТЕВО-42 four bytes at a record", "ТЕВО-42", WithRuns(220, {{110, 4}}), 220, false, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Instrument* row = FindByteMemoryRow(c.model);
        ASSERT_NE(row, nullptr);
        const uint32_t from = c.cutting ? row->separator.cutStart : row->separator.start;
        EXPECT_EQ(FindSeparator(row->separator, c.dump, c.length, from), c.found);
    }
}

}  // namespace
