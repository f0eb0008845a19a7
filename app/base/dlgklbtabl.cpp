/*
 * Runs a dialog around an editable table whose empty cells show a grey hint. Hints are kept in the
 * table items under a role of their own: SetCellHint stores one, and the delegate reads it back
 * when it paints, measures or edits a cell. Cell reads only the text, so a hint never comes back
 * as a value. Size the table before filling it, since writes outside it are dropped.
 */
#include "base/dlgklbtabl.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>
#include <algorithm>

namespace {

constexpr int kHintRole = Qt::UserRole + 1;

// Draws the hint of an empty cell where its text would stand, in the
// placeholder colour, and hands it to the cell's editor.
class HintDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class paints first: it fills the background and the selection, which would
        // otherwise cover the hint.
        QStyledItemDelegate::paint(painter, option, index);
        const QString hint = ShownHint(index);
        if (hint.isEmpty()) return;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const int margin = TextMargin(option);
        painter->drawText(
            option.rect.adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(hint, Qt::ElideRight, option.rect.width() - 2 * margin));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString hint = ShownHint(index);
        // A hint 90 pixels wide with a margin of 3 asks for 96, as paint takes the margin off both
        // sides before it elides.
        if (!hint.isEmpty())
            size.setWidth(std::max(
                size.width(), option.fontMetrics.horizontalAdvance(hint) + 2 * TextMargin(option)));
        return size;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        // Set even when the cell has a text: QLineEdit shows a placeholder only while it is empty,
        // so the hint appears once the user clears the text.
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setPlaceholderText(index.data(kHintRole).toString());
    }

  private:
    static QString ShownHint(const QModelIndex& index) {
        return index.data(Qt::DisplayRole).toString().isEmpty() ? index.data(kHintRole).toString()
                                                                : QString();
    }
    // The room an item view leaves on each side of a cell's text.
    static int TextMargin(const QStyleOptionViewItem& option) {
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        return style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1
                     : 3;
    }
};

}  // namespace

TDlgKlbTabl::TDlgKlbTabl(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    setFixedSize(size());
    // The view does not take ownership of a delegate; having KlbTabl as its parent is what gets it
    // deleted.
    KlbTabl->setItemDelegate(new HintDelegate(KlbTabl));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgKlbTabl::SetColCount(int columns) {
    KlbTabl->setColumnCount(std::max(columns, 1));
}

void TDlgKlbTabl::SetRowCount(int rows) {
    KlbTabl->setRowCount(std::max(rows, 1));
}

int TDlgKlbTabl::ColCount() const {
    return KlbTabl->columnCount();
}

int TDlgKlbTabl::RowCount() const {
    return KlbTabl->rowCount();
}

QString TDlgKlbTabl::Cell(int column, int row) const {
    const QTableWidgetItem* item = KlbTabl->item(row, column);
    return item ? item->text() : QString();
}

void TDlgKlbTabl::SetCell(int column, int row, const QString& text) {
    if (column < 0 || row < 0 || column >= ColCount() || row >= RowCount()) return;
    // An existing item is reused, because a new one would lose the hint stored in it.
    if (QTableWidgetItem* item = KlbTabl->item(row, column))
        item->setText(text);
    else
        KlbTabl->setItem(row, column, new QTableWidgetItem(text));
}

void TDlgKlbTabl::SetCellHint(int column, int row, const QString& hint) {
    if (column < 0 || row < 0 || column >= ColCount() || row >= RowCount()) return;
    QTableWidgetItem* item = KlbTabl->item(row, column);
    // A cell never written has no item; it gets one without text to carry the hint, so Cell still
    // reads it as empty.
    if (!item) {
        item = new QTableWidgetItem;
        KlbTabl->setItem(row, column, item);
    }
    item->setData(kHintRole, hint);
}

QString TDlgKlbTabl::CellHint(int column, int row) const {
    const QTableWidgetItem* item = KlbTabl->item(row, column);
    return item ? item->data(kHintRole).toString() : QString();
}
