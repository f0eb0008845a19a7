// Every row of the search's table is taken by some row of the virtual
// tables (search_fault_table.h): the fault-free run and a share of the
// single faults of every instrument, start and listening, with two faults
// where one cannot get there. A row no table takes could be changed with
// no table noticing; with the tables' counts asserted, a row they take
// fails them when it is changed so that a verdict moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/devicesearchtable.h"
#include "records/search_fault_table.h"

namespace {

using namespace searchtable;
using search_table::kSearchTable;

constexpr size_t kRows = std::size(kSearchTable);
// The pairs of each instrument, start and listening, and the seeds.
constexpr size_t kPairs = 100;
constexpr uint64_t kSeeds = 10;

// A row by what it holds for: state, evidence, asks and candidate.
std::string Key(const SearchRow& r) {
    return std::to_string(int(r.state)) + "/" + std::to_string(int(r.came)) + "/" +
           std::to_string(int(r.asked)) + "/" + std::to_string(int(r.forCandidate));
}

// The rows the tables do not take yet: most need evidence no piece of the
// simulator gives under the faults drawn here (a name to a wake-up, two
// models named, a counter's ladder after a clock).
const char* const kNotYetTaken[] = {
#include "records/search_rows_not_taken.inc"
};

class SearchTableRows : public VirtualSearchTest {};

TEST_F(SearchTableRows, EveryRowIsTakenByARowOfTheTables) {
    std::vector<size_t> taken(kRows, 0);
    auto run = [&](const Row& row) {
        for (uint16_t r : RunRow(row).route) ++taken[r];
    };
    for (const SearchInstrument& instrument : SearchInstruments())
        for (const devsim::Listening listening : devsim::kEveryListening)
            for (const devsim::ClearStart start : SearchStarts(instrument)) {
                const Row sound{instrument, start, listening, {}};
                run(sound);
                const std::vector<LineFault> singles = CensusFaults(sound);
                for (const LineFault& f : singles) run({instrument, start, listening, {f}});
                // Every stride-th pair, odd so as not to fall into step with
                // the faults' order, and drawn seeds of three.
                const size_t pairs = singles.size() * (singles.size() - 1) / 2;
                const size_t stride = std::max<size_t>(1, pairs / kPairs) | 1;
                size_t k = 0;
                for (size_t i = 0; i < singles.size(); ++i)
                    for (size_t j = i + 1; j < singles.size(); ++j)
                        if (k++ % stride == 0)
                            run({instrument, start, listening, {singles[i], singles[j]}});
                for (uint64_t seed = 1; seed <= kSeeds; ++seed)
                    run({instrument, start, listening, {}, seed, 3});
            }
    std::string never, reached;
    for (size_t r = 0; r < kRows; ++r) {
        const std::string key = Key(kSearchTable[r]);
        const bool known = std::ranges::find(kNotYetTaken, key) != std::end(kNotYetTaken);
        if (!taken[r] && !known) never += "\"" + key + "\", // " + kSearchTable[r].proves + "\n";
        if (taken[r] && known) reached += key + "\n";
    }
    EXPECT_EQ(never, "") << "rows no table takes";
    // A row the tables now take leaves the list.
    EXPECT_EQ(reached, "") << "rows taken, still listed as not";
}

}  // namespace
