// shards: 4 tables
// Every two single faults of the line together, on the virtual line, for
// one instrument of each command byte, from every start state, under each
// way the instrument may listen while busy (see clear_fault_table.h). The
// suite runs every kPairStride-th pair of each table; ORVIK_CLEAR_PAIRS=all
// runs every pair.
#include <cstring>

#include "link/clear_fault_table.h"

namespace {

using namespace cleartable;

constexpr size_t kPairStride = 40;

// expected: each start's counts (idle, armed, erasing, sending), asserted
// for the suite's share of the pairs.
void RunEveryPair(devsim::Listening listening, const std::vector<Expected>& expected) {
    const char* all = std::getenv("ORVIK_CLEAR_PAIRS");
    const size_t stride = all && std::strcmp(all, "all") == 0 ? 1 : kPairStride;
    ASSERT_EQ(expected.size(), std::size(devsim::kEveryClearStart));
    for (size_t s = 0; s < expected.size(); ++s) {
        const devsim::ClearStart start = devsim::kEveryClearStart[s];
        std::vector<Row> rows;
        for (const ClearInstrument& instrument : OnePerCommandByte(ClearInstruments())) {
            std::vector<devsim::LineFault> singles;
            for (const auto& faults : SingleFaults(instrument.command))
                if (!faults.empty()) singles.push_back(faults[0]);
            const std::vector<std::vector<devsim::LineFault>> pairs =
                devsim::EveryFaultPair(singles);
            for (const int eraseMs : {kShortEraseMs, kLongEraseMs})
                for (const uint8_t result : {uint8_t(0), uint8_t(7)})
                    for (size_t p = 0; p < pairs.size(); p += stride) {
                        Row row{instrument, start, eraseMs, result, pairs[p]};
                        row.listening = listening;
                        rows.push_back(row);
                    }
        }
        const std::string title =
            std::string(devsim::ClearStartName(start)) + ", pairs" +
            (stride > 1 ? " (every " + std::to_string(stride) + "th)" : "") + ", " +
            devsim::ListeningName(listening) + " while busy, virtual line";
        if (stride == kPairStride)
            Expect(title, RunVirtualRows(rows), expected[s]);
        else
            Report(title, RunVirtualRows(rows));
    }
}

TEST(MemoryClearTable, EveryPairOfFaultsIsToldWhatHappenedOrNamed) {
    RunEveryPair(devsim::Listening::Deaf,
                 {{9584, 1624, 254}, {9584, 2100, 262}, {9584, 1736, 292}, {9584, 1624, 254}});
}

TEST(MemoryClearTable, EveryPairOfFaultsIsToldWhatHappenedOrNamedUnderEveryOtherListening) {
    RunEveryPair(devsim::Listening::Buffered,
                 {{9584, 1550, 258}, {9584, 2004, 260}, {9584, 1576, 230}, {9584, 1552, 258}});
    RunEveryPair(devsim::Listening::Immediate,
                 {{9584, 1466, 260}, {9584, 1886, 254}, {9584, 1292, 226}, {9584, 1466, 260}});
}

}  // namespace
