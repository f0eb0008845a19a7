#include "grafon/planshetwindows98hnd.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "grafon/axisstroke.h"
#include "grafon/calccoord.h"
#include "grafon/cp1251.h"
#include "grafon/gdimap.h"
#include "grafon/lf.h"
#include "grafon/pencil.h"
#include "grafon/widepen.h"
#include "grafon/windowcanvas.h"

namespace {

QScreen* Screen() {
    return qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
}

// The rectangle two device corners span, right and bottom edges excluded.
QRect Spanned(POSITIONPOINT p, POSITIONPOINT q) {
    const int left = std::min(p.x, q.x), right = std::max(p.x, q.x);
    const int top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
    return QRect(left, top, right - left, bottom - top);
}

int ToInt(long v) {
    return TruncToPoint(double(v));
}

// Steps one stroke of a one-pixel pen into the image (Bresenham), first
// clipped to the image so far-off points cost nothing. The stroke's end
// point is left out when it lies in the image, as the next stroke starts
// there. Mask strokes AND the colour into the picture (a grid over a plot).
// Solid pens up to this width are drawn as bands of thin strokes.
constexpr int kBandWidthLimit = 8;

// Fills the w × w square centred on c (clipped to the image).
void Square(QImage& img, QPoint c, int w, QRgb colour) {
    const int x0 = std::max(0, c.x() - w / 2), x1 = std::min(img.width() - 1, c.x() - w / 2 + w - 1);
    const int y0 = std::max(0, c.y() - w / 2), y1 = std::min(img.height() - 1, c.y() - w / 2 + w - 1);
    for (int y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = x0; x <= x1; ++x) row[x] = colour;
    }
}

template <bool kMask>
void ThinStroke(QImage& img, QPoint a, QPoint b, QRgb colour) {
    auto put = [colour](QRgb* px) { *px = kMask ? (*px & colour) : colour; };
    if (a == b || img.width() <= 0 || img.height() <= 0) return;
    const double w = img.width() - 1, h = img.height() - 1;
    const double dx = double(b.x()) - a.x(), dy = double(b.y()) - a.y();
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - 0.0, w - a.x(), a.y() - 0.0, h - a.y()};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1) return;
    auto at = [&](double t, int x0, int y0) {
        const int x = t == 0 ? x0 : int(std::lround(a.x() + t * dx));
        const int y = t == 0 ? y0 : int(std::lround(a.y() + t * dy));
        return QPoint(std::clamp(x, 0, int(w)), std::clamp(y, 0, int(h)));
    };
    const QPoint s = at(t0, a.x(), a.y());
    const bool endInside = t1 >= 1;
    const QPoint e = endInside ? b : at(t1, b.x(), b.y());
    const int sx = e.x() - s.x(), sy = e.y() - s.y();
    const int steps = std::max(std::abs(sx), std::abs(sy));
    const int pixels = endInside ? steps : steps + 1;
    const qsizetype stride = img.bytesPerLine() / 4;
    QRgb* px = reinterpret_cast<QRgb*>(img.bits()) + qsizetype(s.y()) * stride + s.x();
    const bool xMajor = std::abs(sx) >= std::abs(sy);
    const qsizetype major = xMajor ? (sx > 0 ? 1 : -1) : (sy > 0 ? stride : -stride);
    const qsizetype minorStep = xMajor ? (sy > 0 ? stride : -stride) : (sx > 0 ? 1 : -1);
    const int minor = std::min(std::abs(sx), std::abs(sy));
    if (minor == 0) {
        for (int k = 0; k < pixels; ++k, px += major) put(px);
        return;
    }
    int err = steps / 2;
    for (int k = 0; k < pixels; ++k) {
        put(px);
        px += major;
        err -= minor;
        if (err < 0) {
            err += steps;
            px += minorStep;
        }
    }
}

}  // namespace

PLANSHETWINDOWS98HND::PLANSHETWINDOWS98HND(const char* name, const REGIONPOINT* region,
                                           const REGIONPOINT* absciss, const REGIONPOINT* ordinat,
                                           float resolutionA, float resolutionO,
                                           grafon::WindowCanvas* window)
    : PLANSHET(name, region, absciss, ordinat, resolutionA, resolutionO, window, nullptr, nullptr) {
    TypeObj(kClassName);
}

PLANSHETWINDOWS98HND::~PLANSHETWINDOWS98HND() = default;

grafon::WindowCanvas* PLANSHETWINDOWS98HND::Window() const {
    return static_cast<grafon::WindowCanvas*>(Device());
}

QImage* PLANSHETWINDOWS98HND::Target() {
    if (PathDepth() > 0) return memory_.isNull() ? nullptr : &memory_;
    grafon::WindowCanvas* w = Window();
    return w && !w->Image().isNull() ? &w->Image() : nullptr;
}

void PLANSHETWINDOWS98HND::Changed() {
    if (PathDepth() == 0 && Window()) Window()->Changed(Window()->Image().rect());
}

double PLANSHETWINDOWS98HND::Dpi(bool vertical) const {
    double dpi = 0;
    if (QScreen* s = Screen()) dpi = vertical ? s->logicalDotsPerInchY() : s->logicalDotsPerInchX();
    return dpi > 0 ? dpi : 96.0;
}

int PLANSHETWINDOWS98HND::HightPoint() {
    QScreen* s = Screen();
    if (!Device() || !s) return 1;
    return std::max(1, s->size().height());
}

int PLANSHETWINDOWS98HND::WidthPoint() {
    QScreen* s = Screen();
    if (!Device() || !s) return 1;
    return std::max(1, s->size().width());
}

float PLANSHETWINDOWS98HND::ResolutionA() {
    const REGIONPOINT a = Absciss();
    return float(25.4 / Dpi(a.x1 == a.x2));
}

float PLANSHETWINDOWS98HND::ResolutionO() {
    const REGIONPOINT o = Ordinat();
    return float(25.4 / Dpi(o.x1 == o.x2));
}

const PLANSHETWINDOWS98HND::MeasuredFont& PLANSHETWINDOWS98HND::FontOf(const void* font,
                                                                       const QImage* img) {
    static const LF kDefault{};
    const LF& lf = font ? *static_cast<const LF*>(font) : kDefault;
    // The metrics of a font depend on the picture only through its vertical
    // resolution; 0 stands for no picture.
    const int dpi = img ? img->logicalDpiY() : 0;
    auto same = [&](const LF& a) {
        return a.HEIGHT == lf.HEIGHT && a.WIDTH == lf.WIDTH && a.ESCAPEMENT == lf.ESCAPEMENT &&
               a.ORIENTATION == lf.ORIENTATION && a.WEIGHT == lf.WEIGHT && a.ITALIC == lf.ITALIC &&
               a.UNDERLINE == lf.UNDERLINE && a.STRIKEOUT == lf.STRIKEOUT &&
               a.CHARSET == lf.CHARSET && a.OUTPRECISION == lf.OUTPRECISION &&
               a.CLIPPRECISION == lf.CLIPPRECISION && a.QUALITY == lf.QUALITY &&
               a.PITCHANDFAMILY == lf.PITCHANDFAMILY &&
               std::strncmp(a.FACENAME, lf.FACENAME, sizeof lf.FACENAME) == 0;
    };
    for (const MeasuredFont& m : fonts_)
        if (m.dpi == dpi && same(m.lf)) return m;
    // A program that makes fonts without end keeps only the latest few.
    constexpr size_t kMostFonts = 16;
    if (fonts_.size() >= kMostFonts) fonts_.clear();
    QPaintDevice* device = const_cast<QImage*>(img);
    const QFont f = grafon::FontFromLF(&lf, device);
    return fonts_.emplace_back(
        MeasuredFont{lf, dpi, f, img ? QFontMetrics(f, device) : QFontMetrics(f)});
}

int PLANSHETWINDOWS98HND::WidthSymbols(const char* text, const void* font) {
    QImage* img = Target();
    if (!Device() || !text) return 0;
    return int(grafon::Utf8Length(text)) * FontOf(font, img).metrics.maxWidth();
}

int PLANSHETWINDOWS98HND::TextLength(const char* text, const void* font) {
    QImage* img = Target();
    if (!Device() || !text) return 0;
    return FontOf(font, img).metrics.horizontalAdvance(QString::fromUtf8(text));
}

int PLANSHETWINDOWS98HND::HeightSymbols(const char*, const void* font) {
    QImage* img = Target();
    if (!Device()) return 0;
    return FontOf(font, img).metrics.height();
}

void PLANSHETWINDOWS98HND::LinePoint(POSITIONPOINT* points, int count, PENCIL* pen, int rop) {
    if (!points || count < 2 || !pen || pen->STYLE == 0) return;
    // Pens too wide for the bands below go to the painter's stroker, which
    // pays a round join for every point.
    if (pen->WIDTH > kBandWidthLimit && count >= grafon::kWidePenReduceMinimum)
        count = grafon::ReduceForWidePen(points, count, grafon::WidePenLines(pen->WIDTH));
    ConvertAO2RelInPlace(points, count);
    const auto qpen = grafon::PenFromPencil(*pen);
    const auto mode = grafon::LineRop(rop);
    QImage* img = Target();
    if (!img || !qpen || !mode) return;

    std::vector<QPoint> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pts[size_t(i)] = QPoint(points[i].x, points[i].y);
    // A window context starts opaque on white; an off-screen copy keeps the
    // mode the last text or erase left.
    const bool opaque = PathDepth() > 0 ? bkOpaque_ : true;
    // Most lines are stepped into the image below without a painter, and a
    // curve that breaks at every few records comes here hundreds of thousands
    // of times a redraw: the painter is opened only for what it draws.
    std::optional<QPainter> painter;
    auto paint = [&]() -> QPainter& {
        if (!painter) {
            painter.emplace(img);
            painter->setPen(*qpen);
            painter->setCompositionMode(*mode);
            painter->setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
            painter->setBackground(QColor(Qt::white));
        }
        return *painter;
    };
    // A reduced curve is thousands of short strokes, for which a painter
    // call each costs more than their pixels: a thin solid pen in copy mode
    // steps them straight into the image. So does a thin solid pen in mask
    // mode (grids), which the painter's raster operations draw many times
    // slower.
    const bool solid = pen->STYLE == 1 || pen->STYLE == 7;
    const bool thin = pen->WIDTH <= 1 && solid;
    const bool copy = *mode == QPainter::CompositionMode_SourceOver;
    const bool mask = *mode == QPainter::RasterOp_SourceAndDestination;
    // The painter strokes a wide zigzag polyline as one self-intersecting
    // outline, which costs a hundred milliseconds for a reduced week-long
    // curve; a few parallel thin strokes across the segment's minor axis
    // give the same band of pixels in a fraction of that.
    const bool band = solid && copy && pen->WIDTH > 1 && pen->WIDTH <= kBandWidthLimit;
    const QRgb colour = qpen->color().rgb();
    // Grid lines (dotted, or two pixels wide under the mask operation) go
    // through the painter's general outliner, tens of milliseconds a grid.
    std::optional<grafon::AxisStroke> axis;
    if ((copy || mask) && count == 2 && (pen->WIDTH == 2 ? solid : pen->WIDTH <= 1 && !solid)) {
        axis.emplace();
        axis->width = std::max(1, pen->WIDTH);
        if (!solid) {
            for (qreal d : qpen->dashPattern()) {
                if (d != qreal(int(d))) {  // only whole-pixel patterns are stepped
                    axis.reset();
                    break;
                }
                axis->pattern.push_back(int(d));
            }
        }
    }
    if (axis) {
        axis->colour = colour;
        axis->opaque = opaque;
        axis->background = QColor(Qt::white).rgb();
        axis->mask = mask;
    }
    std::vector<grafon::ColumnSpan> spans;
    for (const grafon::PolylineRun& run : grafon::PolylineRuns(count, pen->WIDTH, kPolylineLimit)) {
        const QPoint* p = pts.data() + run.first;
        if (axis && run.count == 2 && grafon::DrawAxisStroke(*img, p[0], p[1], *axis)) continue;
        // A chain of strokes up and down one column (most of a reduced curve)
        // sets one span of that column: filled at once.
        auto chainEnd = [&](int i) {
            int j = i;
            while (j + 1 < run.count && p[j + 1].x() == p[i].x()) ++j;
            return j;
        };
        if (thin && (copy || mask)) {
            // One colour throughout, so the chains' spans are filled last,
            // all together.
            spans.clear();
            for (int i = 0; i + 1 < run.count;) {
                const int j = chainEnd(i);
                if (j == i) {
                    mask ? ThinStroke<true>(*img, p[i], p[i + 1], colour)
                         : ThinStroke<false>(*img, p[i], p[i + 1], colour);
                    ++i;
                    continue;
                }
                int top, bottom;
                if (grafon::ColumnChainRows(p + i, j - i + 1, 1, top, bottom))
                    spans.push_back({p[i].x(), top, bottom});
                i = j;
            }
            grafon::FillColumnSpans(*img, spans, colour, mask);
        } else if (band) {
            const int w = pen->WIDTH;
            // Each point gets a square of the pen's width: the caps and the
            // joins that a wide pen rounds over.
            for (int i = 0; i < run.count;) {
                const int j = chainEnd(i);
                if (j == i) {
                    Square(*img, p[i], w, colour);
                } else {
                    int top, bottom;
                    grafon::ColumnChainRows(p + i, j - i + 1, w, top, bottom);
                    const int left = p[i].x() - w / 2;
                    grafon::FillPixels(*img, left, left + w - 1, top, bottom, colour, false);
                }
                if (j + 1 < run.count) {
                    const QPoint d = p[j + 1] - p[j];
                    const QPoint across =
                        std::abs(d.x()) >= std::abs(d.y()) ? QPoint(0, 1) : QPoint(1, 0);
                    for (int k = 0; k < w; ++k) {
                        const QPoint shift = across * (k - w / 2);
                        ThinStroke<false>(*img, p[j] + shift, p[j + 1] + shift, colour);
                    }
                }
                i = j + 1;
            }
        } else
            paint().drawPolyline(pts.data() + run.first, run.count);
    }
    if (painter) painter->end();
    Changed();
}

// Under the mask operation every pixel a stroke sets is ANDed with its
// colour, which comes out alike in any order: the strokes LinePoint would
// fill as one column span (solid, one or two points wide, along a column)
// are gathered by colour and filled row by row; the others are drawn as
// they come.
void PLANSHETWINDOWS98HND::StrokesPoint(const PenStroke* strokes, size_t count, int rop) {
    const auto mode = grafon::LineRop(rop);
    QImage* img = Target();
    if (!img || !mode || *mode != QPainter::RasterOp_SourceAndDestination || img->depth() != 32) {
        PLANSHET::StrokesPoint(strokes, count, rop);
        return;
    }
    std::vector<std::pair<QRgb, std::vector<grafon::ColumnSpan>>> byColour;
    auto spansOf = [&](QRgb colour) -> std::vector<grafon::ColumnSpan>& {
        for (auto& [c, spans] : byColour)
            if (c == colour) return spans;
        return byColour.emplace_back(colour, std::vector<grafon::ColumnSpan>{}).second;
    };
    for (size_t i = 0; i < count; ++i) {
        PENCIL* pen = strokes[i].pen;
        POSITIONPOINT p[2] = {strokes[i].a, strokes[i].b};
        if (!pen || pen->STYLE == 0) continue;
        const bool solid = pen->STYLE == 1 || pen->STYLE == 7;
        const auto qpen = grafon::PenFromPencil(*pen);
        if (!qpen) continue;
        ConvertAO2RelInPlace(p, 2);
        const bool column = p[0].x == p[1].x;
        if (!solid || !column || pen->WIDTH > 2 || (pen->WIDTH == 2 && p[0].y == p[1].y)) {
            POSITIONPOINT q[2] = {strokes[i].a, strokes[i].b};
            LinePoint(q, 2, pen, rop);
            img = Target();
            continue;
        }
        std::vector<grafon::ColumnSpan>& spans = spansOf(qpen->color().rgb());
        const int x = p[0].x;
        if (pen->WIDTH == 2) {
            // As the two-point pen's stroke: the column and the one before,
            // from one row before the lower end to the higher end.
            const int top = std::min(p[0].y, p[1].y) - 1, bottom = std::max(p[0].y, p[1].y);
            spans.push_back({x - 1, top, bottom});
            spans.push_back({x, top, bottom});
        } else {
            QPoint q[2] = {QPoint(p[0].x, p[0].y), QPoint(p[1].x, p[1].y)};
            int top, bottom;
            if (grafon::ColumnChainRows(q, 2, 1, top, bottom)) spans.push_back({x, top, bottom});
        }
    }
    for (auto& [colour, spans] : byColour)
        if (img) grafon::FillSparseColumnSpans(*img, spans, colour, true);
    Changed();
}

void PLANSHETWINDOWS98HND::ScrollRegion(long da, long dor, long a1, long o1, long a2, long o2) {
    const POSITIONPOINT zero = ConvertAO2Rel(0, 0);
    const POSITIONPOINT shift = ConvertAO2Rel(ToInt(da), ToInt(dor));
    const QRect rect =
        Spanned(ConvertAO2Rel(ToInt(a1), ToInt(o1)), ConvertAO2Rel(ToInt(a2), ToInt(o2)));
    const int dx = shift.x - zero.x;
    const int dy = shift.y - zero.y;
    if (PathDepth() > 0) {
        if (da == 0 && dor == 0) return;
        if (!memory_.isNull()) grafon::ScrollImage(memory_, rect, -dx, -dy);
        return;
    }
    grafon::WindowCanvas* w = Window();
    if (!w || w->Image().isNull()) return;
    for (const QRect& uncovered : grafon::ScrollImage(w->Image(), rect, -dx, -dy))
        w->Exposed(uncovered);
    Changed();
}

void PLANSHETWINDOWS98HND::PrintText(const char* text, int a, int o, int colour, const void* font,
                                     int bkcolour, int mode) {
    if (!text) return;
    const LF* lf = static_cast<const LF*>(font);
    POSITIONPOINT anchor = ConvertAO2Rel(a, o);
    const int h = HeightSymbols("W", font);
    const POSITIONPOINT above = ConvertAO2Rel(a, o + h);
    const bool turned = lf && (lf->ESCAPEMENT == 900 || lf->ORIENTATION == 900);
    // Horizontal text stands on the axis point where the ordinate grows upward.
    if (above.y < anchor.y && !turned) anchor = above;

    bool opaque = PathDepth() > 0 ? bkOpaque_ : true;
    if (mode == 0) opaque = true;
    if (mode == 1) opaque = false;
    if (PathDepth() > 0) bkOpaque_ = opaque;

    QImage* img = Target();
    if (!img) return;
    const MeasuredFont& measured = FontOf(lf, img);
    const QFont& f = measured.font;
    const QFontMetrics& fm = measured.metrics;
    const QString s = QString::fromUtf8(text);
    QPainter painter(img);
    painter.setFont(f);
    painter.translate(anchor.x, anchor.y);
    if (lf && lf->ESCAPEMENT != 0) painter.rotate(-lf->ESCAPEMENT / 10.0);
    const QRect box(0, 0, fm.horizontalAdvance(s), fm.height());
    if (opaque) painter.fillRect(box, grafon::ColorFromRef(bkcolour));
    if (textLog_) {
        const QString trimmed = s.trimmed();
        const int lead = trimmed.isEmpty() ? 0 : fm.horizontalAdvance(s.left(s.indexOf(trimmed)));
        const QRect ink = trimmed.isEmpty()
                              ? QRect()
                              : QRect(lead, 0, fm.horizontalAdvance(trimmed), fm.height());
        const QTransform t = painter.transform();
        textLog_->push_back(
            {text, t.mapRect(box), trimmed.isEmpty() ? QRect() : t.mapRect(ink), opaque});
    }
    painter.setPen(grafon::ColorFromRef(colour));
    painter.drawText(0, fm.ascent(), s);
    painter.end();
    Changed();
}

void PLANSHETWINDOWS98HND::EraseRegion(int a1, int o1, int a2, int o2, int colour) {
    if (PathDepth() > 0) bkOpaque_ = true;
    QImage* img = Target();
    if (!img) return;
    const QRect rect = Spanned(ConvertAO2Rel(a1, o1), ConvertAO2Rel(a2, o2));
    QPainter painter(img);
    painter.fillRect(rect, grafon::ColorFromRef(colour));
    painter.end();
    Changed();
}

void PLANSHETWINDOWS98HND::BegPath(unsigned long rop) {
    SetPathDepth(PathDepth() + 1);
    if (PathDepth() != 1) return;
    const REGIONPOINT r = AbsRegion();
    bkOpaque_ = true;
    memory_ = QImage();
    if (r.x2 - r.x1 <= 0 || r.y2 - r.y1 <= 0) return;
    const QRect rect(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
    if (spare_.size() == rect.size() && spare_.isDetached())
        memory_ = std::move(spare_);
    else
        memory_ = QImage(rect.size(), QImage::Format_RGB32);
    spare_ = QImage();
    grafon::WindowCanvas* w = Window();
    // A plain copy of a window that holds the whole region leaves nothing of
    // the white underneath.
    const bool covered = w && grafon::BlitRop(rop) == QPainter::CompositionMode_Source &&
                         w->Image().rect().contains(rect);
    if (!covered) memory_.fill(Qt::white);
    if (w) grafon::BlitImage(memory_, QPoint(0, 0), w->Image(), rect, rop);
}

int PLANSHETWINDOWS98HND::EndPath(unsigned long rop) {
    if (PathDepth() == 1) {
        const REGIONPOINT r = AbsRegion();
        grafon::WindowCanvas* w = Window();
        if (w && !memory_.isNull()) {
            grafon::BlitImage(w->Image(), QPoint(r.x1, r.y1), memory_, memory_.rect(), rop);
            w->Changed(QRect(r.x1, r.y1, memory_.width(), memory_.height()));
        }
        memory_ = QImage();
    }
    if (PathDepth() > 0) SetPathDepth(PathDepth() - 1);
    return PathDepth();
}

bool PLANSHETWINDOWS98HND::CopyPath(unsigned long rop, unsigned char save, unsigned short slot) {
    if (slot >= kSnapshotSlots) return false;
    QImage& snapshot = snapshots_[slot];
    const REGIONPOINT r = AbsRegion();
    const bool offscreen = PathDepth() > 0;
    grafon::WindowCanvas* w = Window();
    if (save) {
        QImage old = std::move(snapshot);
        snapshot = QImage();
        const int width = r.x2 - r.x1, height = r.y2 - r.y1;
        // A plain copy of the whole off-screen picture shares it: the
        // picture is left as it is, or copied only when drawn on again.
        if (offscreen && !memory_.isNull() && memory_.size() == QSize(width, height) &&
            grafon::BlitRop(rop) == QPainter::CompositionMode_Source) {
            snapshot = memory_;
            if (old.size() == memory_.size() && old.isDetached()) spare_ = std::move(old);
            return true;
        }
        if (width <= 0 || height <= 0) return false;
        snapshot = Buffer(QSize(width, height), std::move(old));
        // A plain copy from a picture that holds the whole region leaves
        // nothing of the white underneath.
        const QRect whole =
            offscreen ? QRect(0, 0, width, height) : QRect(r.x1, r.y1, width, height);
        const QImage* source = offscreen ? &memory_ : w ? &w->Image() : nullptr;
        const bool covered = source && !source->isNull() &&
                             grafon::BlitRop(rop) == QPainter::CompositionMode_Source &&
                             source->rect().contains(whole);
        if (!covered) snapshot.fill(Qt::white);
        if (offscreen && !memory_.isNull())
            grafon::BlitImage(snapshot, QPoint(0, 0), memory_, QRect(0, 0, width, height), rop);
        else if (!offscreen && w)
            grafon::BlitImage(snapshot, QPoint(0, 0), w->Image(), QRect(r.x1, r.y1, width, height),
                              rop);
        return true;
    }
    if (snapshot.isNull()) return false;
    if (offscreen) {
        if (!memory_.isNull())
            grafon::BlitImage(memory_, QPoint(0, 0), snapshot, snapshot.rect(), rop);
    } else if (w) {
        grafon::BlitImage(w->Image(), QPoint(r.x1, r.y1), snapshot, snapshot.rect(), rop);
        w->Changed(QRect(r.x1, r.y1, snapshot.width(), snapshot.height()));
    }
    return true;
}

bool PLANSHETWINDOWS98HND::RestoreInto(unsigned short from, unsigned short to) {
    if (from >= kSnapshotSlots || to >= kSnapshotSlots) return false;
    const REGIONPOINT r = AbsRegion();
    const QRect region(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
    grafon::WindowCanvas* w = Window();
    const QImage& picture = snapshots_[from];
    // Read back, the window would give the slot's own pixels only where it
    // holds the whole region and the slot fits it exactly.
    if (PathDepth() > 0 || !w || picture.isNull() || picture.size() != region.size() ||
        !w->Image().rect().contains(region)) {
        const bool restored = CopyPath(grafon::kSrcCopy, 0, from);
        if (from != to) CopyPath(grafon::kSrcCopy, 1, to);
        return restored;
    }
    CopyPath(grafon::kSrcCopy, 0, from);
    if (from != to) {
        QImage old = std::move(snapshots_[to]);
        snapshots_[to] = picture;
        if (old.size() == region.size() && old.isDetached()) spare_ = std::move(old);
    }
    return true;
}

QImage PLANSHETWINDOWS98HND::Buffer(QSize size, QImage old) {
    auto fits = [size](const QImage& image) {
        return image.size() == size && image.isDetached() && image.format() == QImage::Format_RGB32;
    };
    if (fits(old)) return old;
    QImage buffer;
    if (fits(spare_))
        buffer = std::exchange(spare_, QImage());
    else
        buffer = QImage(size, QImage::Format_RGB32);
    return buffer;
}

QImage PLANSHETWINDOWS98HND::Snapshot(unsigned short slot) const {
    return slot < kSnapshotSlots ? snapshots_[slot] : QImage();
}

PLANSHETWINDOWS98HND* new_PLANSHETWINDOWS98HND(const char* name, const REGIONPOINT* region,
                                               const REGIONPOINT* absciss,
                                               const REGIONPOINT* ordinat, float resolutionA,
                                               float resolutionO, grafon::WindowCanvas* window) {
    return new PLANSHETWINDOWS98HND(name, region, absciss, ordinat, resolutionA, resolutionO,
                                    window);
}

void delete_PLANSHETWINDOWS98HND(PLANSHETWINDOWS98HND* surface) {
    delete surface;
}

PLANSHETWINDOWS98HND* Make_Plan(const make_plan* plan) {
    if (!plan) return nullptr;
    int v[PLANSHET::kLayoutExpressions];
    for (int i = 0; i < PLANSHET::kLayoutExpressions; ++i) {
        double value = CalcCoord(plan->expression[size_t(i)], float(plan->height),
                                 float(plan->width), 0.0f, 0.0f);
        // The region is placed where the paint area lies in the window; the
        // segments are relative to the region.
        if (i == 8 || i == 10) value += plan->left;
        if (i == 9 || i == 11) value += plan->top;
        v[i] = TruncToPoint(value);
    }
    const REGIONPOINT absciss{v[0], v[1], v[2], v[3]};
    const REGIONPOINT ordinat{v[4], v[5], v[6], v[7]};
    const REGIONPOINT region{v[8], v[9], v[10], v[11]};
    auto* surface = new_PLANSHETWINDOWS98HND(plan->planshet.c_str(), &region, &absciss, &ordinat,
                                             1.0f, 1.0f, plan->hwnd);
    for (int i = 0; i < PLANSHET::kLayoutExpressions; ++i)
        surface->LayoutExpression(i, plan->expression[size_t(i)]);
    return surface;
}
