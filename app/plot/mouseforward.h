#pragma once
// The plot boxes' mouse events handed to press, move and release handlers
// in the form the window's handlers take (button, modifiers, x, y).

#include <QEvent>
#include <QMouseEvent>

// True when the event was a press, move or release and went to a handler.
template <class Down, class Move, class Up>
bool ForwardMouse(QEvent* event, Down&& down, Move&& move, Up&& up) {
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        return false;
    auto* m = static_cast<QMouseEvent*>(event);
    const QPoint p = m->position().toPoint();
    if (t == QEvent::MouseButtonPress)
        down(m->button(), m->modifiers(), p.x(), p.y());
    else if (t == QEvent::MouseMove)
        move(m->buttons(), p.x(), p.y());
    else
        up(m->button(), m->modifiers(), p.x(), p.y());
    return true;
}
