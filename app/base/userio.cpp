#include "base/userio.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>

#include "base/edittextfile.h"
#include "base/printjob.h"
#include "base/textfit.h"

namespace {

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::filesystem::path P(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A file's size as a Russian file list shows it: whole bytes below a
// kilobyte, else two decimals of the largest unit of 1024 that leaves at
// least 1 ("1,21 КБ"). Qt's own units are the IEC ones ("KiB") or spell the
// kilobyte "кБ" and the bytes "байты".
QString FileSizeText(qint64 bytes) {
    static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    if (bytes < 1024) return QLocale().toString(bytes) + QString::fromUtf8(" байт");
    double size = double(bytes);
    size_t unit = 0;
    for (size /= 1024; size >= 1024 && unit + 1 < std::size(kUnits); ++unit) size /= 1024;
    return QLocale().toString(size, 'f', 2) + ' ' + QString::fromUtf8(kUnits[unit]);
}

// The files the program opens and writes, by the type the file list
// shows and the name filter the dialog offers (the desktop's types know
// ".klb" as a MATLAB file and ".dev" not at all).
struct FileKind {
    const char* type;
    const char* patterns;
};
constexpr FileKind kFileKinds[] = {
    {"Запись прибора", "*.dev"}, {"Калибровка", "*.klb"},    {"Данные LAS", "*.las"},
    {"Данные DAT", "*.dat"},     {"Глубина", "*.bih *.dep"}, {"Текст", "*.txt"},
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The kind of a file by its name's ending, in any letter case; null for a
// file of no kind the program knows.
const char* ProgramFileKind(const std::string& name) {
    const std::string lower = Lower(name);
    for (const FileKind& k : kFileKinds) {
        std::string_view patterns = k.patterns;
        while (!patterns.empty()) {
            const size_t end = std::min(patterns.find(' '), patterns.size());
            const std::string_view ending = patterns.substr(1, end - 1);  // past '*'
            if (lower.size() > ending.size() && lower.ends_with(ending)) return k.type;
            patterns.remove_prefix(std::min(end + 1, patterns.size()));
        }
    }
    return nullptr;
}

QString NameFilter(const FileKind& k) {
    return QString::fromUtf8(k.type) + " (" + QString::fromUtf8(k.patterns) + ')';
}

// The file list of Qt's own file dialog formats sizes and dates in the
// system's locale (English month names under "C"); this shows them in the
// program's, as the rest of the dialog reads.
class FileListInProgramLocale : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 2 && !files->isDir(source))
                if (const char* kind =
                        ProgramFileKind(files->fileName(source.siblingAtColumn(0)).toStdString()))
                    return QString::fromUtf8(kind);
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (index.column() == 1 && !files->isDir(source))
                return FileSizeText(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The size the file dialogs open at: room for the usual record names and
// their dates side by side.
constexpr int kFileDialogWidth = 1100;
constexpr int kFileDialogHeight = 600;

// The list in detail with each column as wide as what it holds, so that no
// name, size, kind or date is cut; the list scrolls sideways where the
// columns together outgrow it.
void ShowWholeColumns(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(std::max(dialog.width(), kFileDialogWidth),
                  std::max(dialog.height(), kFileDialogHeight));
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        QHeaderView* head = view->header();
        head->setStretchLastSection(false);
        head->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
}

std::filesystem::path AskFile(QWidget* parent, const std::string& caption,
                              const std::filesystem::path& start, const std::string& filter,
                              QFileDialog::AcceptMode mode) {
    const std::unique_ptr<QFileDialog> dialog =
        BuildFileDialog(parent, caption, start, filter, mode == QFileDialog::AcceptSave);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return P(dialog->selectedFiles().front());
}

UserIo RealIo() {
    UserIo io;
    io.message = [](QWidget* parent, const std::string& caption, const std::string& text,
                    MessageKind kind) {
        const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                       : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                                        : QMessageBox::Critical;
        QMessageBox box(icon, Q(caption), Q(text), QMessageBox::Ok, parent);
        FitCaption(box);
        box.exec();
    };
    io.askYesNo = [](QWidget* parent, const std::string& caption, const std::string& text,
                     YesNoDefault byDefault) {
        QMessageBox box(QMessageBox::Question, Q(caption), Q(text),
                        QMessageBox::Yes | QMessageBox::No, parent);
        // Also takes the focus, so that Enter on the box presses it.
        if (byDefault == YesNoDefault::No) box.setDefaultButton(QMessageBox::No);
        FitCaption(box);
        return box.exec() == QMessageBox::Yes;
    };
    io.openFile = [](QWidget* parent, const std::string& caption,
                     const std::filesystem::path& start, const std::string& filter) {
        return AskFile(parent, caption, start, filter, QFileDialog::AcceptOpen);
    };
    io.saveFile = [](QWidget* parent, const std::string& caption,
                     const std::filesystem::path& start, const std::string& filter) {
        return AskFile(parent, caption, start, filter, QFileDialog::AcceptSave);
    };
    io.choosePrinter = [](QWidget* parent) -> std::unique_ptr<PrintJob> {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), parent);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        return std::make_unique<PrinterJob>(std::move(printer));
    };
    io.pickColor = [](QWidget* parent, uint32_t initial) -> std::optional<uint32_t> {
        const QColor c = QColorDialog::getColor(
            QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF), parent);
        if (!c.isValid()) return std::nullopt;
        return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    };
    io.editText = [](QWidget* parent, const std::filesystem::path& file, bool wait) {
        return EditTextFile(parent, file, wait);
    };
    io.openWithDesktop = [](const std::filesystem::path& file) {
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
    return io;
}

}  // namespace

std::unique_ptr<QFileDialog> BuildFileDialog(QWidget* parent, const std::string& caption,
                                             const std::filesystem::path& start,
                                             const std::string& filter, bool save) {
    const QFileDialog::AcceptMode mode = save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    auto dialog = std::make_unique<QFileDialog>(parent, Q(caption));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    // Qt's own dialog: the list's columns and texts are the program's.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new FileListInProgramLocale(dialog.get()));
    // The filters the caller gives, else every kind the program knows, the
    // one of the proposed file chosen; all files last either way.
    QStringList filters;
    if (!filter.empty()) {
        filters = Q(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    } else {
        QStringList all;
        for (const FileKind& k : kFileKinds) all += QString::fromUtf8(k.patterns);
        filters += QString::fromUtf8("Файлы программы (") + all.join(' ') + ')';
        for (const FileKind& k : kFileKinds) filters += NameFilter(k);
    }
    const QString allFiles = QString::fromUtf8("Все файлы (*)");
    if (!filters.contains(allFiles)) filters += allFiles;
    dialog->setNameFilters(filters);
    if (const char* kind = ProgramFileKind(start.filename().string()); kind && filter.empty())
        for (const FileKind& k : kFileKinds)
            if (std::string_view(k.type) == kind) dialog->selectNameFilter(NameFilter(k));
    ShowWholeColumns(*dialog);
    // As the static dialogs take it: a folder to start in, or a file in one.
    const QFileInfo from(QString::fromStdString(start.string()));
    if (!start.empty()) {
        if (from.isDir()) {
            dialog->setDirectory(from.absoluteFilePath());
        } else {
            dialog->setDirectory(from.absolutePath());
            dialog->selectFile(from.fileName());
        }
    }
    return dialog;
}

void TieBrowseToFileChoice(QAbstractButton* browse, QAbstractButton* fileChoice) {
    auto follow = [browse](bool ticked) {
        browse->setEnabled(ticked);
        browse->setToolTip(ticked ? QString() : QString::fromUtf8(kBrowseNeedsFileTip));
    };
    QObject::connect(fileChoice, &QAbstractButton::toggled, browse, follow);
    follow(fileChoice->isChecked());
}

UserIo& Io() {
    static UserIo io = RealIo();
    return io;
}

void ResetIo() {
    Io() = RealIo();
}
