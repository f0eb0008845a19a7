/*
 * Keeps a pyramid of minima, maxima and NaN flags over an array of records and answers range
 * queries from it, reading single records only where whole entries do not fit or do not settle the
 * answer. Bring builds or extends the pyramid from the bottom up, and Adopt takes over one made
 * elsewhere. Extremes climbs the levels from the blocks upwards, while FirstOutside starts at the
 * highest entry that fits and descends where one fails. Entries are trusted as they stand, so
 * queries must get the same records that were last summed.
 */
#include "grafon/recordsummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grafon/cpudispatch.h"
#include "grafon/planshet.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The vector path needs the compiler's per-function target attribute as well as the processor
// family; other builds have the plain loop alone.
#define GRAFON_X86_VECTORS 1
#endif

namespace grafon {

namespace {

// The neutral start for both extremes: a stretch with no number in it ends with its minimum at
// +infinity and its maximum at -infinity.
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// Gives 64 records for level 0, 512 for level 1 and 4096 for level 2.
size_t RecordSummary::Span(size_t level) {
    size_t span = kBlockRecords;
    for (size_t l = 0; l < level; ++l) span *= kFanout;
    return span;
}

namespace {

#ifdef GRAFON_X86_VECTORS
// Four records per step, lanes alternating abscissa and ordinate. The new
// value goes first, so that a NaN (which makes the instruction answer its
// second operand) never takes an extreme; returns where it stopped.
[[gnu::target("avx2")]] size_t OfAvx2(const POSITIONPHYS* r, size_t from, size_t to, float& minX,
                                      float& maxX, float& minY, float& maxY, bool& nanX,
                                      bool& nanY) {
    __m256 lo = _mm256_set1_ps(kInf), hi = _mm256_set1_ps(-kInf), bad = _mm256_setzero_ps();
    size_t i = from;
    // Stops with up to three records left over, which the caller's plain loop reads.
    for (; i + 4 <= to; i += 4) {
        // Only a hint to the cache, which does not fault when the address lies past the last
        // record.
        _mm_prefetch(reinterpret_cast<const char*>(r + i + 512), _MM_HINT_T0);
        const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(r + i));
        lo = _mm256_min_ps(v, lo);
        hi = _mm256_max_ps(v, hi);
        // A value is unordered with itself only when it is NaN, and the OR keeps that mark for its
        // lane to the end.
        bad = _mm256_or_ps(bad, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
    }
    alignas(32) float l[8], h[8];
    _mm256_store_ps(l, lo);
    _mm256_store_ps(h, hi);
    for (int k = 0; k < 8; k += 2) {
        minX = std::min(minX, l[k]), maxX = std::max(maxX, h[k]);
        minY = std::min(minY, l[k + 1]), maxY = std::max(maxY, h[k + 1]);
    }
    const int mask = _mm256_movemask_ps(bad);
    // Even lanes hold abscissas (0x55) and odd lanes ordinates (0xAA). A NaN ordinate in the
    // second record of a step sits in lane 3, gives mask 0x08 and sets nanY alone.
    nanX |= (mask & 0x55) != 0;
    nanY |= (mask & 0xAA) != 0;
    return i;
}
#endif

}  // namespace

// A NaN never takes an extreme: min and max keep their first argument
// when the comparison is unordered.
RecordExtremes ScanRecords(const POSITIONPHYS* r, size_t from, size_t to) {
    float minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
    bool nanX = false, nanY = false;
#ifdef GRAFON_X86_VECTORS
    // The processor is asked at run time, because AVX2 instructions fail on one without them. The
    // subtraction is unsigned, so from must not exceed to. Moving from leaves the loop below just
    // the remainder.
    if (to - from >= 16 && CpuHasAvx2())
        from = OfAvx2(r, from, to, minX, maxX, minY, maxY, nanX, nanY);
#endif
    for (size_t i = from; i < to; ++i) {
        const float x = r[i].x, y = r[i].y;
        nanX |= x != x;
        nanY |= y != y;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    return {minX, maxX, minY, maxY, nanX, nanY};
}

RecordSummary::Entry RecordSummary::Of(const POSITIONPHYS* r, size_t from, size_t to) {
    const RecordExtremes e = ScanRecords(r, from, to);
    // Packs the two flags into bits: a NaN ordinate alone gives 2, NaN on both axes 3.
    return {e.minX, e.maxX, e.minY, e.maxY, uint32_t(e.nanX) | uint32_t(e.nanY) << 1};
}

// Minimum, maximum and OR give the same result in any order, so entries may be folded in whatever
// order the levels are walked.
void RecordSummary::Fold(Entry& into, const Entry& e) {
    into.minX = std::min(into.minX, e.minX), into.maxX = std::max(into.maxX, e.maxX);
    into.minY = std::min(into.minY, e.minY), into.maxY = std::max(into.maxY, e.maxY);
    into.nan |= e.nan;
}

void RecordSummary::Clear() {
    levels_.clear();
    levels_.shrink_to_fit();
    // The stamp may stay: with nothing covered, the next Bring starts from block 0 anyway.
    covered_ = 0;
}

size_t RecordSummary::Bytes() const {
    size_t bytes = 0;
    for (const auto& level : levels_) bytes += level.capacity() * sizeof(Entry);
    return bytes;
}

void RecordSummary::Bring(const POSITIONPHYS* records, size_t count, uint64_t stamp) {
    // Fewer records than were covered means some are gone, even under an unchanged stamp. Clearing
    // each level keeps its memory for the rebuild.
    if (stamp != stamp_ || count < covered_) {
        // An edit other than an append: nothing kept is to be trusted.
        for (auto& level : levels_) level.clear();
        covered_ = 0;
        stamp_ = stamp;
    }
    if (count == covered_) return;
    if (levels_.empty()) levels_.emplace_back();
    // The last block may have been partial: it is summed again whole.
    size_t changed = covered_ / kBlockRecords;
    // Going from 100 to 130 records gives changed = 1 and blocks = 3, so blocks 1 and 2 are summed
    // and block 0 is kept.
    const size_t blocks = (count + kBlockRecords - 1) / kBlockRecords;
    levels_[0].resize(blocks);
    for (size_t b = changed; b < blocks; ++b)
        levels_[0][b] = Of(records, b * kBlockRecords, std::min(count, (b + 1) * kBlockRecords));
    size_t l = 1;
    // Climbs until a level has a single entry: 1000 records give 16 blocks, then 2 entries, then
    // 1. The loop leaves l at the number of levels in use, here 3.
    for (; levels_[l - 1].size() > 1; ++l) {
        // The level is added before the references below are taken, since growing levels_ may move
        // its vectors.
        if (levels_.size() == l) levels_.emplace_back();
        const std::vector<Entry>& below = levels_[l - 1];
        std::vector<Entry>& here = levels_[l];
        here.resize((below.size() + kFanout - 1) / kFanout);
        // Finds the first parent with a changed child: from block 17 on, parents from 2 on are
        // made again and those before it stay.
        changed /= kFanout;
        for (size_t i = changed; i < here.size(); ++i) {
            Entry e = below[i * kFanout];
            const size_t end = std::min(below.size(), (i + 1) * kFanout);
            for (size_t k = i * kFanout + 1; k < end; ++k) Fold(e, below[k]);
            here[i] = e;
        }
    }
    // A rebuild of fewer records needs fewer levels: the top one has a
    // single entry.
    levels_.resize(l);
    covered_ = count;
}

void RecordSummary::Adopt(RecordSummary&& made, const POSITIONPHYS* records, size_t count,
                          uint64_t stamp) {
    // A refusal leaves this summary as it was, old stamp included.
    if (made.covered_ != count || count == 0 || made.levels_.empty()) return;
    levels_ = std::move(made.levels_);
    // Resets the count too, which would otherwise claim records the moved-from summary no longer
    // has.
    made.Clear();
    covered_ = count;
    stamp_ = stamp;
    // Record 0 affects just the first entry of each level, so one entry a level is redone, from
    // the bottom up because each is folded from the level below.
    levels_[0][0] = Of(records, 0, std::min(count, kBlockRecords));
    for (size_t l = 1; l < levels_.size(); ++l) {
        const std::vector<Entry>& below = levels_[l - 1];
        Entry e = below[0];
        for (size_t k = 1; k < std::min(below.size(), kFanout); ++k) Fold(e, below[k]);
        levels_[l][0] = e;
    }
}

RecordExtremes RecordSummary::Extremes(const POSITIONPHYS* records, size_t from,
                                       size_t to) const {
    Entry acc{kInf, -kInf, kInf, -kInf, 0};
    auto scan = [&](size_t a, size_t b) {
        if (a < b) Fold(acc, Of(records, a, b));
    };
    // Whole blocks [bl, bh) of the current level; the records around them
    // are read.
    size_t bl = (from + kBlockRecords - 1) / kBlockRecords, bh = to / kBlockRecords;
    // No whole block fits, as with records 10 to 120, where bl and bh are both 1; the records are
    // then read directly.
    if (bl >= bh || levels_.empty()) {
        scan(from, to);
    } else {
        // For records 100 to 2000, bl is 2 and bh is 31, so 100 to 127 and 1984 to 1999 are read
        // singly. Level 0 then gives blocks 2 to 7 and 24 to 30, and level 1 entries 1 and 2 cover
        // the rest.
        scan(from, bl * kBlockRecords);
        scan(bh * kBlockRecords, to);
        for (size_t l = 0;; ++l) {
            const std::vector<Entry>& level = levels_[l];
            auto fold = [&](size_t a, size_t b) {
                for (size_t k = a; k < b; ++k) Fold(acc, level[k]);
            };
            // Rounds inwards, up at the start and down at the end, so a parent is used only when
            // all its children lie in the range.
            const size_t pl = (bl + kFanout - 1) / kFanout, ph = bh / kFanout;
            if (l + 1 == levels_.size() || pl >= ph) {
                fold(bl, bh);
                break;
            }
            fold(bl, pl * kFanout);
            fold(ph * kFanout, bh);
            bl = pl, bh = ph;
        }
    }
    return {acc.minX, acc.maxX, acc.minY, acc.maxY, (acc.nan & 1) != 0, (acc.nan & 2) != 0};
}

size_t RecordSummary::FirstOutside(const POSITIONPHYS* records, size_t from, size_t to, float lo,
                                   float hi) const {
    // Written as a negation so that a NaN, which fails both comparisons, counts as outside.
    auto outside = [&](size_t i) { return !(records[i].y >= lo && records[i].y <= hi); };
    const size_t top = levels_.size();
    size_t cap = top;  // levels to look at: below cap
    for (size_t p = from; p < to;) {
        // Off a block boundary, or with less than a block left, records are read singly up to the
        // boundary: from 70 that is 70 to 127, after which blocks can be used.
        if (p % kBlockRecords != 0 || p + kBlockRecords > to || top == 0) {
            const size_t end = std::min(to, (p / kBlockRecords + 1) * kBlockRecords);
            for (; p < end; ++p)
                if (outside(p)) return p;
            cap = top;
            continue;
        }
        // The highest level whose entry starts at p and ends by to.
        size_t l = 0;
        while (l + 1 < cap && p % Span(l + 1) == 0 && p + Span(l + 1) <= to) ++l;
        const size_t span = Span(l);
        if (Inside(levels_[l][p / span], lo, hi)) {
            p += span;
            cap = top;
        } else if (l > 0) {
            // p stays put while cap forces a lower level next time. Once a child passes, p is no
            // longer a multiple of the failed entry's span, so restoring cap cannot pick that
            // entry again.
            cap = l;  // the first of its entries below that fails
        } else {
            for (const size_t end = p + span; p < end; ++p)
                if (outside(p)) return p;
            cap = top;
        }
    }
    return to;
}

}  // namespace grafon
