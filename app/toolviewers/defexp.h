#pragma once
// "Экспортировать . . . ": the defectoscope viewer's choice of export
// format. Closing it by its frame leaves the choice at none, so nothing is
// exported; each button sets its choice (1 LAS, 2 AGL, 3 DAT, 4 TXT) and
// closes it.

#include <QPushButton>
#include <memory>

#include "base/modaldialog.h"
#include "viewers/selectexport.h"

namespace Ui {
class TDEFEXP;
}

inline constexpr uint8_t kExportDat = 3;
inline constexpr uint8_t kExportTxt = 4;

class TDEFEXP : public TModalDialog {
    Q_OBJECT
  public:
    explicit TDEFEXP(QWidget* parent = nullptr);
    ~TDEFEXP() override;

    QPushButton* DATEX = nullptr;
    QPushButton* LASEX = nullptr;
    QPushButton* AGLEX = nullptr;
    QPushButton* TXTEX = nullptr;

    void DATEXClick() { Choose(kExportDat); }
    void LASEXClick() { Choose(kExportLas); }
    void AGLEXClick() { Choose(kExportAgl); }
    void TXTEXClick() { Choose(kExportTxt); }

    // The format the user picked, kExportNone until a button is pressed.
    uint8_t Choice() const { return choice_; }

  private:
    void Choose(uint8_t choice);

    uint8_t choice_ = kExportNone;

    std::unique_ptr<Ui::TDEFEXP> ui_;
};
