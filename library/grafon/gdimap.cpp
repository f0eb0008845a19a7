/*
 * Translates Windows-style drawing requests into Qt objects: pencil records into pens, raster
 * codes into composition modes, font records into fonts, and long polylines into index runs. The
 * functions hand their results back by value for the caller to apply. PenFromPencil takes its
 * colour through ColorFromRef, and FontFromLF its face through FaceFromWindowsName. An empty
 * optional from PenFromPencil or LineRop means there is nothing to draw, while unknown raster
 * codes still give a copying mode.
 */
#include "grafon/gdimap.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "grafon/lf.h"
#include "grafon/pencil.h"

namespace grafon {

// Red sits in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
// 255.
QColor ColorFromRef(int colour) {
    const auto c = static_cast<uint32_t>(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::optional<QPen> PenFromPencil(const PENCIL& pencil) {
    // Styles 1..7 are the device styles solid, dash, dot, dash-dot,
    // dash-dot-dot, null and inside-frame.
    if (pencil.STYLE < 1 || pencil.STYLE > 7 || pencil.STYLE == 6) return std::nullopt;
    QPen pen(ColorFromRef(pencil.COLOR));
    if (pencil.WIDTH <= 1) {
        // One-pixel lines, which leave out their last point as device
        // polylines do; dash patterns in pixels.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        switch (pencil.STYLE) {
            case 2:
                // Setting a pattern also switches the pen to a custom dash style. The numbers
                // alternate line and gap, so 18 pixels are drawn and 6 skipped.
                pen.setDashPattern({18, 6});
                break;
            case 3:
                pen.setDashPattern({3, 3});
                break;
            case 4:
                pen.setDashPattern({9, 6, 3, 6});
                break;
            case 5:
                pen.setDashPattern({9, 3, 3, 3, 3, 3});
                break;
            default:
                pen.setStyle(Qt::SolidLine);
        }
    } else {
        // Wide pens are always solid, with round ends and joins.
        pen.setWidth(pencil.WIDTH);
        pen.setStyle(Qt::SolidLine);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Code 13 has no case and shares the default with unknown codes. SourceOver amounts to plain
// copying for an opaque colour.
std::optional<QPainter::CompositionMode> LineRop(int rop) {
    using M = QPainter::CompositionMode;
    switch (rop) {
        case 1:
            return M::RasterOp_ClearDestination;
        case 2:
            return M::RasterOp_NotSourceAndNotDestination;
        case 3:
            return M::RasterOp_NotSourceAndDestination;
        case 4:
            return M::RasterOp_NotSource;
        case 5:
            return M::RasterOp_SourceAndNotDestination;
        case 6:
            return M::RasterOp_NotDestination;
        case 7:
            return M::RasterOp_SourceXorDestination;
        case 8:
            return M::RasterOp_NotSourceOrNotDestination;
        case 9:
            return M::RasterOp_SourceAndDestination;
        case 10:
            return M::RasterOp_NotSourceXorDestination;
        case 11:
            return std::nullopt;
        case 12:
            return M::RasterOp_NotSourceOrDestination;
        case 14:
            return M::RasterOp_SourceOrNotDestination;
        case 15:
            return M::RasterOp_SourceOrDestination;
        case 16:
            return M::RasterOp_SetDestination;
        default:
            return M::CompositionMode_SourceOver;
    }
}

// kSrcCopy has no case of its own and gets Source from the default. Source overwrites the
// destination, alpha included, where SourceOver would blend.
QPainter::CompositionMode BlitRop(unsigned long rop) {
    using M = QPainter::CompositionMode;
    switch (rop) {
        case 0x00EE0086:
            return M::RasterOp_SourceOrDestination;
        case 0x008800C6:
            return M::RasterOp_SourceAndDestination;
        case 0x00660046:
            return M::RasterOp_SourceXorDestination;
        case 0x00440328:
            return M::RasterOp_SourceAndNotDestination;
        case 0x00330008:
            return M::RasterOp_NotSource;
        case 0x001100A6:
            return M::RasterOp_NotSourceAndNotDestination;
        case 0x00BB0226:
            return M::RasterOp_NotSourceOrDestination;
        case 0x00550009:
            return M::RasterOp_NotDestination;
        case 0x00000042:
            return M::RasterOp_ClearDestination;
        case 0x00FF0062:
            return M::RasterOp_SetDestination;
        default:
            return M::CompositionMode_Source;
    }
}

QString FaceFromWindowsName(const char* face) {
    std::string f = face ? face : "";
    for (char& c : f) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (f.rfind("dejavu", 0) == 0) return QString::fromUtf8(face);
    if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos ||
        f.find("console") != std::string::npos || f.find("fixedsys") != std::string::npos ||
        f.find("terminal") != std::string::npos)
        return QStringLiteral("DejaVu Sans Mono");
    // A name such as "MS Sans Serif" also contains "serif", so names with "sans" are kept out of
    // this group and fall to the last return.
    if (f.find("sans") == std::string::npos &&
        (f.find("times") != std::string::npos || f.find("serif") != std::string::npos ||
         f.find("roman") != std::string::npos || f.find("georgia") != std::string::npos))
        return QStringLiteral("DejaVu Serif");
    return QStringLiteral("DejaVu Sans");
}

QFont FontFromLF(const LF* lf, QPaintDevice* device) {
    static const LF kDefault{};
    if (!lf) lf = &kDefault;
    QFont font(FaceFromWindowsName(lf->FACENAME), -1);
    auto metrics = [&](const QFont& f) {
        return device ? QFontMetrics(f, device) : QFontMetrics(f);
    };
    int height = lf->HEIGHT;
    if (height == 0) height = -16;
    if (height < 0) {
        font.setPixelSize(std::max(1, -height));
    } else {
        // A positive height is the whole cell: the largest character height
        // whose cell does not exceed it.
        auto cellOf = [&](int px) {
            // Each probe leaves its size set in font, so the chosen size has to be set again after
            // the loops.
            font.setPixelSize(px);
            return metrics(font).height();
        };
        int px = std::max(1, height);
        const int cell = cellOf(px);
        // The cell grows roughly in proportion to the pixel size, so one measurement gives a close
        // guess: height 21 with a measured cell of 25 gives 21 * 21 / 25 = 17.64, rounded to 18.
        // The loops then correct it by at most 8 steps each, up while the next size still fits,
        // down while the cell is too tall.
        if (cell > 0) px = std::max(1, int(std::lround(double(height) * height / cell)));
        for (int step = 0; step < 8 && cellOf(px + 1) <= height; ++step) ++px;
        for (int step = 0; step < 8 && px > 1 && cellOf(px) > height; ++step) --px;
        font.setPixelSize(px);
    }
    if (lf->WEIGHT > 0) font.setWeight(QFont::Weight(std::clamp(int(lf->WEIGHT), 1, 1000)));
    font.setItalic(lf->ITALIC != 0);
    font.setUnderline(lf->UNDERLINE != 0);
    font.setStrikeOut(lf->STRIKEOUT != 0);
    // Done last, because size, weight and slant can change the average width. The stretch is a
    // percentage: WIDTH 7 against an average of 8 gives 87.5, rounded to 88. WIDTH 0 keeps the
    // natural width.
    if (lf->WIDTH > 0) {
        const int average = metrics(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(int(std::lround(100.0 * lf->WIDTH / average)), 1, 4000));
    }
    return font;
}

// The limit must be above zero, since it is a divisor. With count 10, width 1 and limit 32, a
// point costs 8, perRun is 4 and whole is 2, so the runs are {0, 4}, {3, 5} and, for the rest, {7,
// 3}.
std::vector<PolylineRun> PolylineRuns(int count, int width, int limit) {
    std::vector<PolylineRun> runs;
    if (count <= 0) return runs;
    const int64_t cost = 8 * int64_t(std::max(1, width));  // a width of 0 draws as 1
    if (int64_t(count) * cost <= limit) {
        runs.push_back({0, count});
        return runs;
    }
    const int perRun = std::max<int64_t>(1, limit / cost);
    const int64_t whole = int64_t(count) * cost / limit;
    int next = 0;
    for (int64_t r = 0; r < whole && next < count; ++r) {
        // Starting on the previous run's last point keeps the segment that joins the two; without
        // it the line would have a gap.
        const int first = r == 0 ? 0 : next - 1;
        const int end = std::min(count, next + perRun);
        runs.push_back({first, end - first});
        next = end;
    }
    if (next < count) runs.push_back({next - 1, count - next + 1});
    return runs;
}

}  // namespace grafon
