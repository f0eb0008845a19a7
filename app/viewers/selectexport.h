#pragma once
// "Экспортировать в . . . . .": the choice between a LAS and an AGL export.
// Creating the dialog sets ExportChoice to 0, so closing it by its frame
// exports nothing; each button sets its choice and closes it.

#include <QPushButton>
#include <cstdint>
#include <memory>

#include "base/modaldialog.h"

namespace Ui {
class TSELECTEXPORT;
}

// The export format chosen: 0 none, 1 LAS, 2 AGL (3 DAT and 4 TXT in the
// four-way choice of the defectoscope viewer).
extern uint8_t ExportChoice;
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

  private:
    std::unique_ptr<Ui::TSELECTEXPORT> ui_;
};
