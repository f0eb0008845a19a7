#pragma once
// "Колибровка давления": the start pressure and the step of the pressure
// rows. The caller puts its texts into BEGPRESS and STEPPRESS and, on result
// 1 ("Применить"), reads them back.

#include "base/modaldialog.h"
#include "livetest/ui_adjustpress.h"

class TADJPRESS : public TModalDialog, public Ui::TADJPRESS {
    Q_OBJECT
  public:
    explicit TADJPRESS(QWidget* parent = nullptr);
    ~TADJPRESS() override;
};
