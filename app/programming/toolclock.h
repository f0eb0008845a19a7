#pragma once
// The real-time clock of the Modbus-generation tools: four holding registers
// of slave 1 from 0x1025, eight packed-BCD bytes in line order: seconds,
// minutes, hours, 0, day, month, year − 2000, 0.
//
// Every exchange uses the port as it finds it: an open port (another part's)
// is used as it is and left open; a closed one is opened 8E1 without
// handshake for the exchange and closed again.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class ProgressChannel;

inline constexpr uint8_t kToolClockSlave = 1;
inline constexpr uint16_t kToolClockFirstRegister = 0x1025;
inline constexpr uint16_t kToolClockRegisterCount = 4;

using ToolClockRecord = std::array<uint8_t, 8>;

// The clock as the user sees it; the year in full.
struct ToolClockFields {
    int second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
};

ToolClockFields ToolClockFromLocalTime(const std::tm& local);
// The eight bytes written for the fields.
ToolClockRecord EncodeToolClock(const ToolClockFields& f);
// The fields of a record that ReadToolClock filled (bytes 3 and 7 are not
// looked at).
ToolClockFields FieldsOfRecord(const ToolClockRecord& record);
// Nothing when the fields are a real date and time of 2000..2099; otherwise
// the name of the first field that is not.
std::optional<std::string> InvalidToolClockField(const ToolClockFields& f);

enum class ToolClockResult {
    Done,
    NoPort,    // the port could not be opened
    NoAnswer,  // every try failed, or the user broke the exchange off
};

// Reads the registers (ModbusTriesMany tries) and decodes bytes 0, 1, 2, 4, 5
// and 6 from BCD into the same places of record; on failure record is left
// as it was. A break request ends the tries.
ToolClockResult ReadToolClock(ToolClockRecord& record, ProgressChannel* progress = nullptr);
// Writes the fields (ModbusTriesMany tries).
ToolClockResult WriteToolClock(const ToolClockFields& f, ProgressChannel* progress = nullptr);
