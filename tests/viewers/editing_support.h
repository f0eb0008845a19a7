#pragma once
// A shown device-data viewer of known curves, and real mouse and key events
// on it, for the editing tests.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <cmath>
#include <vector>

#include "grafon/canvaswidget.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/intervalmarks.h"
#include "viewer_support.h"

namespace editingtest {

using namespace viewertest;

// A КЕБ viewer at 900 x 600 whose curves hold minutes 0..100: "Время" the
// minute, P 10 + 0.02 * minute, T 20 (hidden, as a gauge record starts);
// one minute a millimetre, P's values 8 to about 21 across the plot.
// Shows the viewer at 900 x 600 with those of its curves filled.
inline void ShowFilled(CurveViewer* v, std::initializer_list<const char*> names) {
    v->setWindowState(Qt::WindowNoState);
    v->resize(900, 600);
    v->show();
    QApplication::processEvents();
    for (const char* name : names) {
        DATAFLOAT* c = v->Curve(name);
        c->TypeIndex("время");
        for (int i = 0; i <= 100; ++i) {
            const float x = float(i);
            const float value = name[0] == 'P' ? 10 + 0.02f * x : name[0] == 'T' ? 20.0f : x;
            c->SetData(&value, x);
        }
        DrawBlockFlt* b = c->Block();
        b->BEGGRENA = 0;
        b->SCALEA = 1.0f;
        b->BEGGRENO = 8;
        b->SCALEO = 0.1f;
    }
    v->FullRedraw();
}

inline QPointer<TDATADEVVIS> Shown(const std::string& title = "E") {
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", false, title);
    ShowFilled(v, {"Время", "P", "T"});
    return v;
}

// The box point of a curve's point (minute, value).
inline QPoint At(DATAFLOAT* c, float minute, float value) {
    PLANSHET* s = c->PlanshetCurrent();
    const POSITIONPOINT p =
        s->ConvertAO2Rel(c->Phys2PointA(minute, s, 0), c->Phys2PointO(value, s, 0));
    return {p.x, p.y};
}

// A box point at the abscissa point a, high above every curve.
inline QPoint Empty(CurveViewer* v, int a) {
    PLANSHET* s = v->ViewPlanshet();
    const POSITIONPOINT p = s->ConvertAO2Rel(a, s->LengthOrdinat() * 9 / 10);
    return {p.x, p.y};
}
inline QPoint EmptyAt(CurveViewer* v, float minute) {
    DATAFLOAT* t = v->Curve("Время");
    return Empty(v, t->Phys2PointA(minute, t->PlanshetCurrent(), 0));
}

inline void Mouse(CurveViewer* v, QEvent::Type type, QPoint p, Qt::MouseButton button,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove        ? Qt::MouseButtons(button)
                                                                     : Qt::MouseButtons(button);
    QWidget* box = v->PaintBox();
    QMouseEvent e(type, QPointF(p), box->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    QApplication::sendEvent(box, &e);
}
inline void Click(CurveViewer* v, QPoint p, Qt::MouseButton button,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(v, QEvent::MouseButtonPress, p, button, mods);
    Mouse(v, QEvent::MouseButtonRelease, p, button, mods);
}
// Press at from, move to to and release there, the modifiers held throughout
// unless the release has its own.
inline void Drag(CurveViewer* v, QPoint from, QPoint to, Qt::MouseButton button,
                 Qt::KeyboardModifiers mods, Qt::KeyboardModifiers releaseMods) {
    Mouse(v, QEvent::MouseButtonPress, from, button, mods);
    Mouse(v, QEvent::MouseMove, (from + to) / 2, button, mods);
    Mouse(v, QEvent::MouseMove, to, button, mods);
    Mouse(v, QEvent::MouseButtonRelease, to, button, releaseMods);
}

// A key as the keyboard gives it: key is Qt's code of the character typed
// (a Cyrillic letter under the Russian layout).
inline void Key(QWidget* w, int key, const QString& text,
                Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline std::vector<float> Marks(DATAFLOAT* c) {
    std::vector<float> out;
    for (LABELINTERV* m : SortedMarks(*c)) out.push_back(m->First);
    return out;
}

// Adds a mark at exactly the minute on the curve, however near another.
inline LABELINTERV* MarkAt(DATAFLOAT* c, float minute, const char* text = "") {
    static uint32_t counter = 1000000;
    ToggleMark(*c, *c->PlanshetCurrent(), -100000, true, counter);
    LINK* link = c->LinkCurrent();
    auto* m = static_cast<LABELINTERV*>(*link->GetLabel(link->NumbElements() - 1));
    m->First = m->Second = minute;
    link->SetIndex(minute, link->NumbElements() - 1);
    m->SetText(text);
    return m;
}

struct Points {
    std::vector<float> index, value;
    bool operator==(const Points&) const = default;
};
inline Points PointsOf(DATAFLOAT* c) {
    Points p;
    for (unsigned long i = 1; i < c->NumbElements(); ++i) {
        p.index.push_back(c->GetIndex(i, 1));
        p.value.push_back(DATAFLOAT::ReadValue(c->GetData(i, 1)));
    }
    return p;
}

}  // namespace editingtest
