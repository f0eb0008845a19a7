/*
 * Holds, for each instrument model, what a memory read has to ask and how the dump is laid out,
 * and searches both the table and a dump. The rows are built at compile time: a helper fills the
 * common part, then single fields are changed or a finished row is copied for a related model. The
 * exchanges of a row are sent in their order here, and its separator rule is what FindSeparator
 * applies to the bytes read.
 */
#include "records/bytememorytable.h"

#include <algorithm>

namespace {

using T = ByteReplyTarget;

// Command, reply bytes, target. The sizes must agree with the arrays of ByteReadResult: periods
// and setup are copied at full array length, counts at the reply's length, at most 25.
constexpr ByteExchange kPeriods{11, 8, T::Periods};
constexpr ByteExchange kCounts24{9, 24, T::Counts};
constexpr ByteExchange kCounts25{9, 25, T::Counts};
constexpr ByteExchange kSetup{'t', 14, T::Setup};
constexpr ByteExchange kFlowMarker{24, 2, T::FlowMarker};
constexpr ByteExchange kFlowTime{22, 3, T::FlowTime};

// A rule with the run test alone; the zeros at the end switch the spaced test of FindSeparator
// off.
constexpr SeparatorRule Run(uint32_t start, uint32_t step, uint8_t run) {
    return {start, start, step, run, 0, 0};
}

constexpr ByteMemoryRow Row(std::string_view model, std::string_view latin = {},
                            uint32_t buffer = kByteMemoryBufferA) {
    ByteMemoryRow r;
    r.model = model;
    r.latin = latin;
    r.buffer = buffer;
    return r;
}

// The common case: periods, then 24 counts, and a calibration table after the dump. Rows that
// differ overwrite these fields afterwards.
constexpr ByteMemoryRow Gauge(std::string_view model, uint8_t kind, uint32_t size,
                              SeparatorRule separator) {
    ByteMemoryRow r = Row(model);
    r.exchanges = {kPeriods, kCounts24};
    r.exchangeCount = 2;
    r.calibration = true;
    r.partKind = kind;
    r.recordSize = size;
    r.separator = separator;
    return r;
}

// Either shape is a hit: seven 0x11 in a row from i, or 0x11 at both i and i + 8.
constexpr SeparatorRule kKebSeparator{8, 8, 8, 7, 2, 8};
constexpr SeparatorRule kDonkSeparator{10, 10, 10, 9, 2, 10};

// The order of statements matters: a copied row takes only what its source holds at that moment,
// so a later change to the source does not reach it.
constexpr std::array<ByteMemoryRow, 18> MakeRows() {
    ByteMemoryRow goz = Gauge("ГОЗ", 24, 3, Run(6, 6, 5));

    ByteMemoryRow donk52 = Row("ДОНК-5.2");
    donk52.partKind = 25;
    donk52.recordSize = 0;
    donk52.titleByte = 8;
    // Step 1 tries every offset, so eight 0x11 in a row are found wherever they begin.
    donk52.separator = Run(8, 1, 8);

    ByteMemoryRow donk5 = Gauge("ДОНК-5", 17, 10, kDonkSeparator);
    donk5.exchanges = {kPeriods, kCounts25};
    donk5.titleByte = 9;
    // Copied after the 25-count exchange is in place, so this model asks for 25 counts as well.
    ByteMemoryRow donk3 = donk5;
    donk3.model = "ДОНК-3";
    donk3.titleByte = 7;
    donk3.separator.start = 20;

    ByteMemoryRow pel32 = Row("ПЕЛ-32");
    pel32.partKind = 23;
    pel32.recordSize = 5;
    // No periods are asked, so ReadReplies leaves periodsRead false for this row and its copies.
    pel32.exchanges = {kCounts25};
    pel32.exchangeCount = 1;
    pel32.calibration = true;
    pel32.recordSizeBeforeRead = true;
    pel32.periodsOnesAfterRead = true;
    pel32.titleByte = 9;
    // Run length 0 switches the run test off: a hit needs 0x11 at i and i + 5.
    pel32.separator = {10, 10, 5, 0, 2, 5};
    ByteMemoryRow pel32m = pel32;
    pel32m.model = "ПЕЛ-32М";
    ByteMemoryRow gk = pel32;
    gk.model = "ГК";
    gk.partKind = 22;
    gk.recordSize = 4;
    gk.titleByte = 3;
    gk.separator = Run(4, 4, 3);

    ByteMemoryRow orp1 = Row("ФЕЛ-ОРП1", "FEL-ORP1", kByteMemoryBufferB);
    orp1.partKind = 20;
    orp1.recordSize = 170;
    orp1.separator = Run(8, 8, 7);
    ByteMemoryRow felA = orp1;
    felA.model = "ФЕЛ-А";
    felA.latin = "FEL-A";
    felA.exchanges = {kSetup};
    felA.exchangeCount = 1;
    felA.partKind = 18;
    felA.recordSize = 152;
    ByteMemoryRow felNmAs = felA;
    felNmAs.model = "ФЕЛ-НМ-АС";
    felNmAs.latin = "FEL-NM-AS";
    ByteMemoryRow felNmAd = Row("ФЕЛ-НМ-АД", "FEL-NM-AD", kByteMemoryBufferC);
    felNmAd.lengthFourBigEndian = true;
    felNmAd.partKind = 26;
    felNmAd.recordSize = 0;
    felNmAd.title = ByteTitle::Kept;
    felNmAd.separator = Run(8, 1, 8);

    ByteMemoryRow tevo = Row("ТЕВО-42");
    tevo.exchanges = {kCounts24};
    tevo.exchangeCount = 1;
    tevo.calibration = true;
    tevo.partKind = 15;
    tevo.periodsOnesBeforeRead = true;
    tevo.title = ByteTitle::Kept;
    tevo.separator = Run(22, 22, 4);

    ByteMemoryRow flow = Gauge("РАСХОДОМЕР", 11, 6, {24, 24, 6, 0, 4, 6});
    // The longer list needs exchangeCount raised with it, from the 2 that Gauge sets. The
    // separator here is four 0x11, at i, i + 6, i + 12 and i + 18.
    flow.exchanges = {kFlowMarker, kFlowTime, kPeriods, kCounts24};
    flow.exchangeCount = 4;

    ByteMemoryRow keb3 = Gauge("КЕБ3", 9, 8, kKebSeparator);
    ByteMemoryRow keb3150 = Gauge("КЕБ3-150", 9, 8, kKebSeparator);
    ByteMemoryRow keb4 = Gauge("КЕБ4", 16, 8, kKebSeparator);
    ByteMemoryRow lofI = Gauge("ЛОФ-И", 5, 8, Run(8, 8, 7));
    lofI.title = ByteTitle::WholeOnly;
    ByteMemoryRow lofI2 = Gauge("ЛОФ-И2", 6, 8, Run(8, 8, 7));
    lofI2.title = ByteTitle::Kept;

    return {goz,     donk52,  donk5, donk3, pel32, pel32m,  gk,   orp1, felA,
            felNmAs, felNmAd, tevo,  flow,  keb3,  keb3150, keb4, lofI, lofI2};
}

constexpr std::array<ByteMemoryRow, 18> kRows = MakeRows();

}  // namespace

// Takes the first counts exchange, 25 for ПЕЛ-32 for example; a row that asks for no counts gets
// 24.
size_t ByteMemoryRow::CountReplyBytes() const {
    for (const ByteExchange& e : Exchanges())
        if (e.target == ByteReplyTarget::Counts) return e.replyBytes;
    return 24;
}

std::span<const ByteMemoryRow> ByteMemoryRows() {
    return kRows;
}

const ByteMemoryRow* FindByteMemoryRow(std::string_view model) {
    // Rows without a Latin name hold an empty one, so an empty model would otherwise match the
    // first of them.
    if (model.empty()) return nullptr;
    for (const ByteMemoryRow& r : kRows)
        if (r.model == model || r.latin == model) return &r;
    return nullptr;
}

// Tries from, from + step and so on, and returns the first offset where either shape fits. The
// step must not be 0, or the search would stay at one place.
std::optional<uint32_t> FindSeparator(const SeparatorRule& rule, std::span<const uint8_t> dump,
                                      uint32_t length, uint32_t from) {
    const size_t n = std::min<size_t>(length, dump.size());
    // Offsets past the end count as no match, so a separator cut off by the end of the data is not
    // found.
    auto is11 = [&](size_t at) { return at < n && dump[at] == 0x11; };
    for (size_t i = from; i < n; i += rule.step) {
        bool hit = false;
        if (rule.runLength) {
            hit = true;
            for (size_t k = 0; k < rule.runLength && hit; ++k) hit = is11(i + k);
        }
        // Tried only when the run did not fit. A rule with both counts 0 never hits.
        if (!hit && rule.spacedCount) {
            hit = true;
            for (size_t k = 0; k < rule.spacedCount && hit; ++k) hit = is11(i + k * rule.spacing);
        }
        if (hit) return uint32_t(i);
    }
    return std::nullopt;
}
