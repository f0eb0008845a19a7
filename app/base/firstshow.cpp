#include "base/firstshow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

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

namespace {

// A window shown maximized first has no size of its own to come back to:
// restored, the desktop gives it the maximized size again, its title bar
// above the screen where it cannot be caught. Whenever it comes back from
// maximized so, it takes three quarters of the screen, centred, its frame
// on it. A window the desktop restores smaller, its title bar on the
// screen, is left where it is, dragged partly off the screen or not.
class RestoredOnScreen : public QObject {
  public:
    static constexpr const char* kName = "orvik-restored-on-screen";
    explicit RestoredOnScreen(QWidget* window) : QObject(window), window_(window) {
        setObjectName(kName);
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if (window_->isMaximized()) {
                restoring_ = false;
            } else if ((change->oldState() & Qt::WindowMaximized) && event->spontaneous()) {
                // Restored by the user through the desktop (the program's
                // own showNormal and resize keep the size they ask for).
                restoring_ = true;
                placed_ = false;
            }
        }
        // The desktop's geometry for the restored window may come before
        // or after its state: each one is looked at once it has arrived,
        // until the window has been put on the screen.
        if (restoring_ && (event->type() == QEvent::WindowStateChange ||
                           event->type() == QEvent::Resize || event->type() == QEvent::Move))
            QMetaObject::invokeMethod(
                this, [this] { PutOnScreen(); }, Qt::QueuedConnection);
        return false;
    }

  private:
    void PutOnScreen() {
        if (window_->windowState() != Qt::WindowNoState || !window_->screen()) return;
        const QRect screen = window_->screen()->availableGeometry();
        const QRect frame = window_->frameGeometry();
        // Caught by its title bar and smaller than the screen, it stays as
        // the desktop put it; else it is given a size and place of its own,
        // and looked at again until one holds (the desktop's own geometry
        // may still come after it).
        if (!restoring_ || (frame.top() >= screen.top() && frame.width() < screen.width() &&
                            frame.height() < screen.height())) {
            if (placed_) restoring_ = false;
            return;
        }
        placed_ = true;
        // The frame's parts: the title bar above the client area, the
        // borders round it.
        const QPoint client = window_->geometry().topLeft() - frame.topLeft();
        const QSize borders = frame.size() - window_->size();
        const QSize size = (screen.size() * 3 / 4)
                               .expandedTo(window_->minimumSize())
                               .boundedTo(screen.size() - borders);
        QRect placed(QPoint(), size + borders);
        placed.moveCenter(screen.center());
        placed.moveTopLeft(
            QPoint(std::max(placed.left(), screen.left()), std::max(placed.top(), screen.top())));
        window_->setGeometry(QRect(placed.topLeft() + client, size));
    }

    QWidget* window_;
    bool restoring_ = false;
    bool placed_ = false;  // given a place of its own since it was restored
};

}  // namespace

void ShowMaximizedOnce(QWidget* window) {
    if (window->isWindow() &&
        !window->findChild<QObject*>(RestoredOnScreen::kName, Qt::FindDirectChildrenOnly))
        new RestoredOnScreen(window);
    window->showMaximized();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
