#pragma once
// A shown ФЕЛ-А window of known samples for the mouse, key and decay tests:
// samples at minutes 0..100 (element i + 1 the sample i); "БД" channel 0 is 17 and channel c > 0 is
// c * sample; "МД" channel c is c + sample; "T" 21.456, "TP" 30, "P" over
// minutes −5..50 (10 + 0.02 * minute), "Время" the minute. Every series
// one minute a millimetre from minute 0; each float curve's values at a
// height of their own, so a press finds the one it aims at.

#include "../viewers/editing_support.h"
#include "base/userio.h"
#include "defectoscope_support.h"
#include "grafon/datafloatdimvis.h"

namespace deftest {

using namespace editingtest;

inline QPointer<TDATVIS_DEFORP> ShownFelA(const std::string& title = "E") {
    QPointer<TDATVIS_DEFORP> v = MakeDefectoscope("ФЕЛ-А", false, title);
    ShowAt(v);
    FillCoil(*v, "БД", 101, [](int i, int c) { return c == 0 ? 17.0f : float(c * i); });
    FillCoil(*v, "МД", 101, [](int i, int c) { return float(c + i); });
    auto fill = [&](const char* name, int from, int to, float (*value)(int)) {
        DATAFLOAT* c = v->Curve(name);
        for (int i = from; i <= to; ++i) {
            const float y = value(i);
            c->SetData(&y, float(i));
        }
    };
    fill("Время", 0, 100, [](int i) { return float(i); });
    fill("T", 0, 100, [](int) { return 21.456f; });
    fill("TP", 0, 100, [](int) { return 30.0f; });
    fill("P", -5, 50, [](int i) { return 10 + 0.02f * i; });
    // Each curve's lowest value this far up the plot.
    const std::pair<const char*, float> heights[] = {{"Время", 0.05f}, {"A1", 0.15f},
                                                     {"A2", 0.25f},    {"T", 0.4f},
                                                     {"P", 0.55f},     {"TP", 0.7f}};
    PLANSHET* s = v->ViewPlanshet();
    for (const auto& [name, part] : heights) {
        const float mm = part * s->LengthOrdinat() * s->ResolutionO();
        DATAFLOAT* c = v->Curve(name);
        DrawBlockFlt* b = c->Block();
        b->BEGGRENA = 0;
        b->SCALEA = 1;
        b->SCALEO = 0.25f;
        const float low = name == std::string("A2") ? 0.0f : DATAFLOAT::ReadValue(c->MinValue());
        b->BEGGRENO = low - mm * b->SCALEO;
    }
    for (DATAFLOATDIM* coil : {v->BigCoil(), v->SmallCoil()}) {
        DrawBlockFltDim* b = DrawBlockDimOf(coil->PencilCurrent());
        b->BEGGRENA = 0;
        b->SCALEA = 1;
    }
    v->FullRedraw();
    return v;
}

// A box point at minute on curve name, on its line.
inline QPoint OnCurve(TDATVIS_DEFORP* v, const char* name, float minute) {
    DATAFLOAT* c = v->Curve(name);
    return At(c, minute, DATAFLOAT::ReadValue(c->GetData(minute, 1)));
}

inline void DoubleClick(QWidget* box, QPoint p) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), box->mapToGlobal(QPointF(p)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

}  // namespace deftest
