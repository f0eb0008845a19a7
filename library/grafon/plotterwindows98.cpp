/*
 * Draws polylines, text and white rectangles through a QPainter, and takes page size, resolution
 * and font metrics from that painter's paint device. Positions given in axis units pass through
 * ConvertAO2Rel before they are drawn. Without a usable painter nothing is drawn, the metrics
 * answer 0 and the resolutions fall back to the base class, yet the background state is still
 * updated. That state is shared: LinePoint fills pen gaps with the colour the last PrintText left,
 * so the order of drawing calls shows on the page.
 */
#include "grafon/plotterwindows98.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "grafon/cp1251.h"
#include "grafon/gdimap.h"
#include "grafon/lf.h"
#include "grafon/pencil.h"
#include "grafon/widepen.h"

PLOTTERWINDOWS98::PLOTTERWINDOWS98(const char* name, const REGIONPOINT* region,
                                   const REGIONPOINT* absciss, const REGIONPOINT* ordinat,
                                   float resolutionA, float resolutionO, QPainter* device)
    : PLANSHET(name, region, absciss, ordinat, resolutionA, resolutionO, device, nullptr, nullptr) {
    TypeObj(kClassName);
}

PLOTTERWINDOWS98::~PLOTTERWINDOWS98() = default;

// Gives null unless the painter is active and has a device, so callers that pass this test may use
// p->device() without testing it again.
QPainter* PLOTTERWINDOWS98::Painter() const {
    auto* p = static_cast<QPainter*>(Device());
    return p && p->isActive() && p->device() ? p : nullptr;
}

PLOTTERWINDOWS98::PageMetrics PLOTTERWINDOWS98::Page() const {
    PageMetrics m;
    QPainter* p = Painter();
    if (!p) return m;
    QPaintDevice* dev = p->device();
    // A paged device is measured by its layout, which knows the full sheet as well as the
    // printable part; other devices keep offsets of 0.
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(dev)) {
        const QPageLayout layout = paged->pageLayout();
        const int dpi = dev->logicalDpiX();
        const QRect full = layout.fullRectPixels(dpi);
        const QRect paint = layout.paintRectPixels(dpi);
        m.width = full.width();
        m.height = full.height();
        // With a paint rectangle starting 100 pixels into a sheet 5000 wide, offsetX is 100 and
        // WidthPoint answers 4800.
        m.offsetX = paint.left() - full.left();
        m.offsetY = paint.top() - full.top();
    } else {
        m.width = dev->width();
        m.height = dev->height();
    }
    return m;
}

double PLOTTERWINDOWS98::Dpi(bool vertical) const {
    QPainter* p = Painter();
    const double dpi = p ? (vertical ? p->device()->logicalDpiY() : p->device()->logicalDpiX()) : 0;
    // A zero or negative resolution becomes 0, so that callers need one test before they divide by
    // it.
    return dpi > 0 ? dpi : 0;
}

int PLOTTERWINDOWS98::HightPoint() {
    if (!Painter()) return 0;
    const PageMetrics m = Page();
    return m.height - 2 * m.offsetY;
}

int PLOTTERWINDOWS98::WidthPoint() {
    if (!Painter()) return 0;
    const PageMetrics m = Page();
    return m.width - 2 * m.offsetX;
}

float PLOTTERWINDOWS98::ResolutionA() {
    const REGIONPOINT a = Absciss();
    // Equal x at both ends means the axis runs vertically on the device, so the vertical
    // resolution applies. At 254 dots per inch the answer is 25.4 / 254 = 0.1.
    const double dpi = Dpi(a.x1 == a.x2);
    return dpi > 0 ? float(25.4 / dpi) : PLANSHET::ResolutionA();
}

float PLOTTERWINDOWS98::ResolutionO() {
    const REGIONPOINT o = Ordinat();
    const double dpi = Dpi(o.x1 == o.x2);
    return dpi > 0 ? float(25.4 / dpi) : PLANSHET::ResolutionO();
}

int PLOTTERWINDOWS98::WidthSymbols(const char* text, const void* font) {
    QPainter* p = Painter();
    if (!p || !text) return 0;
    const QFont f = grafon::FontFromLF(static_cast<const LF*>(font), p->device());
    // An estimate from the character count, not the letters: five characters at an average width
    // of 7 give 35 whatever they are. TextLength measures the actual string.
    return int(grafon::Utf8Length(text)) * QFontMetrics(f, p->device()).averageCharWidth();
}

int PLOTTERWINDOWS98::TextLength(const char* text, const void* font) {
    QPainter* p = Painter();
    if (!p || !text) return 0;
    const QFont f = grafon::FontFromLF(static_cast<const LF*>(font), p->device());
    return QFontMetrics(f, p->device()).horizontalAdvance(QString::fromUtf8(text));
}

int PLOTTERWINDOWS98::HeightSymbols(const char*, const void* font) {
    QPainter* p = Painter();
    if (!p) return 0;
    const QFont f = grafon::FontFromLF(static_cast<const LF*>(font), p->device());
    // The height belongs to the font, which is why the text argument goes unread.
    return QFontMetrics(f, p->device()).height();
}

void PLOTTERWINDOWS98::LinePoint(POSITIONPOINT* points, int count, PENCIL* pen, int) {
    if (!points || count < 2 || !pen || pen->STYLE == 0) return;
    // The reduction runs on the caller's array while it still holds axis units, and the steps
    // below use only the count it returns.
    if (count >= grafon::kWidePenReduceMinimum)
        count = grafon::ReduceForWidePen(points, count, grafon::WidePenLines(pen->WIDTH));
    // The caller's array holds device points from here on, painter or not, so passing it in again
    // would convert it twice.
    ConvertAO2RelInPlace(points, count);
    const auto qpen = grafon::PenFromPencil(*pen);
    QPainter* p = Painter();
    // Dashed and dotted pens fill their gaps with the background colour.
    bkOpaque_ = true;
    if (!p || !qpen) return;
    std::vector<QPoint> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pts[size_t(i)] = QPoint(points[i].x, points[i].y);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(*qpen);
    p->setBackgroundMode(Qt::OpaqueMode);
    p->setBackground(bkColor_);
    // Long lines are drawn in runs, each a polyline of its own; the line stays unbroken only where
    // neighbouring runs share a point.
    for (const grafon::PolylineRun& run : grafon::PolylineRuns(count, pen->WIDTH, kPolylineLimit))
        p->drawPolyline(pts.data() + run.first, run.count);
    p->restore();
}

void PLOTTERWINDOWS98::PrintText(const char* text, int a, int o, int colour, const void* font,
                                 int bkcolour, int mode) {
    if (!text) return;
    const LF* lf = static_cast<const LF*>(font);
    const int h = HeightSymbols("W", font);
    const int w = WidthSymbols("W", font);
    // Only text reading top to bottom moves its anchor, so that it lies on
    // the page side of the axis point.
    if (lf && lf->ESCAPEMENT == -900 && lf->ORIENTATION == -900) {
        // Converts the anchor and the far corner of one "W" box to see which way the axes run on
        // the device. If the corner falls to the left, a moves by the width: a = 10 and w = 8 give
        // 18. If it falls lower, o moves by the height.
        const POSITIONPOINT p1 = ConvertAO2Rel(a, o);
        const POSITIONPOINT p2 = ConvertAO2Rel(a + w, o + h);
        const int a0 = a, o0 = o;
        if (p2.y > p1.y) o = o0 + h;
        if (p2.x < p1.x) a = a0 + w;
    }
    const POSITIONPOINT anchor = ConvertAO2Rel(a, o);
    // Any other mode keeps the setting left by earlier calls.
    if (mode == 1) bkOpaque_ = true;
    if (mode == 0) bkOpaque_ = false;
    bkColor_ = grafon::ColorFromRef(bkcolour);

    QPainter* p = Painter();
    if (!p) return;
    const QFont f = grafon::FontFromLF(lf, p->device());
    const QFontMetrics fm(f, p->device());
    const QString s = QString::fromUtf8(text);
    p->save();
    p->setFont(f);
    // The origin moves to the anchor before the rotation, so the text turns about its anchor; in
    // the other order the anchor itself would swing round the page origin.
    p->translate(anchor.x, anchor.y);
    // ESCAPEMENT counts tenths of a degree counter-clockwise while QPainter turns clockwise, hence
    // the sign: -900 becomes a turn of 90 and the text reads downwards.
    if (lf && lf->ESCAPEMENT != 0) p->rotate(-lf->ESCAPEMENT / 10.0);
    if (bkOpaque_) p->fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), bkColor_);
    p->setPen(grafon::ColorFromRef(colour));
    // drawText places the baseline, so the ascent is added to bring the top of the text to the
    // anchor, level with the background box.
    p->drawText(0, fm.ascent(), s);
    p->restore();
}

void PLOTTERWINDOWS98::WhiteRegion(int a1, int o1, int a2, int o2) {
    bkOpaque_ = true;
    QPainter* p = Painter();
    if (!p) return;
    const POSITIONPOINT c1 = ConvertAO2Rel(a1, o1);
    const POSITIONPOINT c2 = ConvertAO2Rel(a2, o2);
    // Either corner may come first and an axis may run backwards, so the edges are sorted: (40,
    // 90) and (10, 20) give a box at (10, 20), 30 wide and 70 high.
    const int left = std::min(c1.x, c2.x), top = std::min(c1.y, c2.y);
    p->fillRect(QRect(left, top, std::max(c1.x, c2.x) - left, std::max(c1.y, c2.y) - top),
                Qt::white);
}

bool PLOTTERWINDOWS98::InRegion(int x, int y) {
    // The point is tested as given, with no conversion from axis units here.
    return PointInRegion(x, y);
}

PLOTTERWINDOWS98* new_PLOTTERWINDOWS98(const char* name, const REGIONPOINT* region,
                                       const REGIONPOINT* absciss, const REGIONPOINT* ordinat,
                                       float resolutionA, float resolutionO, QPainter* device) {
    // The caller owns the surface and hands it back to delete_PLOTTERWINDOWS98.
    return new PLOTTERWINDOWS98(name, region, absciss, ordinat, resolutionA, resolutionO, device);
}

void delete_PLOTTERWINDOWS98(PLOTTERWINDOWS98* surface) {
    delete surface;
}
