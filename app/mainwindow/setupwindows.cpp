#include "mainwindow/setupwindows.h"

#include "programming/lof3ssetup.h"
#include "programming/scheduledialog.h"
#include "survey/preparetool.h"

void RegisterToolSetupWindows() {
    SetProgramSetupWindows({[] { ShowPollingPeriodDialog(); }, [] { ShowScheduleDialog(); }});
}
