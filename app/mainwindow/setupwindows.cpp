/*
 * Passes two callbacks, polling period first and schedule second, each opening its dialog when
 * called.
 */
#include "mainwindow/setupwindows.h"

#include "base/toolsetupwindows.h"
#include "programming/lof3ssetup.h"
#include "programming/scheduledialog.h"

void RegisterToolSetupWindows() {
    SetProgramSetupWindows({[] { ShowPollingPeriodDialog(); }, [] { ShowScheduleDialog(); }});
}
