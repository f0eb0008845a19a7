#pragma once
// "Введите число": one edit for a number and "Применить"/"Отменить". The caller
// may replace the caption with its question, puts a starting text into NUMBER,
// and on result 1 reads and converts the text itself.

#include "base/modaldialog.h"
#include "base/ui_inputnumber.h"

class TInputNumber : public TModalDialog, public Ui::TInputNumber {
    Q_OBJECT
  public:
    explicit TInputNumber(QWidget* parent = nullptr);
    ~TInputNumber() override;

  protected:
    // The caller's caption is the question: the dialog widens to show it whole.
    void changeEvent(QEvent* e) override;
};

// The form a caller made; cleared when that form is destroyed. Nothing in
// the program reads it; it names that window for whoever looks from outside,
// as the tests do.
extern TInputNumber* InputNumber;
