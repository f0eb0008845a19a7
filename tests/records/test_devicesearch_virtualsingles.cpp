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
// instrument and listening; ORVIK_SEARCH_TABLE_LIST=1 lists them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

class VirtualSingleFaults : public VirtualSearchTest,
                            public ::testing::WithParamInterface<SearchInstrument> {};

TEST_P(VirtualSingleFaults, NoFalseNameNoFrameAfterProofNoMemoryChanged) {
    const SearchInstrument& instrument = GetParam();
    for (const devsim::Listening listening : devsim::kEveryListening) {
        size_t rows = 0, found = 0;
        std::vector<std::string> notFound;
        for (const devsim::ClearStart start : SearchStarts(instrument)) {
            const Row sound{instrument, start, listening, {}};
            const Ran census = RunRow(sound, true);
            for (const std::string& b : census.broken)
                ADD_FAILURE() << b << ": " << Show(sound, census);
            std::vector<Row> table{sound};
            for (const LineFault& f : SingleFaults(census, instrument.modbus))
                table.push_back({instrument, start, listening, {f}});
            for (const Row& row : table) {
                const Ran ran = RunRow(row);
                ++rows;
                if (ran.found())
                    ++found;
                else
                    notFound.push_back(row.Describe());
                for (const std::string& b : ran.broken)
                    ADD_FAILURE() << b << ": " << Show(row, ran);
            }
        }
        std::printf("%s, %s while busy: %zu rows, %zu found, %zu not found\n",
                    instrument.model.c_str(), devsim::ListeningName(listening), rows, found,
                    notFound.size());
        if (std::getenv("ORVIK_SEARCH_TABLE_LIST"))
            for (const std::string& r : notFound) std::printf("  not found: %s\n", r.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, VirtualSingleFaults,
                         ::testing::ValuesIn(SearchInstruments()),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
