#pragma once
// The system's errors in the program's own Russian words: the C library's
// strerror() and the what() of standard exceptions are English and never
// reach the user. In the lowest layer, so the port and every layer above
// use the same words.

#include <exception>
#include <string>

// An errno value: "нет такого файла или устройства", "нет доступа", ...;
// "системная ошибка N" for one without words of its own.
std::string SystemErrorText(int err);

// Why the serial port path could not be opened: "Порт /dev/ttyUSB0 не
// найден", "Нет доступа к порту ...", "Порт ... занят другой программой", ...
std::string PortOpenErrorText(const std::string& port, int err);

// An exception that escaped an action, for a message box: a failed
// allocation, a file-system or system error in Russian; any other exception
// as an internal error of the program (its English what() goes to the
// error stream for the developer, not to the user).
std::string ExceptionText(const std::exception& e);
