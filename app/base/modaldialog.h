#pragma once
// Base of the small modal dialogs: "OK" ends with result 1 and "Cancel", Esc
// or the close box with 2, the numbers the callers compare against; a dialog
// without an owner opens in the middle of the screen.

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
