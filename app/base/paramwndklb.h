#pragma once
// "Параметры калибровки давления": the numbers of temperature and pressure
// steps of a pressure calibration run, typed into LabelStepT and LabelStepP
// (both empty when the dialog opens). "Продолжить" ends with 1, "Отменить"
// with 2; the caller reads the two texts itself (ReadStepCount).

#include <QString>
#include <optional>
#include <string>

#include "base/modaldialog.h"
#include "base/ui_paramwndklb.h"

class TPARAMWNDKLB : public TModalDialog, public Ui::TPARAMWNDKLB {
    Q_OBJECT
  public:
    explicit TPARAMWNDKLB(QWidget* parent = nullptr);
};

// The most steps a count may give: a table far beyond any calibration run
// would only exhaust the grid and the sheet.
inline constexpr long kMaxCalibrationSteps = 1000;

// A step count as the edits give it: the first nine characters read as a
// decimal integer with an optional sign, blanks around it allowed. A count
// that is not such a number, or lies outside 1 .. kMaxCalibrationSteps,
// gives nothing and *fault says why (in Russian, naming the field).
std::optional<int> ReadStepCount(const QString& text, const std::string& field, std::string* fault);

// Shows the dialog until it holds two step counts (a count that is not one
// is told and the dialog shown again with the texts typed); false when it is
// closed other than with "Продолжить".
bool AskStepCounts(QWidget* parent, TPARAMWNDKLB& dialog, int& temperatureSteps,
                   int& pressureSteps);
