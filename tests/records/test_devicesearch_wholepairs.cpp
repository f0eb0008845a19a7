// shards: 24
// The device search under two faults on the simulator's whole instruments
// (search_fault_table.h), with their write commands and memories: the first
// fault one of the single faults of the fault-free run (every bit of every
// request byte among them), the second one of the single faults of the run
// the first fault made, on an exchange after it, so that it falls on the
// bytes that run sends (a probe the fault-free run never sends, say). The
// suite runs every k-th first fault and every m-th second one, chosen so
// that each instrument, half-read command, start and listening runs about
// kSuitePairs pairs; ORVIK_SEARCH_PAIRS=all runs them all. A wrong name is
// allowed only in the named class (two forged answers); a changed memory or
// setting only where the search told the engineer so, or in the class the
// README names (a write that answers nothing, completed after two faults).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

constexpr size_t kSuitePairs = 400;

using Param = std::tuple<SearchInstrument, devsim::HalfCommand>;

std::string Key(const Param& p) {
    return TestName(std::get<0>(p)) + "_" + std::to_string(int(std::get<1>(p)));
}

bool All() {
    const char* v = std::getenv("ORVIK_SEARCH_PAIRS");
    return v && std::string(v) == "all";
}

// The rows of ТЕВО-42 and the defectoscopes take longest (their answers
// are the longest the search reads, or their faults the most), so the
// suite takes fewer of them.
size_t Budget(const SearchInstrument& i) {
    if (i.model.starts_with("tevo42")) return kSuitePairs / 10;
    if (i.model == "fel-nm-ad-memory") return kSuitePairs / 8;
    if (i.model == "fel-nm-as-memory" || i.model == "fel-orp1-memory") return kSuitePairs / 4;
    if (i.model == "fel-a-memory") return kSuitePairs / 2;
    return kSuitePairs;
}

// Rows, found, not found, named wrongly by two forged answers, changed
// (told or forgiven), changed untold and forgiven (the flowmeter's marker
// and time, or a write whose trace the other fault hid), told of a write, per instrument and half-read command, summed
// over starts and listenings.
struct Counts {
    size_t rows, found, notFound, limit, changed, forgiven, told;
    bool operator==(const Counts&) const = default;
};
const std::map<std::string, Counts>& Expected();

class WholeFaultPairs : public VirtualSearchTest, public ::testing::WithParamInterface<Param> {};

TEST_P(WholeFaultPairs, NoSettingChangedUntold) {
    const auto& [instrument, half] = GetParam();
    Counts sum{};
    for (const devsim::Listening listening : devsim::kEveryListening) {
        Tally tally;
        for (const devsim::ClearStart start : SearchStarts(instrument)) {
            Row sound{instrument, start, listening, {}};
            sound.halfCommand = half;
            const std::vector<LineFault> firsts = CensusFaults(sound, true);
            // About the square root of the budget each way.
            const size_t firstStride = All() ? 1 : std::max<size_t>(1, firsts.size() / 20) | 1;
            const size_t perFirst = std::max<size_t>(1, Budget(instrument) / 20);
            for (size_t i = 0; i < firsts.size(); i += firstStride) {
                Row first = sound;
                first.faults = {firsts[i]};
                // The run the first fault made, and its own single faults
                // after the first one's exchange.
                const Ran census = RunRow(first, true);
                std::vector<LineFault> seconds;
                for (const LineFault& f : SingleFaultsEveryBit(census, instrument.modbus))
                    if (f.exchange > firsts[i].exchange) seconds.push_back(f);
                const size_t secondStride =
                    All() ? 1 : std::max<size_t>(1, seconds.size() / perFirst) | 1;
                for (size_t j = 0; j < seconds.size(); j += secondStride) {
                    Row pair = first;
                    pair.faults = {firsts[i], seconds[j]};
                    tally.Run(pair);
                }
            }
        }
        tally.Report(instrument.model + ", " + devsim::ListeningName(listening) +
                     " while busy, half command " + devsim::HalfCommandName(half) + ", pairs");
        sum.rows += tally.rows;
        sum.found += tally.found;
        sum.notFound += tally.notFound.size();
        sum.limit += tally.limit.size();
        sum.changed += tally.changed;
        sum.forgiven += tally.forgiven;
        sum.told += tally.told;
    }
    std::printf("counts {\"%s\", {%zu, %zu, %zu, %zu, %zu, %zu, %zu}},\n",
                Key(GetParam()).c_str(), sum.rows, sum.found, sum.notFound, sum.limit, sum.changed,
                sum.forgiven, sum.told);
    if (All()) return;
    const auto it = Expected().find(Key(GetParam()));
    ASSERT_NE(it, Expected().end()) << "no counts for " << Key(GetParam());
    EXPECT_EQ(sum, it->second) << "rows, found, not found, limit, changed, forgiven, told";
}

std::vector<Param> Params() {
    std::vector<Param> all;
    for (const SearchInstrument& i : WholeInstruments())
        for (devsim::HalfCommand h : HalfCommands(i)) all.emplace_back(i, h);
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, WholeFaultPairs, ::testing::ValuesIn(Params()),
                         [](const auto& info) { return Key(info.param); });

const std::map<std::string, Counts>& Expected() {
    // clang-format off
    static const std::map<std::string, Counts> counts{
        {"depth_recorder_0", {2238, 1986, 252, 0, 0, 0, 12}},
        {"depth_recorder_1", {2238, 1986, 252, 0, 0, 0, 12}},
        {"depth_recorder_2", {2238, 1986, 252, 0, 0, 0, 12}},
        {"donk3_memory_0", {3477, 3354, 123, 0, 9, 0, 9}},
        {"donk3_memory_1", {3477, 3354, 123, 0, 9, 0, 9}},
        {"donk3_memory_2", {3477, 3363, 114, 0, 0, 0, 0}},
        {"donk52_memory_0", {3477, 3363, 114, 0, 0, 0, 0}},
        {"donk52_memory_1", {3477, 3363, 114, 0, 0, 0, 0}},
        {"donk52_memory_2", {3477, 3363, 114, 0, 0, 0, 0}},
        {"donk5_memory_0", {3477, 3354, 123, 0, 9, 0, 9}},
        {"donk5_memory_1", {3477, 3354, 123, 0, 9, 0, 9}},
        {"donk5_memory_2", {3477, 3363, 114, 0, 0, 0, 0}},
        {"fel_a_memory_0", {1782, 1716, 66, 0, 0, 0, 0}},
        {"fel_a_memory_1", {1782, 1716, 66, 0, 0, 0, 0}},
        {"fel_a_memory_2", {1782, 1716, 66, 0, 0, 0, 0}},
        {"fel_nm_ad_memory_0", {417, 417, 0, 0, 0, 0, 0}},
        {"fel_nm_ad_memory_1", {417, 417, 0, 0, 0, 0, 0}},
        {"fel_nm_ad_memory_2", {417, 417, 0, 0, 0, 0, 0}},
        {"fel_nm_as_memory_0", {1020, 996, 24, 0, 0, 0, 0}},
        {"fel_nm_as_memory_1", {1020, 996, 24, 0, 30, 12, 18}},
        {"fel_nm_as_memory_2", {1020, 996, 24, 0, 0, 0, 0}},
        {"fel_orp1_memory_0", {972, 972, 0, 0, 0, 0, 21}},
        {"fel_orp1_memory_1", {972, 972, 0, 0, 0, 0, 21}},
        {"fel_orp1_memory_2", {972, 972, 0, 0, 0, 0, 21}},
        {"flowmeter_memory_0", {3348, 3084, 264, 0, 0, 0, 0}},
        {"flowmeter_memory_1", {3348, 3084, 264, 0, 0, 0, 0}},
        {"flowmeter_memory_2", {3348, 3084, 264, 0, 0, 0, 0}},
        {"gk_memory_0", {3213, 0, 3204, 9, 18, 0, 45}},
        {"gk_memory_1", {3213, 0, 3204, 9, 18, 0, 45}},
        {"gk_memory_2", {3213, 0, 3204, 9, 0, 0, 27}},
        {"goz_memory_0", {3042, 2817, 225, 0, 0, 0, 0}},
        {"goz_memory_1", {3042, 2817, 225, 0, 0, 0, 0}},
        {"goz_memory_2", {3042, 2817, 225, 0, 0, 0, 0}},
        {"ir_reader_memory_0", {3681, 3168, 513, 0, 0, 0, 261}},
        {"ir_reader_memory_1", {3681, 3168, 513, 0, 0, 0, 261}},
        {"ir_reader_memory_2", {3681, 3168, 513, 0, 0, 0, 261}},
        {"keb3_150_memory_0", {3267, 3186, 72, 9, 0, 0, 0}},
        {"keb3_150_memory_1", {3267, 3186, 72, 9, 0, 0, 0}},
        {"keb3_150_memory_2", {3267, 3186, 72, 9, 0, 0, 0}},
        {"keb3_memory_0", {3627, 3186, 441, 0, 0, 0, 45}},
        {"keb3_memory_1", {3627, 3186, 441, 0, 0, 0, 45}},
        {"keb3_memory_2", {3627, 3186, 441, 0, 0, 0, 45}},
        {"keb4_memory_0", {3288, 3129, 159, 0, 0, 0, 84}},
        {"keb4_memory_1", {3288, 3129, 159, 0, 0, 0, 84}},
        {"keb4_memory_2", {3288, 3264, 24, 0, 0, 0, 84}},
        {"lof_i2_memory_0", {3465, 3123, 342, 0, 0, 0, 0}},
        {"lof_i2_memory_1", {3465, 3123, 342, 0, 0, 0, 0}},
        {"lof_i2_memory_2", {3465, 3123, 342, 0, 0, 0, 0}},
        {"lof_i_memory_0", {3420, 3033, 387, 0, 0, 0, 18}},
        {"lof_i_memory_1", {3420, 3033, 387, 0, 0, 0, 18}},
        {"lof_i_memory_2", {3420, 3033, 387, 0, 0, 0, 18}},
        {"pel32_memory_0", {3327, 2979, 348, 0, 3, 0, 3}},
        {"pel32_memory_1", {3327, 2979, 348, 0, 3, 0, 3}},
        {"pel32_memory_2", {3327, 2982, 345, 0, 0, 0, 0}},
        {"pel32m_memory_0", {3327, 2979, 348, 0, 3, 0, 3}},
        {"pel32m_memory_1", {3327, 2979, 348, 0, 3, 0, 3}},
        {"pel32m_memory_2", {3327, 2982, 345, 0, 0, 0, 0}},
        {"tevo42_live_0", {372, 369, 3, 0, 0, 0, 0}},
        {"tevo42_live_1", {372, 369, 3, 0, 12, 6, 6}},
        {"tevo42_live_2", {372, 369, 3, 0, 0, 0, 0}},
        {"tevo42_memory_0", {372, 369, 3, 0, 0, 0, 0}},
        {"tevo42_memory_1", {372, 369, 3, 0, 12, 6, 6}},
        {"tevo42_memory_2", {372, 369, 3, 0, 0, 0, 0}},
    };
    // clang-format on
    return counts;
}

}  // namespace
