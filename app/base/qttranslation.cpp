#include "base/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

std::string InstallQtRussian(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The application owns the catalogue: it lives as long as the texts it
    // translates.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        return "Не найден перевод Qt на русский язык (qtbase_ru.qm) в папке " +
               folder.toStdString() + ": кнопки и окна выбора файлов будут на английском";
    }
    QCoreApplication::installTranslator(translator);
    return {};
}
