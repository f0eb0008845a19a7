#include "grafon/axisstroke.h"

#include <algorithm>
#include <cstdint>

namespace grafon {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t* Pixel(QImage& image, long x, long y) {
    return reinterpret_cast<uint32_t*>(image.scanLine(int(y))) + x;
}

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
    x0 = std::max(x0, 0L), y0 = std::max(y0, 0L);
    x1 = std::min(x1, long(image.width()) - 1), y1 = std::min(y1, long(image.height()) - 1);
    const uint32_t ink = stroke.colour | kOpaque;
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) Put(Pixel(image, x, y), ink, stroke.mask);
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
    for (long i = from; i < to; ++i) {
        const long distance = forward ? i - s : s - (i + 1);
        const bool dash = on[size_t(distance % period)] != 0;
        if (!dash && !stroke.opaque) continue;
        Put(vertical ? Pixel(image, fixed, i) : Pixel(image, i, fixed), dash ? ink : paper,
            stroke.mask);
    }
}

}  // namespace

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
