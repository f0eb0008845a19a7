#pragma once
// "Калибровки - Данные": what the save button of a live-test window does.
// "Сохранить калибровку на диск" ends with result 1; the other three tell
// the mode of what follows by ModeChosen (3 write into the instrument, 4
// erase it there, 2 save the recorded data) and end with result 2. The close
// box and Escape end with result 2 as well, but tell no mode and choose
// nothing, so a caller never takes them for "Сохранить данные"; ClosedByFrame
// tells the close box from Escape.

#include <cstdint>

#include "base/modaldialog.h"
#include "livetest/ui_savklbdat.h"

enum class KlbDataChoice { None, SaveCalibration, WriteToDevice, EraseInDevice, SaveData };

class TSAVEKLBDAT : public TModalDialog, public Ui::TSAVEKLBDAT {
    Q_OBJECT
  public:
    explicit TSAVEKLBDAT(QWidget* parent = nullptr);
    ~TSAVEKLBDAT() override;

    // The button that ended the dialog; None for the close box and Escape.
    KlbDataChoice Choice() const { return choice_; }
    // Whether the frame's close box ended the dialog.
    bool ClosedByFrame() const { return closedByFrame_; }

  signals:
    void ModeChosen(uint8_t mode);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Choose(KlbDataChoice choice, int mode);
    KlbDataChoice choice_ = KlbDataChoice::None;
    bool closedByFrame_ = false;
};
