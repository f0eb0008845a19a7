#include "grafon/axisstroke.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "grafon/cpudispatch.h"

namespace grafon {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

void Put(uint32_t* px, uint32_t colour, bool mask) {
    *px = mask ? (*px & colour) | kOpaque : colour;
}

// A two-pixel pen covers the pixels from one before the lower end up to the
// higher end along the line, and the line's own row or column with the one
// before it across.
void WideSolid(QImage& image, QPoint a, QPoint b, const AxisStroke& stroke) {
    const bool vertical = a.x() == b.x();
    long x0, x1, y0, y1;
    if (vertical) {
        x0 = long(a.x()) - 1, x1 = a.x();
        y0 = long(std::min(a.y(), b.y())) - 1, y1 = std::max(a.y(), b.y());
    } else {
        y0 = long(a.y()) - 1, y1 = a.y();
        x0 = long(std::min(a.x(), b.x())) - 1, x1 = std::max(a.x(), b.x());
    }
    FillPixels(image, int(x0), int(x1), int(y0), int(y1), stroke.colour, stroke.mask);
}

void ThinDashed(QImage& image, QPoint a, QPoint b, const AxisStroke& stroke, int period) {
    const bool vertical = a.x() == b.x();
    const int fixed = vertical ? a.x() : a.y();
    const int across = vertical ? image.width() : image.height();
    const int along = vertical ? image.height() : image.width();
    if (fixed < 0 || fixed >= across) return;
    // The painter clips the line one pixel beyond the image and starts the
    // pattern again where it clipped; a pixel lies at the distance of its
    // near edge from the start, and the pixel at the far end is left out.
    const long s = std::clamp<long>(vertical ? a.y() : a.x(), -1, long(along) + 1);
    const long e = std::clamp<long>(vertical ? b.y() : b.x(), -1, long(along) + 1);
    if (s == e) return;
    const bool forward = e > s;
    const long from = std::max<long>(std::min(s, e), 0);
    const long to = std::min<long>(std::max(s, e), along);

    // Which part of the pattern each distance falls in, laid out once.
    std::vector<uint8_t> on(size_t(period), 0);
    int at = 0;
    for (size_t k = 0; k < stroke.pattern.size(); ++k) {
        std::fill_n(on.begin() + at, stroke.pattern[k], uint8_t(k % 2 == 0));
        at += stroke.pattern[k];
    }
    const uint32_t ink = stroke.colour | kOpaque, paper = stroke.background | kOpaque;
    const qsizetype stride = image.bytesPerLine() / 4;
    uint32_t* const base = reinterpret_cast<uint32_t*>(image.bits());
    for (long i = from; i < to; ++i) {
        const long distance = forward ? i - s : s - (i + 1);
        const bool dash = on[size_t(distance % period)] != 0;
        if (!dash && !stroke.opaque) continue;
        Put(vertical ? base + qsizetype(i) * stride + fixed : base + qsizetype(fixed) * stride + i,
            dash ? ink : paper, stroke.mask);
    }
}

}  // namespace

void FillPixels(QImage& image, int x0, int x1, int y0, int y1, QRgb colour, bool mask) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width() - 1), y1 = std::min(y1, image.height() - 1);
    if (x0 > x1 || y0 > y1 || image.depth() != 32) return;
    const uint32_t ink = colour | kOpaque;
    const qsizetype stride = image.bytesPerLine() / 4;
    uint32_t* row = reinterpret_cast<uint32_t*>(image.bits()) + qsizetype(y0) * stride;
    // Spans one or two pixels wide (a reduced curve's columns, grid lines)
    // are most of what is filled: one store a pixel, no call a row.
    if (x1 - x0 < 2) {
        uint32_t* px = row + x0;
        const bool two = x1 > x0;
        if (mask) {
            for (int y = y0; y <= y1; ++y, px += stride) {
                px[0] = (px[0] & ink) | kOpaque;
                if (two) px[1] = (px[1] & ink) | kOpaque;
            }
        } else {
            for (int y = y0; y <= y1; ++y, px += stride) {
                px[0] = ink;
                if (two) px[1] = ink;
            }
        }
        return;
    }
    if (mask) {
        for (int y = y0; y <= y1; ++y, row += stride)
            for (int x = x0; x <= x1; ++x) row[x] = (row[x] & ink) | kOpaque;
    } else {
        for (int y = y0; y <= y1; ++y, row += stride) std::fill(row + x0, row + x1 + 1, ink);
    }
}

namespace {

// Columns filled together: the pixels of one cache line of a row.
constexpr int kLanes = 16;

#if defined(__x86_64__) && defined(__GNUC__)
// Rows lo to hi of the kLanes columns from px; lane k covers rows top[k]
// to bottom[k] (none when top > bottom). Only covered pixels are read or
// written.
[[gnu::target("avx2")]] void FillLanesAvx2(uint32_t* px, qsizetype stride, const int* top,
                                           const int* bottom, int lo, int hi, uint32_t ink,
                                           bool mask) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 8));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 8));
    const __m256i colour = _mm256_set1_epi32(int(ink));
    const __m256i opaque = _mm256_set1_epi32(int(kOpaque));
    const __m256i all = _mm256_set1_epi32(-1);
    px += qsizetype(lo) * stride;
    for (int y = lo; y <= hi; ++y, px += stride) {
        const __m256i row = _mm256_set1_epi32(y);
        const __m256i m0 = _mm256_andnot_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(t0, row), _mm256_cmpgt_epi32(row, b0)), all);
        const __m256i m1 = _mm256_andnot_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(t1, row), _mm256_cmpgt_epi32(row, b1)), all);
        auto* p0 = reinterpret_cast<int*>(px);
        auto* p1 = p0 + 8;
        if (mask) {
            const __m256i v0 = _mm256_maskload_epi32(p0, m0);
            const __m256i v1 = _mm256_maskload_epi32(p1, m1);
            _mm256_maskstore_epi32(p0, m0, _mm256_or_si256(_mm256_and_si256(v0, colour), opaque));
            _mm256_maskstore_epi32(p1, m1, _mm256_or_si256(_mm256_and_si256(v1, colour), opaque));
        } else {
            _mm256_maskstore_epi32(p0, m0, colour);
            _mm256_maskstore_epi32(p1, m1, colour);
        }
    }
}
#define GRAFON_FILL_LANES 1
#endif

}  // namespace

void FillColumnSpans(QImage& image, const std::vector<ColumnSpan>& spans, QRgb colour, bool mask) {
    if (spans.empty() || image.depth() != 32) return;
#ifdef GRAFON_FILL_LANES
    if (CpuHasAvx2()) {
        const int width = image.width(), height = image.height();
        const qsizetype stride = image.bytesPerLine() / 4;
        uint32_t* const base = reinterpret_cast<uint32_t*>(image.bits());
        const uint32_t ink = colour | kOpaque;
        // Groups lie on the picture's cache lines when every row starts at
        // the same place in one: a group's row is then one line.
        const int shift =
            stride % kLanes == 0 ? int(reinterpret_cast<uintptr_t>(base) / 4 % kLanes) : 0;
        int top[kLanes], bottom[kLanes];
        int block = -1, lo = INT_MAX, hi = INT_MIN, lanes = 0, last = 0;
        auto flush = [&] {
            const int first = block * kLanes - shift;  // the column of lane 0
            // A column alone (a grid line) is quicker on its own.
            if (lanes == 1)
                FillPixels(image, first + last, first + last, lo, hi, colour, mask);
            else if (lanes > 1)
                FillLanesAvx2(base + first, stride, top, bottom, lo, hi, ink, mask);
            std::fill_n(top, kLanes, INT_MAX);
            std::fill_n(bottom, kLanes, INT_MIN);
            lo = INT_MAX, hi = INT_MIN, lanes = 0;
        };
        flush();
        for (const ColumnSpan& s : spans) {
            const int t = std::max(s.top, 0), b = std::min(s.bottom, height - 1);
            if (s.x < 0 || s.x >= width || t > b) continue;
            const int lane = (s.x + shift) % kLanes;
            // A lane holds one span: a second one in the column waits for
            // the next group.
            if ((s.x + shift) / kLanes != block || top[lane] <= bottom[lane]) {
                flush();
                block = (s.x + shift) / kLanes;
            }
            top[lane] = t, bottom[lane] = b;
            lo = std::min(lo, t), hi = std::max(hi, b);
            ++lanes, last = lane;
        }
        flush();
        return;
    }
#endif
    for (const ColumnSpan& s : spans) FillPixels(image, s.x, s.x, s.top, s.bottom, colour, mask);
}

void FillSparseColumnSpans(QImage& image, std::vector<ColumnSpan>& spans, QRgb colour, bool mask) {
    if (spans.empty() || image.depth() != 32) return;
    const int width = image.width(), height = image.height();
    int lo = INT_MAX, hi = INT_MIN;
    std::erase_if(spans, [&](ColumnSpan& s) {
        s.top = std::max(s.top, 0), s.bottom = std::min(s.bottom, height - 1);
        if (s.x < 0 || s.x >= width || s.top > s.bottom) return true;
        lo = std::min(lo, s.top), hi = std::max(hi, s.bottom);
        return false;
    });
    std::sort(spans.begin(), spans.end(),
              [](const ColumnSpan& a, const ColumnSpan& b) { return a.x < b.x; });
    const uint32_t ink = colour | kOpaque;
    const qsizetype stride = image.bytesPerLine() / 4;
    uint32_t* const base = reinterpret_cast<uint32_t*>(image.bits());
    // The rows where a span starts or ends cut the picture into bands; every
    // row of a band has the same spans, so it walks a plain list of their
    // columns rather than testing each span on each row. A grid is one band
    // (or a few) of a hundred lines or more, redrawn by every legend of a
    // plot at every redraw.
    std::vector<int> edges;
    edges.reserve(2 * spans.size());
    for (const ColumnSpan& s : spans) edges.insert(edges.end(), {s.top, s.bottom + 1});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    constexpr size_t kMostBands = 64;
    if (edges.size() - 1 > kMostBands) {
        uint32_t* row = base + qsizetype(lo) * stride;
        for (int y = lo; y <= hi; ++y, row += stride)
            for (const ColumnSpan& s : spans)
                if (s.top <= y && y <= s.bottom) Put(row + s.x, ink, mask);
        return;
    }
    std::vector<int> columns;
    columns.reserve(spans.size());
    for (size_t b = 0; b + 1 < edges.size(); ++b) {
        const int y0 = edges[b], y1 = edges[b + 1];
        columns.clear();
        for (const ColumnSpan& s : spans)
            if (s.top <= y0 && y1 - 1 <= s.bottom) columns.push_back(s.x);
        uint32_t* row = base + qsizetype(y0) * stride;
        for (int y = y0; y < y1; ++y, row += stride) {
            if (mask)
                for (const int x : columns) row[x] = (row[x] & ink) | kOpaque;
            else
                for (const int x : columns) row[x] = ink;
        }
    }
}

bool ColumnChainRows(const QPoint* p, int n, int width, int& top, int& bottom) {
    if (!p || n <= 0) return false;
    if (width >= 2) {
        int lo = p[0].y(), hi = p[0].y();
        for (int i = 1; i < n; ++i) lo = std::min(lo, p[i].y()), hi = std::max(hi, p[i].y());
        // The squares of the extreme points reach furthest; the strokes and
        // the other squares fill in between.
        top = lo - width / 2;
        bottom = hi + width - 1 - width / 2;
        return true;
    }
    // Every stroke's start is set; between the starts the chain passes each
    // row, and only its very end stays unset, unless the chain passed it
    // before.
    int from = p[0].y(), lo = INT_MAX, hi = INT_MIN;
    bool any = false;
    for (int i = 1; i < n; ++i) {
        if (p[i].y() == from) continue;
        lo = std::min(lo, from), hi = std::max(hi, from);
        any = true;
        from = p[i].y();
    }
    if (!any) return false;
    const int end = from;
    top = end < lo ? end + 1 : lo;
    bottom = end > hi ? end - 1 : hi;
    return true;
}

bool DrawAxisStroke(QImage& image, QPoint a, QPoint b, const AxisStroke& stroke) {
    if (a.x() != b.x() && a.y() != b.y()) return false;
    if (image.isNull() || image.depth() != 32) return false;
    if (stroke.width == 2 && stroke.pattern.empty()) {
        // A dot of the round-capped pen is not a square.
        if (a == b) return false;
        WideSolid(image, a, b, stroke);
        return true;
    }
    if (stroke.width > 1 || stroke.pattern.empty()) return false;
    int period = 0;
    for (int d : stroke.pattern) {
        if (d <= 0 || d > 4096) return false;
        period += d;
    }
    if (a != b) ThinDashed(image, a, b, stroke, period);
    return true;
}

}  // namespace grafon
