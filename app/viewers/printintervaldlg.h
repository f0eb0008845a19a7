#pragma once
// "Печать": whether a marked interval is fitted on one page ("Да") or printed
// at the window's scale page after page ("Нет").

#include "base/modaldialog.h"
#include "viewers/ui_printintervaldlg.h"

class TPRINTINTERVALDLG : public TModalDialog, public Ui::TPRINTINTERVALDLG {
    Q_OBJECT
  public:
    explicit TPRINTINTERVALDLG(QWidget* parent = nullptr);
    ~TPRINTINTERVALDLG() override;
};
