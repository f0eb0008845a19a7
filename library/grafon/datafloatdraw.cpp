// Drawing a float curve: only the records of the strip its surface's last
// scroll uncovered (two binary searches and a walk over the records between
// them), handed to the surface in long runs straight from the record buffer,
// which reduces each device column to at most four points. A long curve read
// in place has a summary of its values by blocks: the walk passes over
// stretches of records inside the ordinate window, and the surface takes
// each column's extremes, from the summary, so a redraw costs about the
// columns drawn times the logarithm of the records.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "grafon/cpudispatch.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "grafon/recordsummary.h"

namespace {

constexpr int kCopyPen = 13;
// Records checked at once for lying inside the ordinate window.
constexpr size_t kBlock = 256;
// A long run goes to the surface in pieces of this many records, so the
// surface reads what the window check has just read.
constexpr size_t kPiece = size_t(1) << 22;
// Runs shorter than this are copied into one polyline.
constexpr size_t kShortRun = 64;
// Strips of fewer records are drawn without the summary: a column of theirs
// holds too few records to be worth it.
constexpr size_t kSummaryMinimum = 4096;
constexpr size_t kNone = SIZE_MAX;

template <int>
[[gnu::always_inline]] inline bool AllInsideBody(const POSITIONPHYS* r, size_t n, float lo,
                                                 float hi) {
    int ok = 1;
    for (size_t i = 0; i < n; ++i) ok &= int(r[i].y >= lo) & int(r[i].y <= hi);
    return ok != 0;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four records a step; the abscissa lanes always pass, so only the values
// decide (a value that is not a number fails both comparisons).
[[gnu::target("avx2")]] bool AllInsideAvx2(const POSITIONPHYS* r, size_t n, float lo, float hi) {
    const float inf = std::numeric_limits<float>::infinity();
    const __m256 low = _mm256_setr_ps(-inf, lo, -inf, lo, -inf, lo, -inf, lo);
    const __m256 high = _mm256_setr_ps(inf, hi, inf, hi, inf, hi, inf, hi);
    const __m256 abscissa = _mm256_castsi256_ps(_mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0));
    __m256 ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(r + i));
        const __m256 in =
            _mm256_and_ps(_mm256_cmp_ps(v, low, _CMP_GE_OQ), _mm256_cmp_ps(v, high, _CMP_LE_OQ));
        ok = _mm256_and_ps(ok, _mm256_or_ps(in, abscissa));
    }
    return _mm256_movemask_ps(ok) == 0xFF && AllInsideBody<1>(r + i, n - i, lo, hi);
}
#else
bool AllInsideAvx2(const POSITIONPHYS* r, size_t n, float lo, float hi) {
    return AllInsideBody<1>(r, n, lo, hi);
}
#endif

[[gnu::optimize("O3")]] bool AllInsidePlain(const POSITIONPHYS* r, size_t n, float lo, float hi) {
    return AllInsideBody<0>(r, n, lo, hi);
}

// Whether every point of r lies within [lo, hi] on the ordinate.
bool AllInside(const POSITIONPHYS* r, size_t n, float lo, float hi) {
    return grafon::CpuHasAvx2() ? AllInsideAvx2(r, n, lo, hi) : AllInsidePlain(r, n, lo, hi);
}

// The point where the segment p-q reaches the ordinate edge.
POSITIONPHYS CrossAt(const POSITIONPHYS& p, const POSITIONPHYS& q, float edge) {
    if (q.y == p.y) return {p.x, edge};
    return {float(p.x + (double(edge) - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y)), edge};
}

// The points to draw: an interpolated point at each end of the strip and the
// records between them, read in place.
class Strip {
  public:
    // With a summary, records lie inside summary->records.
    Strip(PLANSHET* s, PENCIL* pen, const POSITIONPHYS* records, size_t n, POSITIONPHYS head,
          POSITIONPHYS tail, uint32_t nullBits, const grafon::RecordSummary* summary,
          const POSITIONPHYS* all)
        : s_(s),
          pen_(pen),
          rec_(records),
          n_(n),
          head_(head),
          tail_(tail),
          null_(nullBits),
          summary_(summary),
          all_(all) {}

    size_t Size() const { return n_ + 2; }
    POSITIONPHYS At(size_t k) const { return k == 0 ? head_ : k == n_ + 1 ? tail_ : rec_[k - 1]; }
    // A record of the buffer (sequence numbers 1 to n).
    const POSITIONPHYS* Records(size_t k) const { return rec_ + (k - 1); }
    size_t RecordCount() const { return n_; }
    // Null values and unordered numbers break the curve.
    bool Gap(const POSITIONPHYS& p) const {
        return std::bit_cast<uint32_t>(p.y) == null_ || std::isnan(p.y) || std::isnan(p.x);
    }
    const POSITIONPHYS& Head() const { return head_; }
    const POSITIONPHYS& Tail() const { return tail_; }

    const grafon::RecordSummary* Summary() const { return summary_; }
    const POSITIONPHYS* AllRecords() const { return all_; }
    // The position of record k (1 to n) in the summarised buffer.
    size_t Position(size_t k) const { return size_t(Records(k) - all_); }
    // Points p[0, count) as summarised records; none when they are not read
    // in place or there is no summary.
    std::optional<grafon::SummarisedRecords> Summarised(const POSITIONPHYS* p, size_t count) const {
        if (!summary_ || n_ == 0 || p < rec_ || p + count > rec_ + n_) return std::nullopt;
        return grafon::SummarisedRecords{summary_, all_, size_t(p - all_)};
    }

    // Draws pre, points k1 to k2, post as one polyline.
    void Draw(const POSITIONPHYS* pre, size_t k1, size_t k2, const POSITIONPHYS* post) {
        const size_t r1 = std::max<size_t>(k1, 1), r2 = std::min(k2, n_);
        if (r1 > r2 || r2 - r1 + 1 <= kShortRun) {
            std::vector<POSITIONPHYS> v;
            if (pre) v.push_back(*pre);
            for (size_t k = k1; k <= k2; ++k) v.push_back(At(k));
            if (post) v.push_back(*post);
            Line(v.data(), v.size());
            return;
        }
        std::vector<POSITIONPHYS> ends;
        if (pre) ends.push_back(*pre);
        if (k1 == 0) ends.push_back(head_);
        if (!ends.empty()) {
            ends.push_back(*Records(r1));
            Line(ends.data(), ends.size());
        }
        Line(Records(r1), r2 - r1 + 1);
        ends.assign(1, *Records(r2));
        if (k2 == n_ + 1) ends.push_back(tail_);
        if (post) ends.push_back(*post);
        Line(ends.data(), ends.size());
    }

  private:
    void Line(const POSITIONPHYS* p, size_t count) {
        if (count < 2) return;
        const int points = int(std::min<size_t>(count, INT32_MAX));
        if (const auto summarised = Summarised(p, count))
            s_->LinePhys(p, points, pen_, kCopyPen, *summarised);
        else
            s_->LinePhys(p, points, pen_, kCopyPen);
    }

    PLANSHET* s_;
    PENCIL* pen_;
    const POSITIONPHYS* rec_;
    size_t n_;
    POSITIONPHYS head_, tail_;
    uint32_t null_;
    const grafon::RecordSummary* summary_;
    const POSITIONPHYS* all_;
};

// Inside a run, a whole block of records that lies inside [lo, hi] needs no
// test point by point: k moves past it (a long run is handed to the surface
// in pieces on the way). True when it did. A block that fails is not tried
// again until the records it held have been tested one by one (retryAt), so
// a curve leaving the window every few records is not scanned 256 times over.
bool SkipInsideBlock(Strip& st, size_t& k, size_t& run, std::optional<POSITIONPHYS>& pre,
                     POSITIONPHYS& prev, float lo, float hi, bool blocks, size_t records,
                     size_t& retryAt) {
    if (run == kNone || !blocks || k < 1 || k < retryAt || k + kBlock > records + 1) return false;
    if (const grafon::RecordSummary* summary = st.Summary()) {
        // Every block up to the first record outside at once, with the pieces
        // a block at a time would have drawn on the way.
        const size_t from = st.Position(k);
        const size_t outside =
            summary->FirstOutside(st.AllRecords(), from, from + (records + 1 - k), lo, hi);
        const size_t end = k + (outside - from) / kBlock * kBlock;
        if (end == k) {
            retryAt = k + kBlock;
            return false;
        }
        while (k < end) {
            // The first step after which the piece is long enough.
            const size_t due = run + kPiece;
            const size_t steps = due > k ? std::max<size_t>(1, (due - k + kBlock - 1) / kBlock) : 1;
            if (k + steps * kBlock > end) {
                k = end;
                break;
            }
            k += steps * kBlock;
            st.Draw(pre ? &*pre : nullptr, run, k - 1, nullptr);
            run = k - 1;
            pre.reset();
        }
        prev = st.At(k - 1);
        return true;
    }
    if (!AllInside(st.Records(k), kBlock, lo, hi)) {
        retryAt = k + kBlock;
        return false;
    }
    k += kBlock;
    prev = st.At(k - 1);
    if (k - run >= kPiece) {
        st.Draw(pre ? &*pre : nullptr, run, k - 1, nullptr);
        run = k - 1;
        pre.reset();
    }
    return true;
}

// Draws the runs of points inside [lo, hi]; the ends of a run that leave the
// window are cut where the segment crosses its edge, and a segment that
// passes the whole window between two outside points is drawn too.
void DrawClipped(Strip& st, float lo, float hi, bool blocks) {
    auto inside = [&](const POSITIONPHYS& p) { return !st.Gap(p) && p.y >= lo && p.y <= hi; };
    auto edgeTo = [&](const POSITIONPHYS& q) { return q.y > hi ? hi : lo; };
    size_t run = kNone;
    std::optional<POSITIONPHYS> pre;
    POSITIONPHYS prev{};
    const size_t count = st.Size(), records = st.RecordCount();
    size_t retryAt = 0;
    for (size_t k = 0; k < count;) {
        if (SkipInsideBlock(st, k, run, pre, prev, lo, hi, blocks, records, retryAt)) continue;
        const POSITIONPHYS q = st.At(k);
        if (inside(q)) {
            if (run == kNone) {
                run = k;
                pre.reset();
                if (k > 0 && !st.Gap(prev)) pre = CrossAt(prev, q, edgeTo(prev));
            }
        } else {
            if (run != kNone) {
                std::optional<POSITIONPHYS> post;
                if (!st.Gap(q)) post = CrossAt(prev, q, edgeTo(q));
                st.Draw(pre ? &*pre : nullptr, run, k - 1, post ? &*post : nullptr);
                run = kNone;
            } else if (k > 0 && !st.Gap(q) && !st.Gap(prev) &&
                       ((prev.y < lo && q.y > hi) || (prev.y > hi && q.y < lo))) {
                const POSITIONPHYS through[2] = {CrossAt(prev, q, edgeTo(prev)),
                                                 CrossAt(prev, q, edgeTo(q))};
                std::vector<POSITIONPHYS> v(through, through + 2);
                st.Draw(&v[0], 1, 0, &v[1]);
            }
        }
        prev = q;
        ++k;
    }
    if (run != kNone) st.Draw(pre ? &*pre : nullptr, run, count - 1, nullptr);
}

// A long strip whose every point lies inside [lo, hi] (the usual case once a
// curve is fitted, and no null value inside the window) is one run from its
// start to its end, and the clipping, paging or not, draws it as the
// segment to the first record, the records, and the segment from the last.
// The records are then reduced in the very pass that proves them inside.
// False, with nothing drawn, for any other strip.
bool DrawWhollyInside(const Strip& st, PLANSHET* s, PENCIL* pen, float lo, float hi) {
    const size_t n = st.RecordCount();
    auto inside = [&](const POSITIONPHYS& p) { return !st.Gap(p) && p.y >= lo && p.y <= hi; };
    // Longer strips go to the surface in pieces.
    if (n <= kShortRun || n + 1 >= kPiece || !inside(st.Head()) || !inside(st.Tail())) return false;
    std::vector<POSITIONPOINT> reduced;
    const auto summarised = st.Summarised(st.Records(1), n);
    if (!s->ReduceInWindow(st.Records(1), int(n), lo, hi, reduced,
                           summarised ? &*summarised : nullptr))
        return false;
    const POSITIONPHYS first[2] = {st.Head(), *st.Records(1)};
    const POSITIONPHYS last[2] = {*st.Records(n), st.Tail()};
    s->LinePhys(first, 2, pen, kCopyPen);
    if (!reduced.empty()) s->LinePoint(reduced.data(), int(reduced.size()), pen, kCopyPen);
    s->LinePhys(last, 2, pen, kCopyPen);
    return true;
}

struct Paging {
    float origin;  // the window's origin before any page
    double span;
    bool moved = false;
};

// Draws the curve through a window that pages along the ordinate: a point
// leaving it moves the window by whole spans to where the point lies, the
// curve drawn to the edge it left by and on from the opposite edge. On a
// scrolled ordinate the runs are only broken instead.
void DrawPaging(Strip& st, PLANSHET* s, Paging& pg, float null) {
    const double span = pg.span == 0 ? 0.000001 : pg.span;
    float lo = float(std::min(double(s->BegOGren()), s->BegOGren() + pg.span));
    float hi = float(std::max(double(s->BegOGren()), s->BegOGren() + pg.span));
    const bool scrolled = s->ScrollOffsetO() != 0;
    bool blocks = !(null >= lo && null <= hi);
    size_t run = kNone;
    std::optional<POSITIONPHYS> pre;
    POSITIONPHYS prev{};
    bool prevValid = false;
    const size_t count = st.Size(), records = st.RecordCount();
    size_t retryAt = 0;
    for (size_t k = 0; k < count;) {
        if (SkipInsideBlock(st, k, run, pre, prev, lo, hi, blocks, records, retryAt)) continue;
        const POSITIONPHYS q = st.At(k);
        if (st.Gap(q)) {
            if (run != kNone) st.Draw(pre ? &*pre : nullptr, run, k - 1, nullptr);
            run = kNone;
            pre.reset();
            prevValid = false;
            ++k;
            continue;
        }
        if (q.y < lo || q.y > hi) {
            if (!scrolled) {
                const bool up = q.y > hi;
                if (run != kNone) {
                    const POSITIONPHYS exit = CrossAt(prev, q, up ? hi : lo);
                    st.Draw(pre ? &*pre : nullptr, run, k - 1, &exit);
                }
                const double n = std::floor((double(q.y) - pg.origin) / span);
                const float begO = float(pg.origin + n * span);
                s->BegOGren(begO);
                lo = float(std::min(double(begO), begO + pg.span));
                hi = float(std::max(double(begO), begO + pg.span));
                blocks = !(null >= lo && null <= hi);
                pg.moved = true;
                // The curve comes in at the opposite edge of the new window.
                pre.reset();
                if (prevValid) pre = CrossAt(prev, q, up ? lo : hi);
                run = k;
            } else {
                if (run != kNone) st.Draw(pre ? &*pre : nullptr, run, k - 1, nullptr);
                pre.reset();
                run = k;
            }
        } else if (run == kNone) {
            run = k;
            pre.reset();
        }
        prev = q;
        prevValid = true;
        ++k;
    }
    if (run != kNone) st.Draw(pre ? &*pre : nullptr, run, count - 1, nullptr);
}

}  // namespace

namespace {

// The strip of the axis to draw, in physical abscissa values.
struct Span {
    double from, to;
};

void DrawValueLabels(DATAFLOAT& c, PLANSHET* s, PENCIL* pen, DrawBlockFlt* b, Span strip) {
    const REGIONPOINT ab = s->Absciss();
    const int step =
        ab.x1 == ab.x2 ? s->HeightSymbols("g", &b->FONT) : 10 * s->WidthSymbols("g", &b->FONT);
    if (step <= 0) return;  // no font metrics: nowhere to step to
    const int length = s->LengthAbsciss();
    const int p1 = s->Phys2PointA(float(std::min(strip.from, strip.to)));
    const int p2 = s->Phys2PointA(float(std::max(strip.from, strip.to)));
    for (int p = 0; p <= length; p += step) {
        if (p < p1 || p > p2) continue;
        const float x = s->Point2PhysA(p);
        const float v = c.Value(x, 1);
        if (c.IsNullFloat(v)) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%10.2f", double(v));
        s->PrintText(text, p, s->Phys2PointO(v), pen->COLOR, &b->FONT, 0xFFFFFF, 0);
    }
}

void Segment(PLANSHET* s, PENCIL* pen, int a1, int o1, int a2, int o2) {
    POSITIONPOINT p[2] = {{a1, o1}, {a2, o2}};
    s->LinePoint(p, 2, pen, kCopyPen);
}

// Abscissa ticks across the plot: each major tick a line over the whole
// ordinate, broken in the middle by its value; minor ticks reach from both
// edges half way to the value.
void DrawTicks(PLANSHET* s, PENCIL* pen, const DataFloatLegParams& lp, bool time) {
    const double res = s->ResolutionA();
    if (res == 0) return;
    double big = lp.DELTAB / res, small = lp.DELTAS / res;
    if (time) {
        big = std::trunc(big);
        small = std::trunc(small);
    }
    if (!(big > 0)) return;  // a step that never advances
    const int length = s->LengthAbsciss(), height = s->LengthOrdinat();
    const int scroll = s->ScrollOffsetA();
    double first = scroll ? std::ceil(scroll / big) * big - scroll : 0;
    if (time) first += 2;
    const LF* font = lp.FONTA.get();
    const int textHeight = s->HeightSymbols("0", font);
    const int gapLow = height / 2 - textHeight / 2, gapHigh = gapLow + textHeight;
    auto smallTicks = [&](double from, double to) {
        if (!(small > 0)) return;
        for (double xs = from + small; xs < to && xs <= length; xs += small) {
            if (xs < 0) continue;
            const int x = int(xs);
            Segment(s, pen, x, 0, x, gapLow / 2);
            Segment(s, pen, x, height, x, height - (height - gapHigh) / 2);
        }
    };
    smallTicks(first - big, first);
    for (double xb = first; xb <= length; xb += big) {
        const int x = int(xb);
        const double v = s->Point2PhysA(x);
        char text[64];
        if (time) {
            const long secs = long(v);
            std::snprintf(text, sizeof text, " %2d:%2d:%2d ", int(secs / 3600), int(secs / 60 % 60),
                          int(secs % 60));
        } else {
            std::snprintf(text, sizeof text, " %.2f ", v);
        }
        Segment(s, pen, x, 0, x, gapLow);
        Segment(s, pen, x, gapHigh, x, height);
        s->PrintText(text, x - s->WidthSymbols(text, font) / 2, gapLow, pen->COLOR, font, 0xFFFFFF,
                     0);
        smallTicks(xb, xb + big);
    }
}

}  // namespace

unsigned char DATAFLOAT::Draw(unsigned long, char) {
    PLANSHET* s = PlanshetCurrent();
    PENCIL* pen = PencilCurrent();
    const unsigned long count = NumbElements();
    if (!s || !pen || count == 0) return 0;
    DrawBlockFlt* b = Block();
    if (!b) return 0;  // no draw block: draw type 0
    const int32_t type = b->TYPEDRAW;
    if ((type & 0xFF00) == 0xFF00) return 1;

    // The surface takes the curve's scale and origin, scrolled.
    const double perPointA = double(s->ResolutionA()) * b->SCALEA;
    const double perPointO = double(s->ResolutionO()) * b->SCALEO;
    const float begO = float(s->ScrollOffsetO() * perPointO + b->BEGGRENO);
    const float begA = float(s->ScrollOffsetA() * perPointA + b->BEGGRENA);
    s->BegOGren(begO);
    s->ScaleO(b->SCALEO);
    s->BegAGren(begA);
    s->ScaleA(b->SCALEA);
    const double spanO = s->LengthOrdinat() * perPointO;

    // After a scroll smaller than the window only the uncovered strip.
    const long length = std::max(1, s->LengthAbsciss());
    const long diff = long(s->ScrollOffsetA()) - DrawOffsets()[0];
    const long d = std::labs(diff) > length ? 0 : diff % length;
    Span strip{d > 0 ? begA + (length - d) * perPointA : begA,
               d >= 0 ? begA + length * perPointA : begA - d * perPointA};
    DrawOffsets()[0] = s->ScrollOffsetA();

    legParam_.surface = s;
    unsigned char result = 0;
    LEGENDFLT* legend = LegendFlt();
    if (legend && type != kNothing) result = legend->Draw(&legParam_) ? 1 : 0;
    bool paged = false;
    if (result && type > kLegendOnly && count > 1) {
        switch (type) {
            case kPagingCurve:
            case kClippedCurve:
                paged = DrawCurve(s, pen, strip.from, strip.to, type == kPagingCurve, spanO);
                break;
            case kValueLabels:
                DrawValueLabels(*this, s, pen, b, strip);
                break;
            case kNumericTicks:
            case kTimeTicks:
                DrawTicks(s, pen, legParam_, type == kTimeTicks);
                break;
            default:
                break;
        }
    }
    if (LinkCurrent() && type > kLegendOnly) LinkCurrent()->Draw();
    if (paged && legend) legend->Draw(&legParam_);
    return result;
}

namespace {

// The points of a strip that hooks supply are copied into a buffer the
// drawing thread keeps from one strip to the next: a fresh buffer of a
// megabyte or more comes from the system page by page, a page fault every
// 4 KB at every paint of a long curve. A drawing started inside another
// (a hook that draws) finds the buffer taken and makes its own.
struct CopyBuffer {
    CopyBuffer() {
        points.swap(Kept());
        points.clear();
    }
    ~CopyBuffer() {
        // Beyond this the memory goes back rather than staying with the thread.
        constexpr size_t kKeepPoints = size_t(4) << 20;
        if (points.capacity() <= kKeepPoints && points.capacity() > Kept().capacity())
            points.swap(Kept());
    }
    CopyBuffer(const CopyBuffer&) = delete;
    CopyBuffer& operator=(const CopyBuffer&) = delete;
    static std::vector<POSITIONPHYS>& Kept() {
        thread_local std::vector<POSITIONPHYS> kept;
        return kept;
    }
    std::vector<POSITIONPHYS> points;
};

}  // namespace

bool DATAFLOAT::ReadInPlace() {
    return SizeOfElement() == sizeof(POSITIONPHYS) && !Hooks.GetData && !Hooks.GetIndex &&
           !Hooks.NumbElements && GetDataPointer();
}

bool DATAFLOAT::KeepPoints(std::vector<POSITIONPHYS>&& points) {
    keptPoints_.clear();
    keptPoints_.shrink_to_fit();
    const uint64_t key = Hooks.PointsKey ? Hooks.PointsKey(this) : 0;
    if (key == 0 || points.empty() || points.size() != NumbElements()) return false;
    points[0] = {GetIndex(0UL, 1), ReadValue(GetData(0UL, 1))};
    keptPoints_ = std::move(points);
    keptKey_ = key;
    return true;
}

const POSITIONPHYS* DATAFLOAT::KeptPoints() {
    if (keptPoints_.empty()) return nullptr;
    if (Hooks.PointsKey && Hooks.PointsKey(this) == keptKey_ &&
        keptPoints_.size() == NumbElements())
        return keptPoints_.data();
    keptPoints_.clear();
    keptPoints_.shrink_to_fit();
    return nullptr;
}

void DATAFLOAT::BringSummary() {
    if (!ReadInPlace() || !drawFromSummary_ || NumbElements() < kSummaryMinimum) return;
    const std::lock_guard hold(summaryLock_);
    summary_.Bring(static_cast<const POSITIONPHYS*>(GetDataPointer()), NumbElements(), EditStamp());
}

void DATAFLOAT::TakeBlockSummary(grafon::RecordSummary&& made) {
    if (!ReadInPlace() || !drawFromSummary_ || NumbElements() < kSummaryMinimum) return;
    const std::lock_guard hold(summaryLock_);
    summary_.Adopt(std::move(made), static_cast<const POSITIONPHYS*>(GetDataPointer()),
                   NumbElements(), EditStamp());
}

bool DATAFLOAT::DrawCurve(PLANSHET* s, PENCIL* pen, double from, double to, bool paging,
                          double spanO) {
    double lo = std::min(from, to), hi = std::max(from, to);
    lo = std::max(lo, double(*MinIndex()));
    hi = std::min(hi, double(*MaxIndex()));
    if (!(lo <= hi)) return false;
    if (*MinIndex() == *MaxIndex()) {
        // Every record stands at one abscissa (a single point): no line
        // joins it to anything, so a small cross shows where it is.
        const float y = ReadValue(GetData(NumbElements() - 1, 1));
        if (IsNullFloat(y) || !std::isfinite(y)) return false;
        const int a = s->Phys2PointA(*MinIndex()), o = s->Phys2PointO(y);
        constexpr int kArm = 4;
        Segment(s, pen, a - kArm, o, a + kArm + 1, o);
        Segment(s, pen, a, o - kArm, a, o + kArm + 1);
        return false;
    }
    const unsigned long before = GetIndex(float(lo), 1);
    const unsigned long last = GetIndex(float(hi), 1);  // the last record at or before hi
    if (before == 0 || last == 0) return false;
    const unsigned long first = before + 1;
    const POSITIONPHYS head{float(lo), Value(float(lo), 1)};
    const POSITIONPHYS tail{float(hi), Value(float(hi), 1)};
    const size_t n = first <= last ? last - first + 1 : 0;

    // Records are read in place unless hooks supply them.
    CopyBuffer buffer;
    std::vector<POSITIONPHYS>& copied = buffer.points;
    const bool inPlace = ReadInPlace();
    const POSITIONPHYS* records = nullptr;
    if (n == 0) {
    } else if (inPlace) {
        records = reinterpret_cast<const POSITIONPHYS*>(
            static_cast<const unsigned char*>(GetDataPointer()) + first * sizeof(POSITIONPHYS));
    } else if (const POSITIONPHYS* kept = KeptPoints()) {
        records = kept + first;
    } else if (Hooks.ReadPoints && Hooks.GetIndex && Hooks.GetData &&
               !Hooks.Running(SeriesHooks::kGetIndex) && !Hooks.Running(SeriesHooks::kGetData)) {
        copied.resize(n);  // within the capacity kept: no new pages
        Hooks.ReadPoints(this, first, n, copied.data());
        records = copied.data();
    } else {
        copied.reserve(n);
        for (unsigned long i = first; i <= last; ++i)
            copied.push_back({GetIndex(i, 1), ReadValue(GetData(i, 1))});
        records = copied.data();
    }
    // The summary is brought up to date (extended after appends, rebuilt
    // after other edits) and read under its lock until the strip is drawn.
    std::unique_lock<std::mutex> summaryHeld;
    const grafon::RecordSummary* summary = nullptr;
    const auto* all = static_cast<const POSITIONPHYS*>(GetDataPointer());
    if (inPlace && drawFromSummary_ && n >= kSummaryMinimum) {
        summaryHeld = std::unique_lock(summaryLock_);
        summary_.Bring(all, NumbElements(), EditStamp());
        summary = &summary_;
    }
    const uint32_t nullBits = std::bit_cast<uint32_t>(NullFloat());
    Strip st(s, pen, records, n, head, tail, nullBits, summary, all);

    const float o1 = s->BegOGren();
    const float wlo = float(std::min(double(o1), o1 + spanO));
    const float whi = float(std::max(double(o1), o1 + spanO));
    // Whole blocks inside the window are passed over unless a null value
    // could lie inside it too.
    const float null = NullFloat();
    const bool nullInside = null >= wlo && null <= whi;
    if (!nullInside && DrawWhollyInside(st, s, pen, wlo, whi)) return false;
    if (!paging) {
        DrawClipped(st, wlo, whi, !(null >= wlo && null <= whi));
        return false;
    }
    Paging pg{o1, spanO};
    DrawPaging(st, s, pg, null);
    return pg.moved;
}
