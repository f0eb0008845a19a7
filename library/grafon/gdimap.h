#pragma once
// How the surfaces' device-independent requests (colour values 0x00BBGGRR,
// pen styles, raster operation codes, font records) become QPainter state.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <optional>
#include <vector>

class PENCIL;
struct LF;
class QPaintDevice;

namespace grafon {

QColor ColorFromRef(int colour);

// The pen a PENCIL asks for; nothing when it draws no line (STYLE 0, the
// null style 6, or a style outside 1 to 7).
std::optional<QPen> PenFromPencil(const PENCIL& pen);

// Line raster operations 1 to 16 (black, not-merge-pen, ..., copy-pen,
// merge-pen, white). Nothing for "no operation" (11); unknown codes copy the
// pen, as a device keeps its copy mode when it refuses a code.
std::optional<QPainter::CompositionMode> LineRop(int rop);

// Block-transfer raster codes (source copy, and, or, invert, ...); unknown
// codes copy.
QPainter::CompositionMode BlitRop(unsigned long rop);
inline constexpr unsigned long kSrcCopy = 0x00CC0020;

// The font a record asks for, sized in the device's pixels; a null record
// gives the default face at 16 points. Windows faces map to DejaVu.
QFont FontFromLF(const LF* lf, QPaintDevice* device);
QString FaceFromWindowsName(const char* face);

// A polyline of count points split into runs so that no run exceeds
// limit / (8 x width) points; every run after the first repeats the last
// point of the one before. Returns each run's first index and length.
struct PolylineRun {
    int first;
    int count;
};
std::vector<PolylineRun> PolylineRuns(int count, int width, int limit);

}  // namespace grafon
