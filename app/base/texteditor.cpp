#include "base/texteditor.h"

#include <QFontDatabase>
#include <QShortcut>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "base/textfit.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/filereplace.h"

namespace {

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

std::string PathText(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace

TTextEditor::TTextEditor(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowMinimizeButtonHint) {
    setupUi(this);
    KeepCaptionWhole(*this);
    Editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(SaveBtn, &QPushButton::clicked, this, &TTextEditor::SaveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &TTextEditor::SaveBtnClick);
}

bool TTextEditor::LoadFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::string bytes;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        if (!in || std::filesystem::is_directory(file, ec)) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return false;
    }
    file_ = file;
    // The program writes CR LF; a file that has only bare LF keeps them.
    crlf_ = bytes.find('\n') == std::string::npos || bytes.find("\r\n") != std::string::npos;
    const std::string text = ReplaceAll(grafon::FromCp1251(bytes), "\r\n", "\n");
    Editor->setPlainText(Q(text));
    Editor->document()->setModified(false);
    setWindowTitle(Q(PathText(file.filename())));
    return true;
}

bool TTextEditor::SaveFile() {
    // toRawText keeps no-break spaces, which toPlainText would turn into spaces.
    QString raw = Editor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    std::string bytes = grafon::ToCp1251(raw.toStdString());
    if (crlf_) bytes = ReplaceAll(std::move(bytes), "\n", "\r\n");

    if (!grafon::SaveWholeFile(file_, bytes)) {
        ShowError(this, "Не удалось сохранить файл " + PathText(file_));
        return false;
    }
    Editor->document()->setModified(false);
    return true;
}

void TTextEditor::SaveBtnClick() {
    SaveFile();
}

void TTextEditor::done(int r) {
    if (Modified() &&
        Io().askYesNo(this, "Редактор", "Сохранить изменения в файле?", YesNoDefault::Yes) &&
        !SaveFile())
        return;  // stay open so the text is not lost
    QDialog::done(r);
}

bool EditTextFile(QWidget* parent, const std::filesystem::path& file, bool wait) {
    auto editor = std::make_unique<TTextEditor>(parent);
    if (!editor->LoadFile(file)) {
        editor.reset();
        ShowError(parent, "Не удалось открыть файл " + PathText(file));
        return false;
    }
    if (wait) {
        editor->exec();
    } else {
        // Nobody waits for the editor: it is the user's, and closing deletes it.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor.release()->show();
    }
    return true;
}
