#pragma once
// Strokes along one device row or column, stepped straight into a 32-bit
// image: one-pixel dashed pens and two-pixel solid pens. Grids draw many of
// them on every repaint, often under the mask raster operation, which the
// painter serves only through its general path outliner (tens of
// milliseconds for one grid). The pixels set are the ones the painter sets
// for the same pen (cosmetic dashes with flat caps; a two-pixel pen with
// round caps), without antialiasing.

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <vector>

namespace grafon {

struct AxisStroke {
    // 1 or 2 pixels.
    int width = 1;
    // Lengths in pixels, dash first, then gap, alternating; empty for a
    // solid pen.
    std::vector<int> pattern;
    QRgb colour = 0;
    // Gaps painted in the background colour (opaque background mode).
    bool opaque = false;
    QRgb background = 0xFFFFFFFF;
    // AND the colours into the picture instead of copying them.
    bool mask = false;
};

// Draws the stroke from a to b when both lie on one row or one column and
// the pen is one this routine reproduces (a dashed one-pixel pen, or a solid
// two-pixel pen between two different points); false, with nothing drawn,
// otherwise, for the caller's general path.
bool DrawAxisStroke(QImage& image, QPoint a, QPoint b, const AxisStroke& stroke);

// A reduced curve is mostly chains of strokes up and down one column. The
// rows such a chain sets, p[0] to p[n - 1] all on one column: with a
// one-pixel pen every stroke sets the pixels from its start up to, not
// including, its end (a stroke of no length sets nothing); a solid pen of
// width w also sets its w x w square (w / 2 before the point, the rest
// after) around every point. False when the chain sets nothing.
bool ColumnChainRows(const QPoint* p, int n, int width, int& top, int& bottom);

// Sets columns x0 to x1 of rows y0 to y1, clipped to the image; mask ANDs
// the colour in.
void FillPixels(QImage& image, int x0, int x1, int y0, int y1, QRgb colour, bool mask);

// Rows top to bottom of column x.
struct ColumnSpan {
    int x, top, bottom;
};
// FillPixels for each span in one colour: setting a pixel once or twice,
// and in any order, sets it alike, so neighbouring columns are filled
// together row by row, which touches each row of the picture once for them
// instead of once a column.
void FillColumnSpans(QImage& image, const std::vector<ColumnSpan>& spans, QRgb colour, bool mask);
// The same for spans far apart (grid lines): row by row across all of them,
// which walks each row of the picture once instead of jumping a row for
// every pixel. The spans are sorted by column.
void FillSparseColumnSpans(QImage& image, std::vector<ColumnSpan>& spans, QRgb colour, bool mask);

}  // namespace grafon
