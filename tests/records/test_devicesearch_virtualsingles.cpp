// shards: 8
// The device search under every single fault of the line, whole, on the
// virtual line and its clock (search_fault_table.h): every fault kind the
// simulator's fault model lists, at every byte and frame the search sends in
// each fault-free run, at every moment either side of each of the search's
// own waits, from every start state (idle, the depth instruments asleep;
// still sending an earlier answer; armed for a clear's second byte), for
// every simulated instrument the search meets, under each way the instrument
// may listen while busy. Each row runs with the program's own waits and
// takes no real time. The rows that found nothing are counted per
// instrument and listening, and the counts asserted
// (search_table_counts.h); ORVIK_SEARCH_TABLE_LIST=1 lists the rows.
#include <gtest/gtest.h>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

class VirtualSingleFaults : public VirtualSearchTest,
                            public ::testing::WithParamInterface<SearchInstrument> {};

TEST_P(VirtualSingleFaults, NoFalseNameNoFrameAfterProofNoMemoryChanged) {
    const SearchInstrument& instrument = GetParam();
    for (const devsim::Listening listening : devsim::kEveryListening) {
        Tally tally;
        for (const devsim::ClearStart start : SearchStarts(instrument)) {
            const Row sound{instrument, start, listening, {}};
            tally.Run(sound);
            for (const LineFault& f : CensusFaults(sound))
                tally.Run({instrument, start, listening, {f}});
        }
        tally.Report(instrument.model + ", " + devsim::ListeningName(listening) + " while busy");
        tally.Expect("singles", instrument, listening);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, VirtualSingleFaults,
                         ::testing::ValuesIn(SearchInstruments()),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
