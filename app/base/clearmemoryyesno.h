#pragma once
// "Очистка памяти": the red warning before an instrument's memory is erased;
// result 1 ("Да") means go ahead. "Нет" is the default button, so that a
// stray Enter keeps the memory; Enter on the button that has the focus
// presses that one, as in the message boxes.

#include "base/modaldialog.h"
#include "base/ui_clearmemoryyesno.h"

class TCLEARMEMORYYESNO : public TModalDialog, public Ui::TCLEARMEMORYYESNO {
    Q_OBJECT
  public:
    explicit TCLEARMEMORYYESNO(QWidget* parent = nullptr);
    ~TCLEARMEMORYYESNO() override;
};

// Shows the warning (no owner) and destroys it: true on "Да".
bool AskClearMemory();

// What a clear the user declined tells, where the outcome of a clear is
// told.
inline constexpr const char* kMemoryNotCleared = "Память не очищена";
