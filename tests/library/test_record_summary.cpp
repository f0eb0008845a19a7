// labels: memory
// The summary of records by blocks must answer exactly what a pass over the
// records answers: the extremes of any stretch (NaN told apart per axis) and
// the first record outside an ordinate window, whether it was built at once,
// extended append by append, or rebuilt after an edit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grafon/planshet.h"
#include "grafon/recordsummary.h"

namespace {

using grafon::RecordExtremes;
using grafon::RecordSummary;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

struct Random {
    uint32_t seed;
    uint32_t Next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    // [0, n)
    size_t Below(size_t n) { return size_t(Next()) % n; }
    float Unit() { return float(Next()) / float(1 << 24); }
};

// Records rising in x with values of every sign, a NaN now and then on
// either axis and, where flat, long stretches of one value.
std::vector<POSITIONPHYS> Records(size_t n, Random& r, bool nans) {
    std::vector<POSITIONPHYS> p(n);
    float x = -100, y = 0;
    for (size_t i = 0; i < n; ++i) {
        x += r.Unit();
        if (r.Below(50) != 0) y += r.Unit() - 0.5f;
        p[i] = {x, y};
        if (nans && r.Below(3000) == 0) p[i].x = kNan;
        if (nans && r.Below(3000) == 0) p[i].y = kNan;
    }
    return p;
}

RecordExtremes Scanned(const std::vector<POSITIONPHYS>& p, size_t from, size_t to) {
    const float inf = std::numeric_limits<float>::infinity();
    RecordExtremes e{inf, -inf, inf, -inf, false, false};
    for (size_t i = from; i < to; ++i) {
        if (std::isnan(p[i].x))
            e.nanX = true;
        else
            e.minX = std::min(e.minX, p[i].x), e.maxX = std::max(e.maxX, p[i].x);
        if (std::isnan(p[i].y))
            e.nanY = true;
        else
            e.minY = std::min(e.minY, p[i].y), e.maxY = std::max(e.maxY, p[i].y);
    }
    return e;
}

size_t FirstOutsideScanned(const std::vector<POSITIONPHYS>& p, size_t from, size_t to, float lo,
                           float hi) {
    for (size_t i = from; i < to; ++i)
        if (!(p[i].y >= lo && p[i].y <= hi)) return i;
    return to;
}

// Random stretches, many of them short and near block edges, checked
// against the pass over the records.
void ExpectAnswersAsScanned(const RecordSummary& s, const std::vector<POSITIONPHYS>& p,
                            Random& r, int queries) {
    ASSERT_EQ(s.Covered(), p.size());
    const size_t n = p.size();
    for (int q = 0; q < queries; ++q) {
        size_t from = r.Below(n), to = from + 1 + r.Below(n - from);
        if (q % 3 == 0) {
            // Edges on or next to block boundaries.
            const size_t b = RecordSummary::kBlockRecords;
            from = std::min(n - 1, from / b * b + r.Below(3));
            to = std::clamp<size_t>(to / b * b + r.Below(3), from + 1, n);
        }
        SCOPED_TRACE(testing::Message() << "[" << from << ", " << to << ") of " << n);
        const RecordExtremes got = s.Extremes(p.data(), from, to);
        const RecordExtremes want = Scanned(p, from, to);
        EXPECT_EQ(got.nanX, want.nanX);
        EXPECT_EQ(got.nanY, want.nanY);
        EXPECT_EQ(got.minX, want.minX);
        EXPECT_EQ(got.maxX, want.maxX);
        EXPECT_EQ(got.minY, want.minY);
        EXPECT_EQ(got.maxY, want.maxY);
        // A window around a value of the stretch: some stretches pass, some
        // leave it early or late.
        const float mid = p[from + r.Below(to - from)].y;
        const float lo = std::isnan(mid) ? -1 : mid - r.Unit() * 8;
        const float hi = std::isnan(mid) ? 1 : mid + r.Unit() * 8;
        EXPECT_EQ(s.FirstOutside(p.data(), from, to, lo, hi),
                  FirstOutsideScanned(p, from, to, lo, hi))
            << "window [" << lo << ", " << hi << "]";
    }
}

TEST(RecordSummary, AnswersAsAPassOverTheRecords) {
    // Sizes around a block, a level and several levels.
    const size_t sizes[] = {1, 63, 64, 65, 511, 512, 513, 4097, 40000, 300001};
    for (size_t n : sizes)
        for (bool nans : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << " records, NaN " << nans);
            Random r{uint32_t(n * 2 + nans)};
            const std::vector<POSITIONPHYS> p = Records(n, r, nans);
            RecordSummary s;
            s.Bring(p.data(), n, 1);
            ExpectAnswersAsScanned(s, p, r, 300);
        }
}

TEST(RecordSummary, FirstOutsideFindsTheFirstOfLongStretchesInside) {
    // A flat curve with a few records outside far apart: the search passes
    // whole blocks and levels and must stop at each of them in turn.
    std::vector<POSITIONPHYS> p(1 << 20);
    for (size_t i = 0; i < p.size(); ++i) p[i] = {float(i), 5};
    const size_t outside[] = {700000, 700001, 1000003};
    for (size_t i : outside) p[i].y = 9;
    p[900000].y = kNan;
    RecordSummary s;
    s.Bring(p.data(), p.size(), 1);
    const struct {
        size_t from, to, want;
    } cases[] = {
        {0, p.size(), 700000},      {3, 700000, 700000},   {700002, p.size(), 900000},
        {900001, p.size(), 1000003}, {1000004, p.size(), p.size()},
        {699999, 700001, 700000},   {64 * 8 * 8, 64 * 8 * 8 * 2, 64 * 8 * 8 * 2},
    };
    for (const auto& t : cases)
        EXPECT_EQ(s.FirstOutside(p.data(), t.from, t.to, 4, 6), t.want) << t.from << " " << t.to;
    EXPECT_EQ(s.FirstOutside(p.data(), 0, p.size(), 5, 5), 700000u);  // a window of one value
    EXPECT_EQ(s.FirstOutside(p.data(), 0, p.size(), 6, 7), 0u);
}

// A live curve grows by one record or a few between drawings: the summary
// extended each time answers as one built at the end, and an edit stamp
// that moved makes it forget what it kept.
TEST(RecordSummary, ExtendedByAppendsOrRebuiltAfterAnEdit) {
    Random r{99};
    std::vector<POSITIONPHYS> p = Records(70000, r, true);
    RecordSummary grown;
    for (size_t n = 1; n <= p.size(); n += 1 + r.Below(n < 2000 ? 3 : 700))
        grown.Bring(p.data(), n, 5);
    grown.Bring(p.data(), p.size(), 5);
    ExpectAnswersAsScanned(grown, p, r, 400);

    // Records changed in place: the same stamp keeps the old answers, a new
    // stamp gives the new ones.
    for (size_t i = 1000; i < 1200; ++i) p[i].y = 1e6f;
    EXPECT_NE(grown.Extremes(p.data(), 0, p.size()).maxY, 1e6f);
    grown.Bring(p.data(), p.size(), 6);
    EXPECT_EQ(grown.Extremes(p.data(), 0, p.size()).maxY, 1e6f);
    ExpectAnswersAsScanned(grown, p, r, 200);

    // Fewer records than before (a deletion) with the stamp it came with.
    p.resize(3000);
    grown.Bring(p.data(), p.size(), 7);
    ExpectAnswersAsScanned(grown, p, r, 200);
}

// Records made ready on another thread are summarised there with a stand-in
// record 0; the series that takes them fills its own record 0 in, whose
// value may lie outside every other record's or be no number at all. The
// summary it adopts answers for the records as they are then; one made of
// another count of records is not adopted.
TEST(RecordSummary, AdoptedFromRecordsMadeElsewhereAnswersForTheSeriesRecordZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const POSITIONPHYS zeros[] = {{4294967296.0f, 0}, {-1e30f, 1e30f}, {kNan, kNan}, {0, -inf}};
    for (size_t n : {size_t(64), size_t(700), size_t(40000)})
        for (const POSITIONPHYS& zero : zeros) {
            SCOPED_TRACE(testing::Message()
                         << n << " records, record 0 " << zero.x << ", " << zero.y);
            Random r{uint32_t(n)};
            std::vector<POSITIONPHYS> p = Records(n, r, false);
            p[0] = {1, 1};
            RecordSummary made;
            made.Bring(p.data(), n, 0);
            p[0] = zero;
            RecordSummary adopted;
            adopted.Adopt(std::move(made), p.data(), n, 3);
            ExpectAnswersAsScanned(adopted, p, r, 100);
            const RecordExtremes whole = adopted.Extremes(p.data(), 0, n);
            const RecordExtremes want = Scanned(p, 0, n);
            EXPECT_EQ(whole.minY, want.minY);
            EXPECT_EQ(whole.maxX, want.maxX);
            EXPECT_EQ(whole.nanY, want.nanY);
            // Brought at the stamp it was adopted at, it stays as it is.
            adopted.Bring(p.data(), n, 3);
            ExpectAnswersAsScanned(adopted, p, r, 20);
        }

    Random r{7};
    const std::vector<POSITIONPHYS> p = Records(1000, r, false);
    RecordSummary made, adopted;
    made.Bring(p.data(), 999, 0);
    adopted.Adopt(std::move(made), p.data(), p.size(), 1);
    EXPECT_EQ(adopted.Covered(), 0u);
}

TEST(RecordSummary, CostsAtMostAnEighthOfTheRecords) {
    for (size_t n : {size_t(5000), size_t(1) << 20, (size_t(1) << 20) + 777}) {
        std::vector<POSITIONPHYS> p(n);
        RecordSummary s;
        for (size_t k = 1; k <= n; k += n / 10) s.Bring(p.data(), k, 1);
        s.Bring(p.data(), n, 1);
        EXPECT_LE(s.Bytes() * 8, n * sizeof(POSITIONPHYS)) << n;
    }
}

}  // namespace
