#pragma once
// "Сохраняемые кривые": the check list through which the user picks the
// curves of an AGL export. The caller fills LISTSAVAGL with one line per
// curve ("%-20.20s %-20.20s %-20.20s": name, type word, record kind) and
// keeps its own table of curves by line number; after ShowModal returns
// kModalOk it reads each line's check state and text. With renaming allowed,
// a double click on a checked line opens TRENCURVAGL on the line's three
// words and writes the edited line back.
//
// The generated form classes stay inside savagldlg.cpp.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "base/modaldialog.h"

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

    QLineEdit* NAMECURV = nullptr;
    QLineEdit* TYPECURV = nullptr;
    QLineEdit* KINDCURV = nullptr;

  private:
    std::unique_ptr<Ui::TRENCURVAGL> ui_;
};

class TSAVAGLDLG : public TModalDialog {
    Q_OBJECT
  public:
    explicit TSAVAGLDLG(bool allowRename, QWidget* parent = nullptr);
    ~TSAVAGLDLG() override;

    QListWidget* LISTSAVAGL = nullptr;
    QPushButton* OKBtn = nullptr;      // "Продолжить", kModalOk
    QPushButton* CancelBtn = nullptr;  // "Закрыть"

    // Adds an unchecked line.
    void AddLine(const std::string& text);
    bool Checked(int line) const;
    std::string LineText(int line) const;

    void LISTSAVAGLDblClick();

  private:
    std::unique_ptr<Ui::TSAVAGLDLG> ui_;
    bool allowRename_;
};

// The words of a line split at runs of blanks.
std::vector<std::string> SplitAglLine(const std::string& line);
