#pragma once
// "Экспортировать в . . . . .": the choice between a LAS and an AGL export.
// Closing it by its frame leaves the choice at none, so nothing is exported;
// each button sets its choice and closes it.

#include <QPushButton>
#include <cstdint>
#include <memory>

#include "base/modaldialog.h"

namespace Ui {
class TSELECTEXPORT;
}

// The export format chosen: 0 none, 1 LAS, 2 AGL (3 DAT and 4 TXT in the
// four-way choice of the defectoscope viewer).
inline constexpr uint8_t kExportNone = 0;
inline constexpr uint8_t kExportLas = 1;
inline constexpr uint8_t kExportAgl = 2;

class TSELECTEXPORT : public TModalDialog {
    Q_OBJECT
  public:
    explicit TSELECTEXPORT(QWidget* parent = nullptr);
    ~TSELECTEXPORT() override;

    QPushButton* LASEX = nullptr;
    QPushButton* AGLEX = nullptr;

    void LASEXClick();
    void AGLEXClick();

    // The format the user picked, kExportNone until a button is pressed.
    uint8_t Choice() const { return choice_; }

  private:
    uint8_t choice_ = kExportNone;
    std::unique_ptr<Ui::TSELECTEXPORT> ui_;
};
