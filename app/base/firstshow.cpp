#include "base/firstshow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void TakeMaximizedGeometry(QWidget* window) {
    if (!window->isWindow()) return;
    window->winId();  // its window, to learn the frame's margins
    QScreen* s = window->screen();
    const QWindow* w = window->windowHandle();
    if (s && w) window->setGeometry(s->availableGeometry().marginsRemoved(w->frameMargins()));
    // What showing does first: the style's polish, then the layout.
    window->ensurePolished();
    if (QLayout* l = window->layout()) l->activate();
}

void ShowMaximizedOnce(QWidget* window) {
    window->showMaximized();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
