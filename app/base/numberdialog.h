#pragma once
// The number dialogs of the plots ("Левая граница", "Правая граница", the
// shifts and scales): the text the user typed is checked before it is used,
// so a typo never becomes an axis end or a shift of 0.

#include <QString>
#include <optional>
#include <string>

class QWidget;
class TInputNumber;

// The number a text holds: a float in C notation with '.' or ',' as the
// decimal separator, blanks around it allowed, nothing else; finite values
// only.
std::optional<float> ParseUserNumber(const QString& text);

// Shows TInputNumber with the caption and the proposal in its edit; the
// number on "Применить", nothing when the dialog is closed otherwise. A text
// that is not a number is reported to the user and gives nothing.
std::optional<float> AskNumber(QWidget* parent, const std::string& caption,
                               const std::string& proposal = {});

// The hint an empty number edit shows until the user types, and that of a
// pressure, which names the unit the program shows pressures in.
inline constexpr const char* kValueHint = "введите значение";
inline constexpr const char* kPressureHint = "введите значение в МПа";

// The dialog with an empty edit that shows the hint; the number on
// "Применить", as AskNumber. A note, when given, stands above the edit.
std::optional<float> AskValue(QWidget* parent, const std::string& caption,
                              const char* hint = kValueHint, const std::string& note = {});
// Puts the dialog's edit in that state.
void ShowValueHint(TInputNumber& dialog, const char* hint = kValueHint);
// Puts a line above the dialog's edit (the label "NOTE"): what the value is
// asked for, where one caption serves several things.
void ShowDialogNote(TInputNumber& dialog, const std::string& note);

// The same dialog for a text: what the edit holds on "Применить".
std::optional<std::string> AskText(QWidget* parent, const std::string& caption,
                                   const std::string& text);
