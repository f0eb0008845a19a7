/*
 * Holds the fixed table of how a stored record of each model is loaded back, with the lookups over
 * it. A caller finds a row by its model text and passes that row to the separator search, which
 * reads the row's rule and tail flag. The table is constexpr, so the pointers and spans given out
 * stay valid for the whole run.
 */
#include "records/recordloadrows.h"

#include <algorithm>
#include <array>

#include "records/recordparts.h"

namespace {

// Builds a rule that looks for a plain run, with the same start for the question and for the
// cutting. Run(8, 8, 7) tries offsets 8, 16, 24 for 7 bytes in a row, while Run(8, 1, 8) tries
// every offset from 8 on for 8 bytes.
constexpr SeparatorRule Run(uint32_t start, uint32_t step, uint8_t run) {
    return {start, start, step, run, 0, 0};
}
constexpr SeparatorRule kKeb{8, 8, 8, 7, 2, 8};
constexpr SeparatorRule kDonk{10, 10, 10, 9, 2, 10};
// The zero step is what turns the search off.
constexpr SeparatorRule kNoScan{0, 0, 0, 0, 0, 0};

using K = LoadedKind;

// clang-format off
constexpr std::array kRows = {
    RecordLoadRow{"ГОЗ", {}, 3, 5, Run(6, 6, 5), false, kPartGoz},
    RecordLoadRow{"ТЕВО-42", {}, 22, std::nullopt, Run(22, 22, 4), false, kPartTevo42},
    RecordLoadRow{"ПЕЛ-32", {}, 5, 9, {10, 10, 5, 0, 2, 5}, false, kPartPel32},
    RecordLoadRow{"ПЕЛ-32М", {}, 5, 9, {10, 10, 5, 0, 2, 5}, false, kPartPel32},
    RecordLoadRow{"ГК", {}, 4, 3, {4, 4, 4, 0, 3, 1}, false, kPartGk},
    RecordLoadRow{"ФЕЛ-ОРП1", "FEL-ORP1", 170, 7, Run(8, 8, 7), false, kPartFelOrp1},
    RecordLoadRow{"ФЕЛ-НМ-АС", "FEL-NM-AS", 152, 7, Run(8, 8, 7), false, kPartFelSetup},
    RecordLoadRow{"ФЕЛ-А", "FEL-A", 152, 7, Run(8, 8, 7), false, kPartFelSetup},
    RecordLoadRow{"ФЕЛ-ОРП", "FEL-ORP", 170, 7, Run(8, 8, 7), false, kPartFelSetup},
    RecordLoadRow{"ФЕЛ-НМ-АД", "FEL-NM-AD", std::nullopt, std::nullopt, Run(8, 1, 8), false,
                  kPartFelNmAd},
    RecordLoadRow{"ДОНК-5.2", {}, 0, 8, Run(8, 1, 8), false, kPartDonk52},
    RecordLoadRow{"ДОНК", {}, 10, 9, kDonk, false, kPartDonk},
    RecordLoadRow{"ДОНК-5", {}, 10, 9, kDonk, false, kPartDonk},
    RecordLoadRow{"ДОНК-3", {}, 10, 7, {20, 10, 10, 9, 2, 10}, false, kPartDonk},
    RecordLoadRow{"ШУМОМЕР", {}, 11, std::nullopt, Run(8, 8, 7), false, kPartNoiseMeter},
    RecordLoadRow{"РАСХОДОМЕР", {}, 6, std::nullopt, {24, 24, 6, 0, 4, 6}, false,
                  kPartFlowmeter},
    RecordLoadRow{"КЕБ4", {}, 8, std::nullopt, kKeb, true, kPartKeb4},
    RecordLoadRow{"КЕБ3", {}, 8, std::nullopt, kKeb, true, kPartKeb3},
    RecordLoadRow{"КЕБ3-150", {}, 8, std::nullopt, kKeb, true, kPartKeb3},
    // The part save writes these two; they load back like КЕБ4.
    RecordLoadRow{"КЕБ", {}, 8, std::nullopt, kKeb, true, kPartKeb},
    RecordLoadRow{"ЛОФ", {}, 8, std::nullopt, kKeb, true, kPartLof},
    RecordLoadRow{"ЛОФ-И", {}, 8, std::nullopt, Run(8, 8, 7), false, kPartLofI},
    RecordLoadRow{"ЛОФ-И2", {}, 8, std::nullopt, Run(8, 8, 7), false, kPartLofI2},
    RecordLoadRow{"ПРИВЯЗЧИК", {}, 4, std::nullopt, kNoScan, false, 0, K::DepthRecorder},
    RecordLoadRow{"ЗЫВ", {}, 4, std::nullopt, kNoScan, false, 0, K::DepthRecorder},
    RecordLoadRow{"БИХ", "BIH", 4, std::nullopt, kNoScan, false, 0, K::DepthRecorder},
    RecordLoadRow{"ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", {}, std::nullopt, std::nullopt, kNoScan, false, 0,
                  K::ReaderImage},
};
// clang-format on

}  // namespace

std::span<const RecordLoadRow> RecordLoadRows() {
    return kRows;
}

const RecordLoadRow* FindRecordLoadRow(std::string_view model) {
    // Most rows have an empty latin text, so without this test an empty model would match the
    // first row.
    if (model.empty()) return nullptr;
    for (const RecordLoadRow& r : kRows)
        if (r.model == model || r.latin == model) return &r;
    return nullptr;
}

std::optional<uint32_t> FindLoadSeparator(const RecordLoadRow& row, std::span<const uint8_t> dump,
                                          uint32_t length, uint32_t from) {
    const SeparatorRule& rule = row.separator;
    if (rule.step == 0) return std::nullopt;
    // Rows without the tail check leave the whole search to the shared FindSeparator.
    if (!row.pairEqualTail) return FindSeparator(rule, dump, length, from);
    const size_t n = std::min<size_t>(length, dump.size());
    auto at = [&](size_t i) { return i < n ? dump[i] : -1; };
    for (size_t i = from; i < n; i += rule.step) {
        bool run = true;
        // A runLength of 0 would leave run true and accept the first offset, so a row with
        // pairEqualTail needs a run length above 0.
        for (size_t k = 0; k < rule.runLength && run; ++k) run = at(i + k) == 0x11;
        if (run) return uint32_t(i);
        // The distances 8 and 15 are fixed here, not taken from the rule, so pairEqualTail suits
        // only records of 8 bytes.
        if (at(i) == 0x11 && at(i + 8) == 0x11 && i + 15 < n && dump[i + 7] == dump[i + 15])
            return uint32_t(i);
    }
    return std::nullopt;
}
