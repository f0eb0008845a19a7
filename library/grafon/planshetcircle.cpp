// Circles on a window surface, for the rings of a polar rosette.

#include <QPainter>

#include "grafon/gdimap.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"

void PLANSHETWINDOWS98HND::CirclePoint(POSITIONPOINT* centre, int radius, PENCIL* pen, int rop) {
    if (!centre || !pen || radius <= 0) return;
    const auto qpen = grafon::PenFromPencil(*pen);
    const auto mode = grafon::LineRop(rop);
    QImage* img = Target();
    if (!img || !qpen || !mode) return;
    // The radius runs along the ordinate; its device length follows the
    // ordinate's segment.
    POSITIONPOINT p[2] = {*centre, {centre->x, centre->y + radius}};
    ConvertAO2RelInPlace(p, 2);
    const int r = std::max(std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y));
    QPainter painter(img);
    painter.setPen(*qpen);
    painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(*mode);
    painter.drawEllipse(QPoint(p[0].x, p[0].y), r, r);
    painter.end();
    Changed();
}
