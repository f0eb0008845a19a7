#pragma once
// Qt's own texts (message-box buttons, file and colour dialogs) in Russian:
// the program's texts are Russian whatever the user's locale, so Qt's are
// too. Called once after the application object is made.

#include <string>

class QCoreApplication;

// Makes Russian the default locale of Qt's widgets, loads Qt's Russian
// catalogue from Qt's translations folder and installs it into app, with the
// few texts the catalogue lacks. Empty on success; otherwise what went wrong, in Russian (the
// program then runs with Qt's English texts).
std::string InstallQtRussian(QCoreApplication& app);
