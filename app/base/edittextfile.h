#pragma once
// The program's own text editor as the user I/O layer starts it
// (Io().editText): the one call it needs, so that the layer does not stand on
// the editor's window. Defined with the editor (base/texteditor.cpp).

#include <filesystem>

class QWidget;

// Opens file in the program's text editor. With wait, returns once the user
// has closed it; without, leaves the window open (it deletes itself when
// closed). False when the file cannot be read; the user has been told.
bool EditTextFile(QWidget* parent, const std::filesystem::path& file, bool wait);
