#pragma once
// "Очистка памяти": the red warning before an instrument's memory is erased;
// result 1 ("Да") means go ahead. "Нет" is the default button, so that a
// stray Enter keeps the memory.

#include "base/modaldialog.h"
#include "base/ui_clearmemoryyesno.h"

class TCLEARMEMORYYESNO : public TModalDialog, public Ui::TCLEARMEMORYYESNO {
    Q_OBJECT
  public:
    explicit TCLEARMEMORYYESNO(QWidget* parent = nullptr);
    ~TCLEARMEMORYYESNO() override;
};
