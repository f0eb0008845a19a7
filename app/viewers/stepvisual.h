#pragma once
// "Шаг отбражения": the range, step and columns of a curve text table. It has
// only "Продолжить"; however it is closed, the caller goes on with the texts
// it holds.

#include "base/modaldialog.h"
#include "viewers/ui_stepvisual.h"

class TSTEPVISUAL : public TModalDialog, public Ui::TSTEPVISUAL {
    Q_OBJECT
  public:
    explicit TSTEPVISUAL(QWidget* parent = nullptr);
    ~TSTEPVISUAL() override;
};
