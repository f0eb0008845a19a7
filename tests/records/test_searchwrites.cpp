// The trace a write completed by the search's own bytes leaves in its
// exchanges (records/searchwrites.h), as a table of exchanges: the write
// command one bit from the probe taken in silence (echoed, for a two-step
// write), its data taken in silence, one byte right after the byte that
// completed it. A trace that misses one of these is no trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/searchwrites.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Exchanges = std::vector<SearchExchange>;

// Single-byte probes, each with what it drew.
Exchanges Probes(std::initializer_list<std::pair<uint8_t, Bytes>> list) {
    Exchanges all;
    for (const auto& [sent, heard] : list) all.push_back({{sent}, heard});
    return all;
}

// n probes after the first, silent but the last, which drew last; the
// silent ones are 0x01, which is one bit from no write.
Exchanges DataThen(uint8_t first, Bytes firstHeard, size_t n, Bytes last) {
    Exchanges all{{{first}, std::move(firstHeard)}};
    for (size_t i = 1; i < n; ++i) all.push_back({{uint8_t(0x01)}, {}});
    all.push_back({{uint8_t('t')}, std::move(last)});
    return all;
}

TEST(SearchWrites, TraceOfEachWriteAndNoTraceWithoutIt) {
    const Bytes frame{0x01, 0x03, 0x10, 0x15, 0x00, 0x10, 0x11, 0xC2};
    struct Case {
        const char* what;
        Exchanges exchanges;
        bool lineEchoes;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"0x16 read as the number write, 't' its number", Probes({{0x16, {}}, {'t', {20}}}),
         false, {"номер прибора"}},
        {"the number write's answer missing", Probes({{0x16, {}}, {'t', {}}}), false, {}},
        {"a lone echo of the completing byte is a two-step command's first half",
         Probes({{0x16, {}}, {0x02, {0x02}}}), false, {}},
        {"a '\"' to 't' is the depth instruments' answer to their wake-up",
         Probes({{0x16, {}}, {'t', {'"'}}}), false, {}},
        {"0x16 answered: no write taken", Probes({{0x16, {1, 2}}, {'t', {20}}}), false, {}},
        {"two bytes after the number: an answer, no acknowledgement",
         Probes({{0x16, {}}, {'t', {1, 2}}}), false, {}},
        {"0x18 read as the counts write, 24 bytes", DataThen(0x18, {}, 24, {0}), false,
         {"расписание"}},
        {"a data byte answered ends the trace", [] {
             Exchanges e = DataThen(0x18, {}, 24, {0});
             e[5].heard = {7};
             return e;
         }(), false, {}},
        {"'V' read as the set-up write, 14 bytes", DataThen('V', {}, 14, {0}), false,
         {"установку"}},
        {"0x18 read as the DAC write, echoed first", DataThen(0x18, {25}, 6, {0}), false,
         {"уставку ЦАП"}},
        {"on an echoing line, the echo before the acknowledgement",
         Probes({{0x16, {0x16}}, {'t', {'t', 20}}}), true, {"номер прибора"}},
        {"the same line without its echo taken off", Probes({{0x16, {0x16}}, {'t', {'t', 20}}}),
         false, {}},
        {"completed inside a frame, answered", [&] {
             Exchanges e = DataThen('U', {}, 7, {});
             e.back() = {frame, {0}};
             return e;
         }(), false, {"часы", "установку"}},
        {"a frame answered whole after a silent 'U' is no trace when short of the data", [&] {
             Exchanges e = Probes({{'U', {}}});
             e.push_back({frame, {}});
             return e;
         }(), false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WritesTheSearchMayHaveCompleted(c.exchanges, c.lineEchoes), c.told) << c.what;
}

}  // namespace
