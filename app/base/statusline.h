#pragma once
// The main window's status line, for windows beneath it that report there.
// The main window installs the writer when it is made and removes it when it
// goes; without a writer a status text is dropped.

#include <functional>
#include <string>

using StatusWriter = std::function<void(const std::string& text)>;

// Shows text at once in the status line.
void ShowStatusLine(const std::string& text);
// Installs writer (an empty one removes it).
void SetStatusWriter(StatusWriter writer);
