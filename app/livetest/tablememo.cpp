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
    return {std::max(own.width(), WidthOfText()), own.height()};
}
