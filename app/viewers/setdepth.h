#pragma once
// "Установка параметров": the start depth and the quantisation step a depth
// recorder is set up with. No logic of its own: the caller fills SENS, shows
// it modally and reads both texts back whichever button closed it.
//
// The form's generated class stays inside setdepth.cpp so that callers in
// other subsystems include this header without it.

#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "base/modaldialog.h"

namespace Ui {
class TSETDEPTH;
}

class TSETDEPTH : public TModalDialog {
    Q_OBJECT
  public:
    explicit TSETDEPTH(QWidget* parent = nullptr);
    ~TSETDEPTH() override;

    // "Глубина, (м)", designed text "0".
    QLineEdit* DEPTH = nullptr;
    // "Шаг квантования, (см)".
    QLineEdit* SENS = nullptr;
    QPushButton* OKBtn = nullptr;      // "Применить", result 1
    QPushButton* CancelBtn = nullptr;  // "Пропустить", result 2

  private:
    std::unique_ptr<Ui::TSETDEPTH> ui_;
};
