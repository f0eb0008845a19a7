#include "livetest/cntrfeuentry.h"

// Shows nothing: this build has no counting characteristic window.
void ShowCountingCharacteristic(QWidget*) {}
