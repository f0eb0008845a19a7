/*
 * Keeps a window's picture across size changes and moves pixels within and between images. Resize
 * only records the new size and how much of the old picture survives; Settle later builds the new
 * image once, however many resizes came before it. BlitImage, which Settle uses for the surviving
 * part, and ScrollImage work directly on rows of 32-bit pixels, so the images given to them must
 * have that layout.
 */
#include "grafon/windowcanvas.h"

#include <QPainter>
#include <cstring>
#include <vector>

#include "grafon/gdimap.h"

namespace grafon {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

QImage NewImage(const QSize& size) {
    // An empty size gives a null image, which Settle and BlitImage test for before they touch
    // pixels.
    if (size.isEmpty()) return QImage();
    QImage image(size, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

template <class Op>
void CombineRow(uint32_t* d, const uint32_t* s, int n, Op op) {
    // The top byte is forced to 0xFF because the operations spoil it: the XOR of two opaque pixels
    // leaves 0 there, while Format_RGB32 expects 0xFF.
    for (int i = 0; i < n; ++i) d[i] = op(s[i], d[i]) | kOpaque;
}

}  // namespace

WindowCanvas::WindowCanvas(const QSize& size) : image_(NewImage(size)) {}

void WindowCanvas::Resize(const QSize& size) {
    const QSize to = size.isEmpty() ? QSize(0, 0) : size;
    if (to == Size()) return;
    // The first resize since the last Settle starts from the whole image; later ones only narrow
    // what is left.
    if (!pending_) kept_ = image_.size();
    size_ = to;
    // Takes the smaller width and the smaller height. An image of 100 by 80 resized to 50 by 80
    // and back keeps only 50 by 80, so the change stays pending and Settle leaves the right half
    // white. Going through 200 by 90 instead loses nothing, and the pending change is cancelled.
    kept_ = kept_.boundedTo(to);
    // Back at the image's own size with nothing lost on the way.
    pending_ = !(size_ == image_.size() && kept_ == image_.size());
}

void WindowCanvas::Settle() const {
    if (!pending_) return;
    pending_ = false;
    QImage grown = NewImage(size_);
    // Without something worth copying the new image stays plain white, or null for an empty size,
    // and blank_ records that so the next Settle can skip the copy as well.
    const bool keep = !blank_ && !grown.isNull() && !image_.isNull() && !kept_.isEmpty();
    if (keep) BlitImage(grown, QPoint(0, 0), image_, QRect(QPoint(0, 0), kept_), kSrcCopy);
    image_ = grown;
    blank_ = !keep;
}

void BlitImage(QImage& dst, const QPoint& at, const QImage& src, const QRect& srcRect,
               unsigned long rop) {
    if (dst.isNull() || src.isNull()) return;
    // Clip the source to src, then the destination to dst.
    QRect s = srcRect.intersected(src.rect());
    // What is cut from the source's left or top moves the target by the same amount. A source
    // rectangle at x -3 and 10 wide is cut to 7 columns from 0, and a target at x 0 moves to 3.
    QPoint to = at + (s.topLeft() - srcRect.topLeft());
    QRect d = QRect(to, s.size()).intersected(dst.rect());
    if (d.isEmpty()) return;
    // The reverse step: columns and rows cut off by the destination's edge are skipped in the
    // source too, so both rectangles end up with the same size and matching pixels.
    s = QRect(s.topLeft() + (d.topLeft() - to), d.size());

    using M = QPainter::CompositionMode;
    const M mode = BlitRop(rop);
    for (int row = 0; row < d.height(); ++row) {
        auto* dp = reinterpret_cast<uint32_t*>(dst.scanLine(d.top() + row)) + d.left();
        auto* sp = reinterpret_cast<const uint32_t*>(src.constScanLine(s.top() + row)) + s.left();
        const int n = d.width();
        // In the operations below, a is the source pixel and b the destination pixel, following
        // the argument order in CombineRow.
        switch (mode) {
            case M::RasterOp_SourceOrDestination:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t b) { return a | b; });
                break;
            case M::RasterOp_SourceAndDestination:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t b) { return a & b; });
                break;
            case M::RasterOp_SourceXorDestination:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t b) { return a ^ b; });
                break;
            case M::RasterOp_SourceAndNotDestination:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t b) { return a & ~b; });
                break;
            case M::RasterOp_NotSource:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t) { return ~a; });
                break;
            case M::RasterOp_NotSourceAndNotDestination:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t b) { return ~(a | b); });
                break;
            case M::RasterOp_NotSourceOrDestination:
                CombineRow(dp, sp, n, [](uint32_t a, uint32_t b) { return ~a | b; });
                break;
            case M::RasterOp_NotDestination:
                CombineRow(dp, sp, n, [](uint32_t, uint32_t b) { return ~b; });
                break;
            case M::RasterOp_ClearDestination:
                CombineRow(dp, sp, n, [](uint32_t, uint32_t) { return 0u; });
                break;
            case M::RasterOp_SetDestination:
                CombineRow(dp, sp, n, [](uint32_t, uint32_t) { return kWhite; });
                break;
            default:
                // Every remaining mode, plain copy included, copies the source words unchanged,
                // top byte included. memmove allows the two stretches of a row to overlap when
                // source and destination are one image.
                std::memmove(dp, sp, size_t(n) * sizeof(uint32_t));
        }
    }
}

// Shifts the pixels inside rect by dx and dy, paints the area left behind white and returns it as
// rectangles. Pixels pushed beyond rect are lost, and nothing outside it changes.
std::vector<QRect> ScrollImage(QImage& image, const QRect& rect, int dx, int dy) {
    std::vector<QRect> uncovered;
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty() || (dx == 0 && dy == 0)) return uncovered;
    auto whiten = [&](const QRect& u) {
        if (u.isEmpty()) return;
        for (int y = u.top(); y <= u.bottom(); ++y) {
            auto* p = reinterpret_cast<uint32_t*>(image.scanLine(y)) + u.left();
            std::fill(p, p + u.width(), kWhite);
        }
        uncovered.push_back(u);
    };
    // With a shift of at least the full width or height no pixel stays inside, so the whole
    // rectangle counts as uncovered.
    if (std::abs(dx) >= r.width() || std::abs(dy) >= r.height()) {
        whiten(r);
        return uncovered;
    }
    // The part of the target that receives moved pixels. For a 10 by 10 area at the origin with dx
    // 3 and dy -2 it starts at (3, 0) and is 7 by 8; row 0 is read from row 2, starting at column
    // 0.
    const QRect dest = r.translated(dx, dy).intersected(r);
    const int w = dest.width();
    const size_t bytes = size_t(w) * sizeof(uint32_t);
    const int srcLeft = dest.left() - dx;
    // Moving down goes from the bottom row up, so each row is read before it is overwritten; the
    // other direction goes top down for the same reason. memmove covers the overlap within a row
    // when dy is 0.
    if (dy > 0) {
        for (int y = dest.bottom(); y >= dest.top(); --y)
            std::memmove(reinterpret_cast<uint32_t*>(image.scanLine(y)) + dest.left(),
                         reinterpret_cast<const uint32_t*>(image.constScanLine(y - dy)) + srcLeft,
                         bytes);
    } else {
        for (int y = dest.top(); y <= dest.bottom(); ++y)
            std::memmove(reinterpret_cast<uint32_t*>(image.scanLine(y)) + dest.left(),
                         reinterpret_cast<const uint32_t*>(image.constScanLine(y - dy)) + srcLeft,
                         bytes);
    }
    // What the move left behind: a band of rows and a band of columns.
    if (dy > 0) whiten(QRect(r.left(), r.top(), r.width(), dy));
    // QRect::bottom() is the last row inside, hence the + 1. In the 10 by 10 example the band
    // starts at row 8 and is 2 high.
    if (dy < 0) whiten(QRect(r.left(), r.bottom() + 1 + dy, r.width(), -dy));
    // The column band has only the height of dest, so it does not overlap the row band; in the
    // example it is 3 wide and covers rows 0 to 7.
    if (dx > 0) whiten(QRect(r.left(), dest.top(), dx, dest.height()));
    if (dx < 0) whiten(QRect(r.right() + 1 + dx, dest.top(), -dx, dest.height()));
    return uncovered;
}

}  // namespace grafon
