#include "base/dlgklbtabl.h"

#include <QTableWidgetItem>
#include <algorithm>

TDlgKlbTabl::TDlgKlbTabl(QWidget* parent) : TModalDialog(parent) {
    setupUi(this);
    setFixedSize(size());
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
    if (QTableWidgetItem* item = KlbTabl->item(row, column))
        item->setText(text);
    else
        KlbTabl->setItem(row, column, new QTableWidgetItem(text));
}
