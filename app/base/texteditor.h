#pragma once
// The program's own plain-text editor for the files it writes in Windows-1251
// (calibration files, protocols, reports): it loads a file, lets the user
// change it and saves it back in the same encoding and line ends. Modal where
// the program waits for the user to finish, non-modal where it only shows a
// file. Callers go through Io().editText so that tests can stand in for it.

#include <QDialog>
#include <filesystem>

#include "base/edittextfile.h"
#include "base/ui_texteditor.h"

class TTextEditor : public QDialog, public Ui::TTextEditor {
    Q_OBJECT
  public:
    explicit TTextEditor(QWidget* parent = nullptr);

    // Reads the file; a missing file gives an empty text and is made by the
    // first save. False (and nothing loaded) when the file cannot be read.
    bool LoadFile(const std::filesystem::path& file);
    // Writes the text back; false, after telling the user, when it cannot.
    bool SaveFile();

    const std::filesystem::path& FileName() const { return file_; }
    bool Modified() const { return Editor->document()->isModified(); }

  public slots:
    void SaveBtnClick();

  protected:
    // Closing with unsaved changes asks whether to save them.
    void done(int r) override;

  private:
    std::filesystem::path file_;
    bool crlf_ = true;
};
