#pragma once
// Driving the survey window's plot with real mouse and key events.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <optional>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "survey/realtime_survey_tool.h"

namespace pointertest {

inline std::unique_ptr<TREALTIME_SURVEY_TOOL> Shown(TREALTIME_SURVEY_TOOL* w) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
}

inline DATAFLOAT* CurveOf(TREALTIME_SURVEY_TOOL* w, const std::string& caption) {
    return FindNamedAs<DATAFLOAT>(caption + "&" + w->PlotPlanName());
}

inline void Mouse(QWidget* box, QEvent::Type type, QPoint p, Qt::MouseButton button,
                  Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, p, box->mapToGlobal(p), button, held, mods);
    QApplication::sendEvent(box, &e);
}

inline void Click(QWidget* box, QPoint p, Qt::MouseButton button,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(box, QEvent::MouseButtonPress, p, button, button, mods);
    Mouse(box, QEvent::MouseButtonRelease, p, button, Qt::NoButton, mods);
}

inline void MoveTo(QWidget* box, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
    Mouse(box, QEvent::MouseMove, p, Qt::NoButton, held);
}

// A key as the platform delivers it, with the key code and text of the
// active layout and the key's native code.
inline void Key(QWidget* target, QEvent::Type type, int key, const QString& text = {},
                quint32 scanCode = 0, bool autoRepeat = false) {
    QKeyEvent e(type, key, Qt::NoModifier, scanCode, 0, 0, text, autoRepeat);
    QApplication::sendEvent(target, &e);
}

// The first point of the paint box (on a 4-pixel grid) whose pick answers
// the test.
inline std::optional<QPoint> FindPoint(
    const std::string& plan, QWidget* box,
    const std::function<bool(const std::vector<PickEntry>&)>& ok) {
    for (int x = 0; x < box->width(); x += 4)
        for (int y = 0; y < box->height(); y += 4) {
            HitQuery q;
            q.kind = 1;
            q.x = x;
            q.y = y;
            if (ok(PickPlanObject(plan, true, q))) return QPoint(x, y);
        }
    return std::nullopt;
}

// The point of a curve at index x, in the paint box.
inline QPoint CurvePoint(DATAFLOAT* c, float x) {
    PLANSHET* s = c->PlanshetCurrent();
    const float v = c->Value(x, 1);
    const POSITIONPOINT p = s->ConvertAO2Abs(c->Phys2PointA(x, s, 0), c->Phys2PointO(v, s, 0));
    return {p.x, p.y};
}

}  // namespace pointertest
