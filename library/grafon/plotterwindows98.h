#pragma once
// The drawing surface of a printed page. Its device is a QPainter that the
// caller has begun on the page's paint device (a QPrinter, or a QPdfWriter)
// and keeps active while the surface draws; every operation draws through
// it directly, restoring the painter's state afterwards. No off-screen copy,
// scrolling or erasing: those keep the base's empty bodies.

#include <QColor>

#include "grafon/planshet.h"

class QPainter;

class PLOTTERWINDOWS98 : public PLANSHET {
public:
    static constexpr const char* kClassName = "PLOTTERWINDOWS98";
    static constexpr int kPolylineLimit = 50000;

    PLOTTERWINDOWS98(const char* name, const REGIONPOINT* region, const REGIONPOINT* absciss,
                     const REGIONPOINT* ordinat, float resolutionA, float resolutionO,
                     QPainter* device);
    ~PLOTTERWINDOWS98() override;

    // The printable page: physical size less twice the unprintable offset at
    // the left (top); 0 without a device.
    int HightPoint() override;
    int WidthPoint() override;
    // 25.4 over the page's dots per inch along the device axis each segment
    // runs on, so a page with unequal resolutions keeps both axes true.
    float ResolutionA() override;
    float ResolutionO() override;
    using PLANSHET::ResolutionA;
    using PLANSHET::ResolutionO;
    int WidthSymbols(const char* text, const void* font) override;
    int HeightSymbols(const char* text, const void* font) override;
    int TextLength(const char* text, const void* font) override;
    // The raster operation is not used on paper.
    void LinePoint(POSITIONPOINT* points, int count, PENCIL* pen, int rop) override;
    // mode 1 paints the text's background box, 0 leaves it transparent.
    void PrintText(const char* text, int a, int o, int colour, const void* font, int bkcolour,
                   int mode) override;
    virtual void WhiteRegion(int a1, int o1, int a2, int o2);
    virtual bool InRegion(int x, int y);

    QPainter* Painter() const;

private:
    struct PageMetrics {
        int width = 0, height = 0, offsetX = 0, offsetY = 0;
    };
    PageMetrics Page() const;
    double Dpi(bool vertical) const;

    // The page's background state persists between operations, as it does on
    // a printer's context.
    bool bkOpaque_ = true;
    QColor bkColor_ = Qt::white;
};

PLOTTERWINDOWS98* new_PLOTTERWINDOWS98(const char* name, const REGIONPOINT* region,
                                       const REGIONPOINT* absciss, const REGIONPOINT* ordinat,
                                       float resolutionA, float resolutionO, QPainter* device);
void delete_PLOTTERWINDOWS98(PLOTTERWINDOWS98* surface);
