#pragma once
// "Сохраняемые кривые": the check list through which the user picks the
// curves of an AGL or LAS export. The caller adds one line per curve
// (AddCurve: the curve goes into ListedCurves at the line's number; AGL
// lines are "%-20.20s %-20.20s %-20.20s" of name, type word and record kind,
// LAS lines "%-20.20s" of the name), shows it and reads each line's check
// state and text. While EditAllowed is 1 (as created), a double click on a
// checked line opens TRENCURVAGL on the line's three words and writes the
// edited line back.
//
// The generated form classes stay inside savagldlg.cpp.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/modaldialog.h"

class DATA;

namespace Ui {
class TSAVAGLDLG;
class TRENCURVAGL;
}  // namespace Ui

// The three-field editor of one line of the list.
class TRENCURVAGL : public TModalDialog {
    Q_OBJECT
  public:
    explicit TRENCURVAGL(QWidget* parent = nullptr);
    ~TRENCURVAGL() override;

    QLineEdit* NameCurve = nullptr;  // "Имя"
    QComboBox* TYPECURVE = nullptr;  // "Тип": the four types, or typed text
    QComboBox* TYPEREC = nullptr;  // "Тип записи": "по глубине", "по времени"

  private:
    std::unique_ptr<Ui::TRENCURVAGL> ui_;
};

class TSAVAGLDLG : public TModalDialog {
    Q_OBJECT
  public:
    explicit TSAVAGLDLG(bool editAllowed = true, QWidget* parent = nullptr);
    ~TSAVAGLDLG() override;

    QListWidget* LISTSAVAGL = nullptr;
    QPushButton* OKBtn = nullptr;      // "Продолжить", kModalOk
    QPushButton* CancelBtn = nullptr;  // "Отменить"
    // 1: checked lines may be renamed.
    uint8_t EditAllowed = 1;
    // The curve of each line, by line number.
    std::vector<DATA*> ListedCurves;
    // Said when "Продолжить" is pressed with no line ticked, the list then
    // staying open; empty (as created): the list closes whatever is ticked.
    std::string NothingCheckedText;

    // Adds an unchecked line with its curve.
    void AddCurve(DATA* curve, const std::string& text);
    // Adds an unchecked line (ListedCurves gets a null entry).
    void AddLine(const std::string& text);
    bool Checked(int line) const;
    bool AnyChecked() const;
    std::string LineText(int line) const;

    void LISTSAVAGLDblClick();

  private:
    std::unique_ptr<Ui::TSAVAGLDLG> ui_;
};

// What an AGL export says to a list closed with no curve ticked.
inline constexpr const char* kNoAglCurveChecked =
    "Не отмечено ни одной кривой: отметьте кривые, которые нужно записать в AGL";

// What a LAS export says to the same.
inline constexpr const char* kNoLasCurveChecked =
    "Не отмечено ни одной кривой: отметьте кривые, которые нужно записать в LAS";

// The words of a line split at runs of blanks.
std::vector<std::string> SplitAglLine(const std::string& line);
