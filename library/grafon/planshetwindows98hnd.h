#pragma once
// The drawing surface of a window. Its device is the window's WindowCanvas:
// every operation draws into that persistent image (outside paint events)
// and tells the canvas what changed. Between BegPath and EndPath all drawing
// goes into an off-screen copy of the region, shown at the outermost
// EndPath; ten snapshot slots save and restore the region's pixels (a
// cross-hair or drag rectangle drawn over a finished plot).

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grafon/lf.h"
#include "grafon/planshet.h"

namespace grafon {
class WindowCanvas;
}

class PLANSHETWINDOWS98HND : public PLANSHET {
public:
    static constexpr const char* kClassName = "PLANSHETWINDOWS98HND";
    static constexpr int kSnapshotSlots = 10;
    // Longest polyline handed to the device in one piece, in 8 x pen width
    // units; longer ones are drawn in joined runs.
    static constexpr int kPolylineLimit = 100000;

    PLANSHETWINDOWS98HND(const char* name, const REGIONPOINT* region, const REGIONPOINT* absciss,
                         const REGIONPOINT* ordinat, float resolutionA, float resolutionO,
                         grafon::WindowCanvas* window);
    ~PLANSHETWINDOWS98HND() override;

    // The screen's size in points; 1 without a window.
    int HightPoint() override;
    int WidthPoint() override;
    // 25.4 over the screen's logical dots per inch along the device axis the
    // segment runs on; the stored values are not used.
    float ResolutionA() override;
    float ResolutionO() override;
    using PLANSHET::ResolutionA;
    using PLANSHET::ResolutionO;
    int WidthSymbols(const char* text, const void* font) override;
    int HeightSymbols(const char* text, const void* font) override;
    int TextLength(const char* text, const void* font) override;
    // Converts the points in place to device points, then draws them.
    void LinePoint(POSITIONPOINT* points, int count, PENCIL* pen, int rop) override;
    void StrokesPoint(const PenStroke* strokes, size_t count, int rop) override;
    void ScrollRegion(long da, long dor, long a1, long o1, long a2, long o2) override;
    // mode 0 paints the text's background box, 1 leaves it transparent.
    void PrintText(const char* text, int a, int o, int colour, const void* font, int bkcolour,
                   int mode) override;
    void EraseRegion(int a1, int o1, int a2, int o2, int colour) override;
    void BegPath(unsigned long rop) override;
    int EndPath(unsigned long rop) override;
    // save not 0 stores the region in the slot, 0 puts the slot back; false
    // for a slot outside 0 to 9 or an empty slot to restore.
    bool CopyPath(unsigned long rop, unsigned char save, unsigned short slot) override;
    // Puts slot from back on the window with a plain copy and stores the
    // region in slot to, as those two CopyPath calls do; where the window
    // holds the whole region, slot to shares from's picture instead of
    // reading the window back. False when from was empty (to then holds
    // the window as it was).
    bool RestoreInto(unsigned short from, unsigned short to);

    // Solid pens in copy mode write the cells straight into the image, the
    // same pixels the base's lines would give; anything else goes the
    // base's way.
    void ColourCells(const int32_t* columns, size_t n, const int32_t* rows, size_t height,
                     const uint32_t* colours, PENCIL* pen, int rop) override;

    grafon::WindowCanvas* Window() const;
    // The picture a snapshot slot holds (null when empty or outside 0 to 9),
    // as a copy to the clipboard hands it on.
    QImage Snapshot(unsigned short slot) const;

    // A text as PrintText put it on the device, in device points: box is
    // what its background takes, ink the part between its first and last
    // character that is not a space (empty for a blank text).
    struct PrintedText {
        std::string text;
        QRect box, ink;
        bool opaque = false;
    };
    // While log is set, every text printed is appended to it.
    void RecordTexts(std::vector<PrintedText>* log) { textLog_ = log; }

  private:
    // The image drawing lands in now (the window or the off-screen copy),
    // null when there is none.
    QImage* Target();
    void Changed();
    double Dpi(bool vertical) const;
    // A picture buffer of the size for a snapshot: old when it is of that
    // size and no one else holds it, else the spare, else a new one. Its
    // pixels are left as they were.
    QImage Buffer(QSize size, QImage old);
    // The font of a logical font (null: the default one) and its metrics
    // on the picture img (null: on no picture). A legend asks the same few
    // fonts for every text, height and width it lays out, and a font made
    // afresh looks its face up again each time.
    struct MeasuredFont {
        LF lf;
        int dpi = 0;
        QFont font;
        QFontMetrics metrics;
    };
    const MeasuredFont& FontOf(const void* font, const QImage* img);

    QImage memory_;
    std::array<QImage, kSnapshotSlots> snapshots_;
    // A picture buffer no one holds any more, taken by the next path of its
    // size instead of a fresh one.
    QImage spare_;
    bool bkOpaque_ = true;
    std::vector<PrintedText>* textLog_ = nullptr;
    std::vector<MeasuredFont> fonts_;
};

PLANSHETWINDOWS98HND* new_PLANSHETWINDOWS98HND(const char* name, const REGIONPOINT* region,
                                               const REGIONPOINT* absciss,
                                               const REGIONPOINT* ordinat, float resolutionA,
                                               float resolutionO, grafon::WindowCanvas* window);
void delete_PLANSHETWINDOWS98HND(PLANSHETWINDOWS98HND* surface);

// Parameters of Make_Plan: the layout is twelve expressions (abscissa x1,
// y1, x2, y2; ordinate x1, y1, x2, y2; region x1, y1, x2, y2) evaluated with
// CalcCoord against the paint area (BOTTOM = height, RIGHT = width, TOP and
// LEFT 0); the region is then moved to the paint area's place in the window.
struct make_plan {
    std::string planshet;
    std::array<std::string, PLANSHET::kLayoutExpressions> expression;
    int32_t top = 0;
    int32_t left = 0;
    int32_t height = 0;
    int32_t width = 0;
    grafon::WindowCanvas* hwnd = nullptr;
};

// Always creates a new surface (resolutions 1.0, the window's own are used)
// and keeps the expressions in it for laying it out again.
PLANSHETWINDOWS98HND* Make_Plan(const make_plan* plan);
