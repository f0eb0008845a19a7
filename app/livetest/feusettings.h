#pragma once
// The photomultiplier board's settings as the counting characteristic
// window and the DAC coefficient dialog read and write them: the working
// voltage (the DAC record), the comparator threshold and the DAC code with
// its coefficient. Each routine makes the whole exchange on the caller's
// thread (a worker: they wait for the board) in the dialect of the command
// line, and returns the text the window shows in its edit.
//
// A record or coefficient that did not come whole is never written back:
// the write is refused with "Ошибка связи". A typed text that is not a
// number writes nothing ("Ошибка записи").

#include <QString>
#include <optional>
#include <string>

// The wait before each write, settable in tests.
inline int FeuWriteLeadMs = 1000;

// Opens the board's line (8N1 at PortBaud, RTS/CTS as PortUsbAdapter says)
// when the port is closed; whether it is open.
bool OpenFeuPort();
// Closes the port and opens it so again.
bool ReopenFeuPort();

struct FeuReading {
    std::string text;                  // what the edit shows
    std::optional<float> coefficient;  // the board's, when read
    std::optional<unsigned> code;
};

// "Чтение" of the working voltage: "%.0f" of code × coefficient, "XXXX" on failure.
FeuReading ReadWorkingVoltage();
// "Запись": the typed volts with the board's coefficient; the typed text
// when written, "Ошибка записи" when the board did not confirm, "Ошибка
// связи" without a link. coefficient becomes the board's when read.
std::string WriteWorkingVoltage(const QString& typed, float& coefficient);

// "Чтение " of the comparator: "%.3f" volts, "XXXX" on failure.
std::string ReadComparatorVoltage();
// "Запись" of the comparator: the typed text, "Ошибка записи" or "Ошибка связи".
std::string WriteComparatorVoltage(const QString& typed);

// The DAC dialog's "Чтение": the code ("%d") and the coefficient; "Ошибка связи".
FeuReading ReadDacCode();
// Its "Запись": the typed code with the board's coefficient, the
// photomultiplier switched on first (single bytes only); the typed text,
// "Ошибка записи" or "Ошибка связи".
std::string WriteDacCode(const QString& typed, float& coefficient);

// "Сохранить Кцап": coefficient = volts / code; the record (code's integer
// part, coefficient) written; then the photomultiplier on when written
// (single bytes), and off in any case. The fault, empty when written;
// nothing is sent when the texts give no coefficient.
struct DacCoefficientSave {
    std::string fault;
    std::optional<float> coefficient;  // the new one, when the texts gave one
};
// The coefficient the texts give; nothing for a code that is not above 0
// or above 65535, or texts that are not numbers.
std::optional<float> DacCoefficientOf(const QString& code, const QString& volts);
DacCoefficientSave SaveDacCoefficient(const QString& code, const QString& volts);

// The photomultiplier switched off, the port opened when closed (reopen:
// closed and opened afresh first).
void SwitchFeuOff(bool reopen);
