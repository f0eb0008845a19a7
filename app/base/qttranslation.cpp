#include "base/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace {

// Qt texts that qtbase_ru of this Qt lacks: the type column of the file
// dialog's list names folders with them.
class MissingQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* english;
            const char* russian;
        } kTexts[] = {
            {"Folder", "Папка"},
            {"File Folder", "Папка"},
            {"Drive", "Диск"},
            {"Alias", "Ярлык"},
            {"Shortcut", "Ярлык"},
        };
        for (const auto& t : kTexts)
            if (std::strcmp(sourceText, t.english) == 0) return QString::fromUtf8(t.russian);
        return {};
    }
};

}  // namespace

std::string InstallQtRussian(QCoreApplication& app) {
    // Dates, month names and file kinds that Qt's widgets format with the
    // default locale read in Russian. Numbers the program writes or reads
    // never go through it: files take printf/strtod under LC_NUMERIC "C".
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The application owns the catalogue: it lives as long as the texts it
    // translates.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        return "Не найден перевод Qt на русский язык (qtbase_ru.qm) в папке " +
               folder.toStdString() + ": кнопки и окна выбора файлов будут на английском";
    }
    // Installed last, so it is asked first; what it lacks falls to the texts above.
    QCoreApplication::installTranslator(translator);
    return {};
}
