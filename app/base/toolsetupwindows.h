#pragma once
// The set-up windows an instrument's run is prepared in: the survey's
// preparation for an autonomous run and the live tests' "Запуск прибора" end
// in them. Each entry makes its window, lets it read the instrument's current
// setting, shows it modally and destroys it again. The windows live in a
// layer beside those that open them, so the program installs its entries at
// start (SetProgramSetupWindows); until then they open nothing. Tests replace
// entries to see which window was reached.

#include <functional>

struct ToolSetupWindows {
    std::function<void()> pollingPeriod;  // ЛОФ3-С, ЛОФ3-Т
    // The schedule window of DeviceModelName: КЕБ6, КЕБ7 and the instruments
    // of the live tests.
    std::function<void()> schedule;
};
ToolSetupWindows& SetupWindows();
// Makes windows the program's entries, and installs them.
void SetProgramSetupWindows(ToolSetupWindows windows);
// Puts the program's entries back.
void ResetSetupWindows();
