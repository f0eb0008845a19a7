#pragma once
// Base of the small modal dialogs: "OK" ends with result 1 and "Cancel", Esc
// or the close box with 2, the numbers the callers compare against; a dialog
// without an owner opens in the middle of the screen.
//
// Enter in a field presses the button the form marks as its default, and
// no other: a dialog whose form marks none has none (Qt would make its
// first push button the default one, so that Enter in any field saved or
// wrote something the user never pressed). A focused button is pressed by
// Enter all the same (base/buttonkeys.h).

#include <QDialog>

inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

class TModalDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TModalDialog(QWidget* parent = nullptr);

    // Runs the dialog modally; kModalOk or kModalCancel.
    int ShowModal();
    // The result of the last ShowModal (0 before the first).
    int ModalResult() const { return modalResult_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    int modalResult_ = 0;
};
