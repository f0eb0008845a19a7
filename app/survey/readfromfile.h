#pragma once
// "Чтение из файла": a stored record opened again. The record dialog picks
// the file and shows what it converts itself; a "Version3.0" memory record
// then goes to the converter of its device type as after a read-out, and a
// survey data file becomes a survey window showing the saved curves.

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

// Shows the type of the record opened where the user chooses the type (the
// main window's type box). The type itself is set all the same.
using DeviceTypeShown = std::function<void(const std::string& model)>;

// The whole button: dialog, then OpenRecordFile on the chosen ".dev" file.
void ReadRecordFromFile(QWidget* parent, const DeviceTypeShown& showType = {});

// Reads the file and converts or shows it. A file in another format is left
// alone; a "Version3.0" file that cannot be read is refused with a message
// saying why. The file is read behind the progress window "Чтение данных" of
// parent; its "Прервать" opens nothing. True when something was converted or
// shown. The record's type becomes the current one, shown through showType.
bool OpenRecordFile(QWidget* parent, const std::filesystem::path& file,
                    const DeviceTypeShown& showType = {});
