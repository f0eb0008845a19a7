#pragma once
// The port orvik remembers: the chapter "Параметры связи" of orvik.ini in
// SettingsFolder, one line "<port>=<line format with ',' for blanks>". The
// device search reads it before probing and saves the port it found; the
// simulator's program writes it to point orvik at its terminal.

#include <optional>
#include <string>
#include <string_view>

// The settings line of orvik.ini, "<port>=<line format with ',' for blanks>".
struct PortSettingsLine {
    std::string portName;
    std::string dcbText;  // with blanks again
};
// Parses the paragraph's text (its first line counts). Nothing when the line
// is not a port name, '=' and a line format the port layer accepts, or is
// longer than the 127 characters the file format allows.
std::optional<PortSettingsLine> ParsePortSettingsLine(std::string_view text);
std::string FormatPortSettingsLine(const std::string& portName, const std::string& dcbText);

// orvik.ini in SettingsFolder.
std::string PortSettingsFile();
// Reads the remembered port into PortName and PortDcbText. Without the
// chapter, or with a line that cannot be used, PortDcbText becomes the
// 460800 8N1 format and PortName stays. Returns a problem to tell the user
// (the file could not be read), empty otherwise.
std::string ReadPortSettings();
// Replaces the chapter with the current PortName and PortDcbText. Returns a
// problem to tell the user, empty when the file was written.
std::string SavePortSettings();
