#pragma once
// A read-only memo of a text table (the calibration table of the live
// tests): it asks for the width of its widest line, up to half its window's
// width, so that a grown window shows every column whole beside the plot
// while a small one leaves the plot its share; the rest scrolls.

#include <QPlainTextEdit>

class TableMemo : public QPlainTextEdit {
  public:
    explicit TableMemo(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The width the widest line of the text needs in the memo, frame and
    // scroll bar included.
    int WidthOfText() const;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* watchedWindow_ = nullptr;
};
