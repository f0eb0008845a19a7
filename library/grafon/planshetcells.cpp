// Colour cells on a surface: runs of lines on any surface, direct pixel
// writes on a window's image. A colour map of a full window is a million
// cells in tens of thousands of runs; a painter call per run costs far more
// than the pixels it sets.

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "grafon/gdimap.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"

void PLANSHET::ColourCells(const int32_t* columns, size_t n, const int32_t* rows, size_t height,
                           const uint32_t* colours, PENCIL* pen, int rop) {
    if (!columns || !rows || !colours || !pen || n == 0) return;
    POSITIONPOINT line[2];
    for (size_t j = 0; j < height; ++j) {
        auto colour = [&](size_t k) { return colours[k * height + j]; };
        size_t start = 0;
        for (size_t k = 1; k <= n; ++k) {
            if (k < n && colour(k) == colour(start)) continue;
            // The run reaches the first cell of the next run, so neighbouring
            // colours meet without a gap.
            const size_t end = std::min(k, n - 1);
            if (colour(start) != kNoCellColour && (end > start || n == 1)) {
                pen->COLOR = int(colour(start));
                line[0] = {columns[start], rows[j]};
                line[1] = {columns[end], rows[j]};
                LinePoint(line, 2, pen, rop);
            }
            start = k;
        }
    }
}

void PLANSHETWINDOWS98HND::ColourCells(const int32_t* columns, size_t n, const int32_t* rows,
                                       size_t height, const uint32_t* colours, PENCIL* pen,
                                       int rop) {
    if (!columns || !rows || !colours || !pen || n == 0 || height == 0) return;
    const REGIONPOINT a = Absciss();
    const bool xFromA = a.x1 != a.x2, yFromA = a.y1 != a.y2;
    const auto mode = grafon::LineRop(rop);
    const bool solid = (pen->STYLE == 1 || pen->STYLE == 7) && pen->WIDTH <= 1;
    // A slanted axis, a patterned pen or another raster operation: lines.
    if (xFromA == yFromA || !solid || !mode || *mode != QPainter::CompositionMode_SourceOver ||
        LengthAbsciss() == 0 || LengthOrdinat() == 0) {
        PLANSHET::ColourCells(columns, n, rows, height, colours, pen, rop);
        return;
    }
    QImage* img = Target();
    if (!img || n < 2) return;
    // The mapping is separable: one device coordinate follows the column,
    // the other the row.
    std::vector<POSITIONPOINT> across(n), down(height);
    for (size_t k = 0; k < n; ++k) across[k] = {columns[k], rows[0]};
    for (size_t j = 0; j < height; ++j) down[j] = {columns[0], rows[j]};
    ConvertAO2RelInPlace(across.data(), int(n));
    ConvertAO2RelInPlace(down.data(), int(height));
    const int w = img->width(), h = img->height();
    const qsizetype stride = img->bytesPerLine() / 4;
    QRgb* bits = reinterpret_cast<QRgb*>(img->bits());
    uint32_t last = kNoCellColour;
    uint32_t cachedRef = kNoCellColour;
    QRgb cachedRgb = 0;
    for (size_t j = 0; j < height; ++j) {
        const int fixed = xFromA ? down[j].y : down[j].x;
        const bool rowInside = fixed >= 0 && fixed < (xFromA ? h : w);
        for (size_t k = 0; k + 1 < n; ++k) {
            const uint32_t c = colours[k * height + j];
            if (c == kNoCellColour) continue;
            const int p = xFromA ? across[k].x : across[k].y;
            const int q = xFromA ? across[k + 1].x : across[k + 1].y;
            if (p == q) continue;
            last = c;
            if (!rowInside) continue;
            // The cell runs from its own column toward the next one, which
            // it leaves to that cell.
            int lo = p < q ? p : q + 1, hi = p < q ? q - 1 : p;
            lo = std::max(lo, 0);
            hi = std::min(hi, (xFromA ? w : h) - 1);
            if (lo > hi) continue;
            if (c != cachedRef) {
                // 0x00BBGGRR to the image's 0xAARRGGBB.
                cachedRef = c;
                cachedRgb = qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
            }
            if (xFromA) {
                QRgb* line = bits + qsizetype(fixed) * stride;
                std::fill(line + lo, line + hi + 1, cachedRgb);
            } else {
                for (int y = lo; y <= hi; ++y) bits[qsizetype(y) * stride + fixed] = cachedRgb;
            }
        }
    }
    if (last != kNoCellColour) pen->COLOR = int(last);
    Changed();
}
