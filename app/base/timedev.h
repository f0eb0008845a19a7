#pragma once
// "Время": the instrument's clock as read (editable) above the computer's clock
// (read-only), under them DeviceStatus, which says why the instrument's row is
// empty when its clock could not be read; "Установить" (result 1) or
// "Пропустить" (result 2). The clock procedure of the device actions fills and
// reads it.

#include "base/modaldialog.h"
#include "base/ui_timedev.h"

class TTIMEDEV : public TModalDialog, public Ui::TTIMEDEV {
    Q_OBJECT
  public:
    explicit TTIMEDEV(QWidget* parent = nullptr);
    ~TTIMEDEV() override;
};
