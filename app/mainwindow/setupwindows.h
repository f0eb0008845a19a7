#pragma once
// The set-up windows that preparing a tool for a run ends in: the polling
// period of ЛОФ3-С and ЛОФ3-Т, the schedule of КЕБ6 and КЕБ7.

// Installs them as the preparation's entries.
void RegisterToolSetupWindows();
