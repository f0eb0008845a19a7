#pragma once
// A float curve on a window surface, one unit per point on both axes: the
// region is 600 x 400 points at (10, 10) of a 620 x 420 canvas, so the axis
// point (a, o) of the whole region shows at (10 + a, 410 - o). Tests look at
// the canvas's pixels.

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"

struct LegendPlot {
    grafon::WindowCanvas canvas{QSize(620, 420)};
    PLANSHETWINDOWS98HND* s = nullptr;
    DATAFLOAT* c = nullptr;

    // Titles "~" hide the legend strips, so the plot keeps the whole region.
    LegendPlot(const char* plan, int typeDraw, const char* titleA = "~", const char* titleO = "~") {
        canvas.Image().fill(Qt::white);
        const REGIONPOINT region{10, 10, 610, 410}, a{0, 400, 600, 400}, o{0, 400, 0, 0};
        s = new PLANSHETWINDOWS98HND(plan, &region, &a, &o, 1, 1, &canvas);
        make_datafloat r;
        r.series = "curve";
        r.planshet = plan;
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.penCOLOR = 0;
        r.TYPEDRAW = typeDraw;
        r.SCALEA = 1.0f / s->ResolutionA();
        r.SCALEO = 1.0f / s->ResolutionO();
        r.TITLEA = titleA;
        r.TITLEO = titleO;
        for (make_font* f : {&r.fontTITLEA, &r.fontTITLEO}) {
            f->FACENAME = "courier new cyr";
            f->HEIGHT = 14;
        }
        c = Make_DataFloatVis(&r);
    }
    ~LegendPlot() {
        delete_DATAFLOAT(c);
        delete_PLANSHETWINDOWS98HND(s);
    }
    LEGENDFLT* Legend() const { return c->LegendFlt(); }
    // One float value in the setter's form.
    void Set(const char* key, float v) { DataFloatLegParam(c, key, &v); }
    void Set(const char* key, int32_t v) { DataFloatLegParam(c, key, &v); }
    void Set(const char* key, char v) { DataFloatLegParam(c, key, &v); }

    // Device point of the whole region's axis point.
    static QPoint At(int a, int o) { return {10 + a, 410 - o}; }
    QRgb Pixel(QPoint p) const { return canvas.Image().pixel(p) & 0xFFFFFF; }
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
    int Dark(QRect r) const {
        return Count(r, [](QColor c) { return qGray(c.rgb()) < 128; });
    }
    // Mostly red (a label's line) and mostly blue (its text), antialiasing
    // allowed for.
    static bool Red(QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
    static bool Blue(QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }
    // Fills the curve with a flat line at value v over [0, 600].
    void Flat(float v) {
        for (float x : {0.0f, 300.0f, 600.0f}) c->SetData(&v, x);
        c->Sorting(nullptr);
    }
};
