#include "programming/toolclock.h"

#include <vector>

#include "base/progressform.h"
#include "link/comport.h"
#include "link/modbusportuse.h"
#include "link/modbus.h"

namespace {

uint8_t Bcd(int v) {
    return uint8_t(v % 10 + 16 * (v / 10));
}

int FromBcd(uint8_t b) {
    return (b & 0x0F) + 10 * (b >> 4);
}

bool Broken(const ProgressChannel* progress) {
    return progress && progress->BreakRequested();
}

}  // namespace

ToolClockFields ToolClockFromLocalTime(const std::tm& t) {
    return ToolClockFields{t.tm_sec,  t.tm_min,     t.tm_hour,
                           t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

ToolClockRecord EncodeToolClock(const ToolClockFields& f) {
    return ToolClockRecord{Bcd(f.second), Bcd(f.minute), Bcd(f.hour),        0,
                           Bcd(f.day),    Bcd(f.month),  Bcd(f.year - 2000), 0};
}

ToolClockFields FieldsOfRecord(const ToolClockRecord& r) {
    return ToolClockFields{r[0], r[1], r[2], r[4], r[5], r[6] + 2000};
}

std::optional<std::string> InvalidToolClockField(const ToolClockFields& f) {
    if (f.hour < 0 || f.hour > 23) return "Час";
    if (f.minute < 0 || f.minute > 59) return "Мин";
    if (f.second < 0 || f.second > 59) return "Сек";
    if (f.year < 2000 || f.year > 2099) return "Год";
    if (f.month < 1 || f.month > 12) return "Месяц";
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = f.year % 4 == 0;  // exact for 2000..2099
    const int days = kDays[f.month - 1] + (f.month == 2 && leap ? 1 : 0);
    if (f.day < 1 || f.day > days) return "День";
    return std::nullopt;
}

ToolClockResult ReadToolClock(ToolClockRecord& record, ProgressChannel* progress) {
    ModbusPortUse port;
    if (!port.Ready()) return ToolClockResult::NoPort;
    std::vector<uint8_t> data;
    // One try at a time, so that "Прервать" is heard between them.
    for (int attempt = 0; attempt < ModbusTriesMany && !Broken(progress); ++attempt) {
        if (progress) progress->SetPosition(attempt * 100 / ModbusTriesMany);
        if (ModbusReadRegisters(kToolClockSlave, kToolClockFirstRegister, kToolClockRegisterCount,
                                data, 1) != 0)
            continue;
        for (size_t i : {0, 1, 2, 4, 5, 6}) record[i] = uint8_t(FromBcd(data[i]));
        return ToolClockResult::Done;
    }
    return ToolClockResult::NoAnswer;
}

ToolClockResult WriteToolClock(const ToolClockFields& f, ProgressChannel* progress) {
    ModbusPortUse port;
    if (!port.Ready()) return ToolClockResult::NoPort;
    const ToolClockRecord bytes = EncodeToolClock(f);
    for (int attempt = 0; attempt < ModbusTriesMany && !Broken(progress); ++attempt) {
        if (progress) progress->SetPosition(attempt * 100 / ModbusTriesMany);
        if (ModbusWriteRegisters(kToolClockSlave, kToolClockFirstRegister, kToolClockRegisterCount,
                                 bytes, 1) == 0)
            return ToolClockResult::Done;
    }
    return ToolClockResult::NoAnswer;
}
