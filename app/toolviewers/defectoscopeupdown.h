#pragma once
// The up-down arrows beside a channel box: a click reads the number the box
// holds, steps it by one inside 0..Maximum (the box then shows the result)
// and reports the click. Without a box only the step is reported.

#include <QWidget>

class QLineEdit;

class ChannelUpDown : public QWidget {
    Q_OBJECT
  public:
    explicit ChannelUpDown(QWidget* parent = nullptr);

    void Associate(QLineEdit* box) { box_ = box; }
    int Maximum() const { return max_; }
    void SetMaximum(int max) { max_ = max; }
    // One step up (+1) or down (−1), as a click on an arrow.
    void Step(int by);

  signals:
    void clicked();
    // +1 for the up arrow, −1 for the down arrow.
    void stepped(int by);

  private:
    QLineEdit* box_ = nullptr;
    int max_ = 26;
};
