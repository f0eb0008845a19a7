#include "base/toolsetupwindows.h"

#include <utility>

namespace {

ToolSetupWindows& ProgramSetupWindows() {
    // Until the program installs its own, neither entry opens a window.
    static ToolSetupWindows windows{[] {}, [] {}};
    return windows;
}

}  // namespace

ToolSetupWindows& SetupWindows() {
    static ToolSetupWindows windows = ProgramSetupWindows();
    return windows;
}

void SetProgramSetupWindows(ToolSetupWindows windows) {
    if (!windows.pollingPeriod) windows.pollingPeriod = [] {};
    if (!windows.schedule) windows.schedule = [] {};
    ProgramSetupWindows() = std::move(windows);
    ResetSetupWindows();
}

void ResetSetupWindows() {
    SetupWindows() = ProgramSetupWindows();
}
