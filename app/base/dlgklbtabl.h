#pragma once
// "Данные калибровки": the editable table KlbTabl (no fixed rows or columns,
// cells addressed as (column, row)) with "Продолжить" (1) and "Отменить" (2).
// The caller sizes and fills the table, may change the caption and give the
// cells the engineer types a hint, shows the dialog and reads the cells back
// after "Продолжить".

#include <QString>

#include "base/modaldialog.h"
#include "base/ui_dlgklbtabl.h"

class TDlgKlbTabl : public TModalDialog, public Ui::TDlgKlbTabl {
    Q_OBJECT
  public:
    explicit TDlgKlbTabl(QWidget* parent = nullptr);

    // The table's size; a count below 1 is taken as 1.
    void SetColCount(int columns);
    void SetRowCount(int rows);
    int ColCount() const;
    int RowCount() const;
    // Cell (column, row); outside the table a read gives an empty text and a
    // write does nothing.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // What the cell takes ("давление, МПа"): shown in grey while the cell is
    // empty, and in its editor until a text is typed; never a text of the
    // cell. A column is at least as wide as the hints of its empty cells.
    void SetCellHint(int column, int row, const QString& hint);
    QString CellHint(int column, int row) const;
};
