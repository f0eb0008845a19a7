// shards: 3 tables
// The drawn rows of two or three faults (DrawnRow, see clear_fault_table.h)
// on the virtual line, under each way the instrument may listen while busy,
// with and without the confirming read: the seeds that once failed and a
// run of further ones (ORVIK_FAULT_SEEDS=N runs N, ORVIK_FAULT_SEED=S
// replays one). The pseudo-terminal runs the same draw with real waits.
#include "common/faultseeds.h"
#include "link/clear_fault_table.h"

namespace {

using namespace cleartable;

TEST(MemoryClearTable, DrawnRowsOfTwoOrThreeFaultsAreToldWhatHappenedOrNamed) {
    const std::vector<ClearInstrument> instruments = ClearInstruments();
    const std::vector<uint64_t> seeds = testsupport::FaultSeeds(kDrawnRowsOnceFailed, 1, 2000);
    // Each listening's counts for the suite's seeds (deaf, buffered, at once).
    const Expected expected[] = {{3838, 1071, 41}, {3838, 1114, 40}, {3838, 994, 39}};
    const bool suiteSeeds = !std::getenv("ORVIK_FAULT_SEEDS") && !std::getenv("ORVIK_FAULT_SEED");
    for (size_t l = 0; l < std::size(devsim::kEveryListening); ++l) {
        const devsim::Listening listening = devsim::kEveryListening[l];
        std::vector<Row> rows;
        for (const uint64_t seed : seeds) {
            Row row = DrawnRow(seed, instruments);
            row.listening = listening;
            for (const bool confirmed : {false, true}) {
                if (confirmed && !row.instrument.confirm) continue;
                row.confirmed = confirmed;
                rows.push_back(row);
            }
        }
        const std::string title = std::to_string(seeds.size()) + " drawn seeds, " +
                                  devsim::ListeningName(listening) + " while busy, virtual line";
        if (suiteSeeds)
            Expect(title, RunVirtualRows(rows), expected[l]);
        else
            Report(title, RunVirtualRows(rows));
    }
}

}  // namespace
