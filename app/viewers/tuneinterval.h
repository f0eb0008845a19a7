#pragma once
// The dialog in which the user sets the ends of one depth-linking interval on
// the depth curve, element by element: "ОТ" and "ДО" with the time and depth
// of each end, up-down buttons that move an end by one element within the
// curve's points, "Применить" and "Отменить". The caller sets the caption,
// DepthCurve and the two elements, calls ShowElements, shows it modally and
// on "Применить" reads the elements back.

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <string>

#include "base/modaldialog.h"

class DATAFLOAT;

namespace Ui {
class TTUNEINTERVAL;
}

class TTUNEINTERVAL : public TModalDialog {
    Q_OBJECT
  public:
    explicit TTUNEINTERVAL(QWidget* parent = nullptr);
    ~TTUNEINTERVAL() override;

    QLabel* TIMEBEG = nullptr;
    QLabel* DEPTHBEG = nullptr;
    QLabel* TIMEEND = nullptr;
    QLabel* DEPTHEND = nullptr;
    QWidget* INCDECBEG = nullptr;
    QWidget* INCDECEND = nullptr;
    QPushButton* OKBtn = nullptr;      // "Применить", result 1
    QPushButton* CancelBtn = nullptr;  // "Отменить", result 2

    DATAFLOAT* DepthCurve = nullptr;
    unsigned long BeginElement = 0;
    unsigned long EndElement = 0;

    // next: the right button. An end moves within 1 .. count - 1 of
    // DepthCurve; a click at a bound changes nothing.
    void INCDECBEGClick(bool next);
    void INCDECENDClick(bool next);
    // The four texts of the two elements.
    void ShowElements();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::TTUNEINTERVAL> ui_;
};

// "%02dд:%02dч:%02dм:%02dс" of minutes, and "%0.2fм" of metres.
std::string IntervalTimeText(double minutes);
std::string IntervalDepthText(double metres);
