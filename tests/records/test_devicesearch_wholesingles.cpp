// shards: 24
// The device search under every single fault of the line on the simulator's
// whole instruments (search_fault_table.h), with their write commands and
// memories: every fault of the fault model at every exchange of each
// fault-free run, every bit of every request byte inverted besides, from
// every start state, under each way the instrument listens while busy and
// each way it treats a half-read command (dropped after a pause, kept,
// dropped when the port is opened again). No memory or setting may change
// without the search telling the engineer so; each (instrument, half-read
// command) asserts its counts, summed over the listenings. The suite runs
// every k-th single fault (k odd, so that it falls into step with no kind
// of fault); ORVIK_SEARCH_WHOLE=all runs every one (its counts are printed,
// not asserted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

using Param = std::tuple<SearchInstrument, devsim::HalfCommand>;

bool All() {
    const char* v = std::getenv("ORVIK_SEARCH_WHOLE");
    return v && std::string(v) == "all";
}

// The rows of ТЕВО-42 and the defectoscopes take longest (their answers
// are the longest the search reads, or their faults the most), so the
// suite takes fewer of them.
size_t Stride(const SearchInstrument& i) {
    if (All()) return 1;
    if (i.model.starts_with("tevo42")) return 31;
    if (i.model == "fel-nm-ad-memory") return 17;
    if (i.model == "fel-nm-as-memory" || i.model == "fel-orp1-memory") return 9;
    if (i.model == "fel-a-memory") return 7;
    return 3;
}

// Rows, found, not found, changed (told or, the flowmeter's marker and
// time, forgiven), changed untold and forgiven, told of a write, per
// instrument and half-read command, summed over the listenings.
struct Counts {
    size_t rows, found, notFound, changed, forgiven, told;
    bool operator==(const Counts&) const = default;
};
const std::map<std::string, Counts>& Expected();

std::string Key(const Param& p) {
    return TestName(std::get<0>(p)) + "_" +
           std::to_string(int(std::get<1>(p)));
}

class WholeSingleFaults : public VirtualSearchTest, public ::testing::WithParamInterface<Param> {};

TEST_P(WholeSingleFaults, NoSettingChangedUntold) {
    const auto& [instrument, half] = GetParam();
    Counts sum{};
    for (const devsim::Listening listening : devsim::kEveryListening) {
        Tally tally;
        for (const devsim::ClearStart start : SearchStarts(instrument)) {
            Row sound{instrument, start, listening, {}};
            sound.halfCommand = half;
            tally.Run(sound);
            const std::vector<LineFault> singles = CensusFaults(sound, true);
            for (size_t k = 0; k < singles.size(); k += Stride(instrument)) {
                Row row = sound;
                row.faults = {singles[k]};
                tally.Run(row);
            }
        }
        tally.Report(instrument.model + ", " + devsim::ListeningName(listening) +
                     " while busy, half command " + devsim::HalfCommandName(half));
        sum.rows += tally.rows;
        sum.found += tally.found;
        sum.notFound += tally.notFound.size();
        sum.changed += tally.changed;
        sum.forgiven += tally.forgiven;
        sum.told += tally.told;
    }
    std::printf("counts {\"%s\", {%zu, %zu, %zu, %zu, %zu, %zu}},\n", Key(GetParam()).c_str(),
                sum.rows, sum.found, sum.notFound, sum.changed, sum.forgiven, sum.told);
    if (All()) return;
    const auto it = Expected().find(Key(GetParam()));
    ASSERT_NE(it, Expected().end()) << "no counts for " << Key(GetParam());
    EXPECT_EQ(sum, it->second) << "rows, found, not found, changed, forgiven, told";
}

// The writes a single spoilt probe began, on instruments that keep a
// half-read command: the search's next bytes complete each, and the search
// says so.
class WholeRows : public VirtualSearchTest {};

TEST_F(WholeRows, AWriteASpoiltProbeBeganIsTold) {
    struct Case {
        const char* model;
        uint64_t exchange;
        uint8_t flip;
        const char* what;
    };
    const Case cases[] = {
        {"keb3-150-memory", 4, 0x02, "0x16 into 0x14: 't' becomes the number"},
        {"keb3-150-memory", 3, 0x10, "0x18 into 0x08: the probes become the counts"},
        {"keb3-memory", 3, 0x10, "0x18 into 0x08: the probes become the counts"},
        {"tevo42-memory", 0, 0x02, "'V' into 'T': the probes up to a wake-up letter set the clock"},
    };
    for (const Case& c : cases) {
        SearchInstrument instrument;
        for (const SearchInstrument& i : WholeInstruments())
            if (i.model == c.model) instrument = i;
        Row row{instrument, devsim::ClearStart::Idle, devsim::Listening::Deaf,
                {{.kind = devsim::LineFaultKind::SpoilRequest, .exchange = c.exchange,
                  .flip = c.flip}}};
        row.halfCommand = devsim::HalfCommand::Kept;
        const Ran ran = RunRow(row);
        EXPECT_TRUE(ran.changed) << c.model << ", " << c.what;
        EXPECT_TRUE(ran.toldWrite) << c.model << ", " << c.what;
        for (const std::string& b : ran.broken) ADD_FAILURE() << b << ": " << Show(row, ran);
    }
}

std::vector<Param> Params() {
    std::vector<Param> all;
    for (const SearchInstrument& i : WholeInstruments())
        for (devsim::HalfCommand h : HalfCommands(i)) all.emplace_back(i, h);
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, WholeSingleFaults, ::testing::ValuesIn(Params()),
                         [](const auto& info) { return Key(info.param); });

const std::map<std::string, Counts>& Expected() {
    // clang-format off
    static const std::map<std::string, Counts> counts{
        {"depth_recorder_0", {3054, 3054, 0, 0, 0, 24}},
        {"depth_recorder_1", {3054, 3054, 0, 0, 0, 24}},
        {"depth_recorder_2", {3054, 3054, 0, 0, 0, 24}},
        {"donk3_memory_0", {2316, 2310, 6, 3, 0, 3}},
        {"donk3_memory_1", {2316, 2310, 6, 3, 0, 3}},
        {"donk3_memory_2", {2316, 2313, 3, 0, 0, 0}},
        {"donk52_memory_0", {2316, 2313, 3, 0, 0, 0}},
        {"donk52_memory_1", {2316, 2313, 3, 0, 0, 0}},
        {"donk52_memory_2", {2316, 2313, 3, 0, 0, 0}},
        {"donk5_memory_0", {2316, 2310, 6, 3, 0, 3}},
        {"donk5_memory_1", {2316, 2310, 6, 3, 0, 3}},
        {"donk5_memory_2", {2316, 2313, 3, 0, 0, 0}},
        {"fel_a_memory_0", {1080, 1080, 0, 0, 0, 0}},
        {"fel_a_memory_1", {1080, 1080, 0, 0, 0, 0}},
        {"fel_a_memory_2", {1080, 1080, 0, 0, 0, 0}},
        {"fel_nm_ad_memory_0", {2700, 2700, 0, 0, 0, 0}},
        {"fel_nm_ad_memory_1", {2700, 2700, 0, 0, 0, 0}},
        {"fel_nm_ad_memory_2", {2700, 2700, 0, 0, 0, 0}},
        {"fel_nm_as_memory_0", {1269, 1269, 0, 0, 0, 0}},
        {"fel_nm_as_memory_1", {1269, 1269, 0, 0, 0, 0}},
        {"fel_nm_as_memory_2", {1269, 1269, 0, 0, 0, 0}},
        {"fel_orp1_memory_0", {990, 990, 0, 0, 0, 33}},
        {"fel_orp1_memory_1", {990, 990, 0, 0, 0, 33}},
        {"fel_orp1_memory_2", {990, 990, 0, 0, 0, 33}},
        {"flowmeter_memory_0", {2850, 2697, 153, 9, 9, 0}},
        {"flowmeter_memory_1", {2850, 2697, 153, 9, 9, 0}},
        {"flowmeter_memory_2", {2850, 2706, 144, 0, 0, 0}},
        {"gk_memory_0", {3312, 0, 3312, 0, 0, 0}},
        {"gk_memory_1", {3312, 0, 3312, 0, 0, 0}},
        {"gk_memory_2", {3312, 0, 3312, 0, 0, 0}},
        {"goz_memory_0", {2049, 1908, 141, 0, 0, 0}},
        {"goz_memory_1", {2049, 1908, 141, 0, 0, 0}},
        {"goz_memory_2", {2049, 1911, 138, 0, 0, 0}},
        {"ir_reader_memory_0", {6939, 6894, 45, 0, 0, 279}},
        {"ir_reader_memory_1", {6939, 6894, 45, 0, 0, 279}},
        {"ir_reader_memory_2", {6939, 6894, 45, 0, 0, 279}},
        {"keb3_150_memory_0", {3150, 3132, 18, 36, 0, 36}},
        {"keb3_150_memory_1", {3150, 3132, 18, 36, 0, 36}},
        {"keb3_150_memory_2", {3150, 3150, 0, 18, 0, 18}},
        {"keb3_memory_0", {4914, 4824, 90, 0, 0, 9}},
        {"keb3_memory_1", {4914, 4824, 90, 0, 0, 9}},
        {"keb3_memory_2", {4914, 4833, 81, 0, 0, 9}},
        {"keb4_memory_0", {3003, 2910, 93, 0, 0, 90}},
        {"keb4_memory_1", {3003, 2910, 93, 0, 0, 90}},
        {"keb4_memory_2", {3003, 3003, 0, 0, 0, 90}},
        {"lof_i2_memory_0", {2745, 2736, 9, 9, 0, 9}},
        {"lof_i2_memory_1", {2745, 2730, 15, 15, 0, 15}},
        {"lof_i2_memory_2", {2745, 2745, 0, 0, 0, 0}},
        {"lof_i_memory_0", {4851, 4779, 72, 0, 0, 0}},
        {"lof_i_memory_1", {4851, 4779, 72, 0, 0, 0}},
        {"lof_i_memory_2", {4851, 4779, 72, 0, 0, 0}},
        {"pel32_memory_0", {2166, 2007, 159, 0, 0, 0}},
        {"pel32_memory_1", {2166, 2007, 159, 0, 0, 0}},
        {"pel32_memory_2", {2166, 2007, 159, 0, 0, 0}},
        {"pel32m_memory_0", {2166, 2007, 159, 0, 0, 0}},
        {"pel32m_memory_1", {2166, 2007, 159, 0, 0, 0}},
        {"pel32m_memory_2", {2166, 2007, 159, 0, 0, 0}},
        {"tevo42_live_0", {201, 201, 0, 0, 0, 0}},
        {"tevo42_live_1", {201, 201, 0, 0, 0, 0}},
        {"tevo42_live_2", {201, 201, 0, 0, 0, 0}},
        {"tevo42_memory_0", {201, 201, 0, 0, 0, 0}},
        {"tevo42_memory_1", {201, 201, 0, 0, 0, 0}},
        {"tevo42_memory_2", {201, 201, 0, 0, 0, 0}},
    };
    // clang-format on
    return counts;
}

}  // namespace
