#pragma once
// The set-up windows that preparing a tool for a run ends in: the polling
// period of ЛОФ3-С and ЛОФ3-Т, the schedule of КЕБ6, КЕБ7 and the instruments
// of the live tests.

// Installs them as the preparation's entries.
void RegisterToolSetupWindows();
