#pragma once
// "Чтение из файла": a stored record opened again. The record dialog picks
// the file and shows what it converts itself; a "Version3.0" memory record
// then goes to the converter of its device type as after a read-out, and a
// survey data file becomes a survey window showing the saved curves.

#include <filesystem>
#include <string>

class TZULTMAIN;
class TREALTIME_SURVEY_TOOL;
struct RecordFileContent;

// The whole button: dialog, then OpenRecordFile on the chosen ".dev" file.
void ReadRecordFromFile(TZULTMAIN* main);

// Reads the file and converts or shows it. A file in another format is left
// alone; a "Version3.0" file that cannot be read is refused with a message
// saying why. True when something was converted or shown.
bool OpenRecordFile(TZULTMAIN* main, const std::filesystem::path& file);

// The survey window of a survey data file, captioned caption.
TREALTIME_SURVEY_TOOL* ShowSurveyFile(TZULTMAIN* main, const RecordFileContent& content,
                                      const std::string& caption);
