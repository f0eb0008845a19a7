/*
 * Sizes a text table so that its widest line fits, within half the width of the window around it.
 * sizeHint works the width out from the text and the window; a changed text, a show in a new
 * window and a resize of that window all call updateGeometry, so the layout asks for the hint
 * again.
 */
#include "livetest/tablememo.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <algorithm>

TableMemo::TableMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // A new table may be wider or narrower: the layout asks again.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
}

int TableMemo::WidthOfText() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        widest = std::max(widest, metrics.horizontalAdvance(b.text()));
    const int margins = int(2 * document()->documentMargin()) + 2 * frameWidth();
    return widest + margins + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
           metrics.averageCharWidth();
}

QSize TableMemo::sizeHint() const {
    const QSize own = QPlainTextEdit::sizeHint();
    // In a window 1000 wide, a table needing 700 asks for 500 and one needing 300 asks for 300,
    // unless the base hint is larger. A memo that is itself a window has no half to keep to.
    const int half = isWindow() ? WidthOfText() : window()->width() / 2;
    return {std::max(own.width(), std::min(WidthOfText(), half)), own.height()};
}

void TableMemo::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // The half of the window it may ask for changes with the window.
    if (!isWindow() && watchedWindow_ != window()) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
        updateGeometry();
    }
}

bool TableMemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) updateGeometry();
    return QPlainTextEdit::eventFilter(watched, event);
}
