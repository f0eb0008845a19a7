#pragma once
// The program's set-up windows installed for the time of a test, so that
// "Запуск прибора" ends in the instrument's real schedule window.

#include "base/toolsetupwindows.h"
#include "mainwindow/setupwindows.h"

struct ProgramSetupWindowsInstalled {
    ProgramSetupWindowsInstalled() { RegisterToolSetupWindows(); }
    ~ProgramSetupWindowsInstalled() { SetProgramSetupWindows({}); }
    ProgramSetupWindowsInstalled(const ProgramSetupWindowsInstalled&) = delete;
    ProgramSetupWindowsInstalled& operator=(const ProgramSetupWindowsInstalled&) = delete;
};
