#pragma once
// The schedule dialog as each of its callers opens it: the memory and record
// sizes of the instrument, the columns and switches its model shows, and
// how many reads of the instrument come before the dialog is shown.

#include <cstdint>
#include <optional>
#include <string_view>

// How the dialog is made for one model.
struct ScheduleDialogSetup {
    // Sizes to set before the dialog is made; unset: as identification left them.
    std::optional<uint32_t> memorySize;
    std::optional<uint32_t> recordSize;
    bool showSwitches = false;      // GKCHECK1..8 and GKLAB
    const char* switchHead = "ГК";  // the text of GKLAB
    uint8_t countAllIntervals = 0;
    bool showChannelPeriods = false;   // TT, TLM, TU and the heads Р, Т, ЛМ, U
    bool periodsDisabled = false;      // T1..T8
    const char* periodHead = nullptr;  // another text of Label1
    int32_t periodUnitsPerSecond = 1;
    int reads = 1;
    // RecalcSchedule and "Свободно %u" in NUMB before the reads, or after them.
    enum class Recalc { None, BeforeReads, AfterReads } recalc = Recalc::None;
};

inline constexpr uint32_t kLiveTestMemorySize = 2162688;

// The setup of the model's caller: the live-test windows of the gauges
// (КЕБ3-150, КЕБ3, КЕБ4, ЛОФ-И, ЛОФ-И2, ГОЗ, ДОНК-3, ДОНК-5, ДОНК-5.2), the
// flowmeter, ТЕВО-42 and the gamma tools, and the survey (КЕБ6, КЕБ7).
// Nothing for a model none of them opens the dialog for.
std::optional<ScheduleDialogSetup> ScheduleDialogSetupOf(std::string_view model);

// Makes the dialog for DeviceModelName as its caller does, reads the schedule
// from the instrument, shows the dialog modally and destroys it. False (and
// nothing shown) for a model without a caller.
bool ShowScheduleDialog();
