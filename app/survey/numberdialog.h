#pragma once
// The number dialogs of the plot's legends ("Левая граница", "Правая
// граница"): the text the user typed is checked before it is used, so a
// typo never becomes an axis end of 0.

#include <QString>
#include <optional>
#include <string>

class QWidget;

// The number a text holds: a float in C notation with '.' or ',' as the
// decimal separator, blanks around it allowed, nothing else; finite values
// only.
std::optional<float> ParseUserNumber(const QString& text);

// Shows TInputNumber with the caption; the number on "Применить", nothing
// when the dialog is closed otherwise. A text that is not a number is
// reported to the user and gives nothing.
std::optional<float> AskNumber(QWidget* parent, const std::string& caption);
