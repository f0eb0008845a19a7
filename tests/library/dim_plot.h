#pragma once
// A multi-channel series on a window surface: the region is 600 x 400
// points at (10, 10) of a 620 x 420 canvas, so the axis point (a, o) shows
// at (10 + a, 410 - o). Its pen is red; tests look at the canvas's pixels.

#include <QColor>
#include <QImage>
#include <QRect>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendfltdim.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"

struct DimPlot {
    grafon::WindowCanvas canvas{QSize(620, 420)};
    PLANSHETWINDOWS98HND* s = nullptr;
    DATAFLOATDIM* d = nullptr;

    // perPointA and perPointO: physical units per point. Titles "~" hide the
    // legend strips, so the plot keeps the whole region.
    DimPlot(unsigned long channels, int typeDraw, float perPointA, float perPointO,
            const char* titleA = "~", const char* titleO = "~", unsigned long packs = 1) {
        canvas.Image().fill(Qt::white);
        const REGIONPOINT region{10, 10, 610, 410}, a{0, 400, 600, 400}, o{0, 400, 0, 0};
        s = new PLANSHETWINDOWS98HND("plan", &region, &a, &o, 1, 1, &canvas);
        make_datafloatdim r;
        r.series = "dim";
        r.planshet = "plan";
        r.channels = uint32_t(channels);
        r.packs = uint32_t(packs);
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.penCOLOR = 0x0000FF;
        r.TYPEDRAW = typeDraw;
        r.SCALEA = perPointA / s->ResolutionA();
        r.SCALEO = perPointO / s->ResolutionO();
        r.TITLEA = titleA;
        r.TITLEO = titleO;
        r.COLORA = r.COLORO = 0;
        r.BGCOLORO = 0xC0C0C0;
        r.WIDTHA = 1;
        r.WIDTHFRAME = 2;
        for (make_font* f : {&r.fontTITLEA, &r.fontTITLEO}) {
            f->FACENAME = "courier new cyr";
            f->HEIGHT = 14;
        }
        d = Make_DataFloatDimVis(&r, false, false, false, false);
    }
    ~DimPlot() {
        delete_DATAFLOATDIM(d);
        delete_PLANSHETWINDOWS98HND(s);
    }
    void Key(const char* key, float v) { DataDrawFltDimPencil(d->PencilCurrent(), key, &v); }
    void Key(const char* key, int32_t v) { DataDrawFltDimPencil(d->PencilCurrent(), key, &v); }
    unsigned long Add(float index, const std::vector<float>& row) {
        return d->SetData(row.data(), index);
    }

    // Pixels inside the rectangle that the predicate accepts.
    template <class Pred>
    int Count(QRect r, Pred pred) const {
        int n = 0;
        r = r.intersected(canvas.Image().rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pred(QColor(canvas.Image().pixel(x, y)));
        return n;
    }
    static bool Red(QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
    static bool NotWhite(QColor c) { return (c.rgb() & 0xFFFFFF) != 0xFFFFFF; }
    int RedIn(QRect r) const { return Count(r, Red); }
    // The rightmost canvas column holding a red pixel, -1 for none.
    int RightmostRed() const {
        for (int x = canvas.Image().width() - 1; x >= 0; --x)
            if (RedIn(QRect(x, 0, 1, canvas.Image().height()))) return x;
        return -1;
    }
    int LeftmostRed() const {
        for (int x = 0; x < canvas.Image().width(); ++x)
            if (RedIn(QRect(x, 0, 1, canvas.Image().height()))) return x;
        return -1;
    }
};
