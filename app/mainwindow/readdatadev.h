#pragma once
// "Чтение из прибора": the whole read-out of the current instrument's memory,
// as the main window runs it: its buttons, the progress windows, the record
// dialog's choice of the place and the messages. The exchanges, the record
// file and the texts are the read-out's own (records/memoryreadout.h).

#include <functional>
#include <string>

class QWidget;

// What the read-out needs of the main window: the window its dialogs and
// messages belong to, its buttons on and off, and its status line.
struct ReadoutWindow {
    QWidget* widget = nullptr;
    std::function<void(bool)> setButtonsEnabled;
    std::function<void(const std::string&)> setStatus;
};

// The five Modbus-generation instruments and the dielectric meter are read
// here into a "Version3.0" record file; any other type is read here as well,
// before a place is asked for, and kept by the record dialog's read-device
// mode; an empty type does nothing. The main window's
// buttons are off while it runs, so no second read-out can start inside it.
void ReadDeviceMemory(const ReadoutWindow& window);

// The same for a main window that has those buttons and that status line.
template <class MainWindow>
void ReadDeviceMemory(MainWindow& window) {
    ReadDeviceMemory(ReadoutWindow{&window, [&window](bool on) { window.SetButtonsEnabled(on); },
                                   [&window](const std::string& text) { window.SetStatus(text); }});
}
