#pragma once
// A read-only memo of a text table (the calibration table of the live
// tests): it asks for the width of its widest line, so that a window with
// room to spare shows every column whole beside the plot, and shrinks with
// a scroll bar only where the window is too narrow for it.

#include <QPlainTextEdit>

class TableMemo : public QPlainTextEdit {
  public:
    explicit TableMemo(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The width the widest line of the text needs in the memo, frame and
    // scroll bar included.
    int WidthOfText() const;
};
