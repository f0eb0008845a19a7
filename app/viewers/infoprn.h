#pragma once
// "Сопроводительная информация": the place texts and the comment printed in
// the header band of a viewer's print. "Применить" prints the header,
// "Отмена" prints without one.

#include "base/modaldialog.h"
#include "viewers/ui_infoprn.h"

class TINFOPRN : public TModalDialog, public Ui::TINFOPRN {
    Q_OBJECT
  public:
    explicit TINFOPRN(QWidget* parent = nullptr);
    ~TINFOPRN() override;
};
