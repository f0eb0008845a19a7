#pragma once
// Every question, message, file or colour choice, text editing and desktop
// opening of the program goes through here, so a test can answer them
// without a modal loop: replace the member functions of Io().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class QAbstractButton;
class QFileDialog;
class QWidget;
class PrintJob;

enum class MessageKind { Information, Warning, Error };

// The button of a Yes/No question that Enter presses. "Нет" where "Да" loses
// data (a survey closed unsaved, a calibration deleted, a memory cleared, a
// file or record replaced), so that a stray Enter keeps it; elsewhere "Да".
// Every question names its default, so that none takes "Да" by omission.
enum class YesNoDefault { Yes, No };

// A Yes/No question as Io() holds it; true for Yes. The real one gives the
// default to the box; a replacement may take it as a fourth argument or be
// written without it.
template <class F>
concept AsksYesNoWithDefault =
    std::is_invocable_r_v<bool, F&, QWidget*, const std::string&, const std::string&, YesNoDefault>;
template <class F>
concept AsksYesNoWithoutDefault =
    !AsksYesNoWithDefault<F> &&
    std::is_invocable_r_v<bool, F&, QWidget*, const std::string&, const std::string&>;

class YesNoQuestion {
  public:
    YesNoQuestion() = default;
    template <AsksYesNoWithDefault F>
    YesNoQuestion(F ask) : ask_(std::move(ask)) {}
    template <AsksYesNoWithoutDefault F>
    YesNoQuestion(F ask)
        : ask_([ask = std::move(ask)](QWidget* parent, const std::string& caption,
                                      const std::string& text, YesNoDefault) mutable {
              return ask(parent, caption, text);
          }) {}

    bool operator()(QWidget* parent, const std::string& caption, const std::string& text,
                    YesNoDefault byDefault) const {
        return ask_(parent, caption, text, byDefault);
    }

  private:
    std::function<bool(QWidget*, const std::string&, const std::string&, YesNoDefault)> ask_;
};

struct UserIo {
    // A message box with one "OK".
    std::function<void(QWidget* parent, const std::string& caption, const std::string& text,
                       MessageKind kind)>
        message;
    // A Yes/No question; true for Yes.
    YesNoQuestion askYesNo;
    // File dialogs; an empty path when cancelled. filter is a Qt name filter;
    // start is a folder to open in, or a file proposed in one. A file that
    // exists when saveFile returns it is one the user has agreed to replace
    // (the save dialog asks before taking it).
    std::function<std::filesystem::path(QWidget* parent, const std::string& caption,
                                        const std::filesystem::path& start,
                                        const std::string& filter)>
        openFile;
    std::function<std::filesystem::path(QWidget* parent, const std::string& caption,
                                        const std::filesystem::path& start,
                                        const std::string& filter)>
        saveFile;
    // The print dialog: the document on the printer the user chose, not yet
    // begun; null when cancelled.
    std::function<std::unique_ptr<PrintJob>(QWidget* parent)> choosePrinter;
    // A colour dialog: 0x00BBGGRR, nothing when cancelled.
    std::function<std::optional<uint32_t>(QWidget* parent, uint32_t initial)> pickColor;
    // The program's text editor on a Windows-1251 file: with wait, modal until
    // the user closes it; without, left open for showing. False when the file
    // cannot be read.
    std::function<bool(QWidget* parent, const std::filesystem::path& file, bool wait)> editText;
    // Opens a file with the desktop's handler (a saved workbook, say); false
    // when the desktop has none or it could not be started.
    std::function<bool(const std::filesystem::path& file)> openWithDesktop;
};

// The file dialog the real openFile and saveFile show, built and not yet
// shown: Qt's own, its list in the program's locale and with the program's
// types of its files ("Калибровка" for ".klb"), the name filters given (Qt's
// "Калибровка (*.klb);;…"), else one for each kind of file the program
// opens, the one of the proposed file chosen; "Все файлы (*)" last.
std::unique_ptr<QFileDialog> BuildFileDialog(QWidget* parent, const std::string& caption,
                                             const std::filesystem::path& start,
                                             const std::string& filter, bool save);

// The name filter of calibration files.
inline constexpr const char* kCalibrationFileFilter = "Калибровка (*.klb)";

// The one app-wide instance, holding the real dialogs until a test replaces them.
UserIo& Io();
// Puts the real dialogs back.
void ResetIo();

// The "Обзор" button of a dialog's free-path choice ("Файл"): enabled only
// while that choice is ticked, and saying so in its tooltip while it is not,
// so that a click under the other choice is never lost without a word.
void TieBrowseToFileChoice(QAbstractButton* browse, QAbstractButton* fileChoice);
inline constexpr const char* kBrowseNeedsFileTip =
    "Отметьте «Файл», чтобы выбрать файл кнопкой «Обзор»";

// Shorthands with the program's captions.
inline void ShowWarning(QWidget* parent, const std::string& text) {
    Io().message(parent, "Предупреждение", text, MessageKind::Warning);
}
inline void ShowError(QWidget* parent, const std::string& text) {
    Io().message(parent, "Ошибка", text, MessageKind::Error);
}
