#pragma once
// A shown "Данные" viewer (1600 × 900) of a КЕБ record of `points` (a
// million unless told) one-second points a curve, its first curve the time
// and the others smooth signals with a little noise: every curve drawn,
// fitted to its values, and the window showing 1/pages of the record. With
// all, the eight curves of "/all"; else the three of a plain read.

#include <QApplication>
#include <cmath>

#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

inline constexpr int kFilledViewerPoints = 1000000;

inline TDATADEVVIS* MakeFilledViewer(bool all, double pages, int points = kFilledViewerPoints) {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    DeviceModelName = "КЕБ";
    CommandLineOptions = all ? "/all" : "";
    RecordInHand.RecordTitle = "bench";
    auto* v = new TDATADEVVIS;
    v->setWindowState(Qt::WindowNoState);
    v->resize(1600, 900);
    v->show();
    QApplication::processEvents();
    PLANSHET* s = v->ViewPlanshet();
    int k = 0;
    for (OBJ* o : v->OwnObjects()) {
        auto* c = dynamic_cast<DATAFLOAT*>(o);
        if (!c) continue;
        float lo = 3.4e38f, hi = -3.4e38f;
        for (int i = 0; i < points; ++i) {
            const float minutes = float(i / 60.0);
            float value =
                k == 0 ? minutes
                       : float(100 * (k + 1) * (1 + std::sin(i * 0.001 + k)) + (i * 7919 % 13));
            c->SetData(&value, minutes);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
        DrawBlockFlt* b = c->Block();
        if (b->TYPEDRAW == 1) b->TYPEDRAW = 7;
        b->BEGGRENA = 0;
        b->SCALEA = float(*c->MaxIndex() / pages / (s->LengthAbsciss() * s->ResolutionA()));
        b->BEGGRENO = lo;
        b->SCALEO = float((hi - lo + 1) / (s->LengthOrdinat() * s->ResolutionO()));
        ++k;
    }
    v->FullRedraw();
    return v;
}
