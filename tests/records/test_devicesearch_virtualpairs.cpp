// shards: 8
// The device search under two faults of the line, and under three drawn
// ones, on the virtual line and its clock (search_fault_table.h), with the
// invariants of the single-fault table. For every simulated instrument the
// search meets, from every start state, under each way the instrument may
// listen while busy, the pairs are those of the single faults of the
// fault-free run (devsim::EveryFaultPair's order, each pair once): the suite
// runs every k-th of them, k chosen so that each instrument, start and
// listening runs about kSuitePairs pairs; ORVIK_SEARCH_PAIRS=all runs every
// pair (millions for the Modbus tools), ORVIK_SEARCH_PAIRS=<n> every n-th,
// and ORVIK_SEARCH_PAIRS_MODEL=<model> only that instrument. The drawn rows
// are seeds of up to three faults of every kind (ORVIK_SEARCH_SEEDS seeds
// each, kSuiteSeeds unless set); a failure names its seed and replays. The
// suite's rows assert their counts (search_table_counts.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

constexpr size_t kSuitePairs = 4000;
constexpr uint64_t kSuiteSeeds = 200;

// Every stride-th pair of the singles, from the first.
size_t PairStride(size_t singles) {
    const size_t pairs = singles * (singles - std::min<size_t>(singles, 1)) / 2;
    const char* v = std::getenv("ORVIK_SEARCH_PAIRS");
    if (v && std::string(v) == "all") return 1;
    if (v && std::atoi(v) > 0) return size_t(std::atoi(v));
    // Odd, so that the pairs taken do not fall into step with the faults'
    // own order.
    return std::max<size_t>(1, pairs / kSuitePairs) | 1;
}

// Whether the table runs the suite's rows, whose counts are asserted: the
// variable that would choose others is unset.
bool SuiteRows(const char* variable) {
    const char* v = std::getenv(variable);
    return !v || !*v;
}

bool Wanted(const SearchInstrument& i) {
    const char* only = std::getenv("ORVIK_SEARCH_PAIRS_MODEL");
    return !only || !*only || i.model == only;
}

class VirtualFaultPairs : public VirtualSearchTest,
                          public ::testing::WithParamInterface<SearchInstrument> {};

TEST_P(VirtualFaultPairs, NoFalseNameNoFrameAfterProofNoMemoryChanged) {
    const SearchInstrument& instrument = GetParam();
    if (!Wanted(instrument)) GTEST_SKIP();
    for (const devsim::Listening listening : devsim::kEveryListening) {
        Tally tally;
        size_t stride = 1;
        for (const devsim::ClearStart start : SearchStarts(instrument)) {
            const std::vector<LineFault> singles = CensusFaults({instrument, start, listening, {}});
            stride = PairStride(singles.size());
            // The pairs of EveryFaultPair, counted rather than listed: a
            // Modbus tool's run has millions.
            size_t k = 0;
            for (size_t i = 0; i < singles.size(); ++i)
                for (size_t j = i + 1; j < singles.size(); ++j)
                    if (k++ % stride == 0)
                        tally.Run({instrument, start, listening, {singles[i], singles[j]}});
        }
        tally.Report(instrument.model + ", " + devsim::ListeningName(listening) +
                     " while busy, every " + std::to_string(stride) + "th pair");
        if (SuiteRows("ORVIK_SEARCH_PAIRS") && SuiteRows("ORVIK_SEARCH_PAIRS_MODEL"))
            tally.Expect("pairs", instrument, listening);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, VirtualFaultPairs,
                         ::testing::ValuesIn(SearchInstruments()),
                         [](const auto& info) { return TestName(info.param); });

uint64_t Seeds() {
    const char* v = std::getenv("ORVIK_SEARCH_SEEDS");
    return v && std::atoll(v) > 0 ? uint64_t(std::atoll(v)) : kSuiteSeeds;
}

class VirtualThreeFaults : public VirtualSearchTest,
                           public ::testing::WithParamInterface<SearchInstrument> {};

TEST_P(VirtualThreeFaults, NoFalseNameNoFrameAfterProofNoMemoryChanged) {
    const SearchInstrument& instrument = GetParam();
    for (const devsim::Listening listening : devsim::kEveryListening) {
        Tally tally;
        for (const devsim::ClearStart start : SearchStarts(instrument))
            for (uint64_t seed = 1; seed <= Seeds(); ++seed)
                tally.Run({instrument, start, listening, {}, seed, 3});
        tally.Report(instrument.model + ", " + devsim::ListeningName(listening) +
                     " while busy, drawn seeds of three faults");
        if (SuiteRows("ORVIK_SEARCH_SEEDS")) tally.Expect("three faults", instrument, listening);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, VirtualThreeFaults,
                         ::testing::ValuesIn(SearchInstruments()),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
