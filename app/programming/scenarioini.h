#pragma once
// Scenario programs of the ФЕЛ-НМ-АД in "setup.ini" of the work folder, next
// to the measurement programs (setupprograms.h, whose names and name rules
// they share). One chapter per program with the paragraphs "Сценарий1" ..
// "Сценарий4", one per task:
//   Задержка=h:m:s
//   Регистрация=h:m:s
//   Микросценарий1= .. Микросценарий4= fifteen comma-separated values:
//     T,P, big coil on, big "Макс", big gain, big pump, big first point,
//     big last point, big observation, small coil on, small "Макс", small
//     gain, small pump, small first point, small last point, small observation
// (boxes "1" or "0", fields as typed; an empty field is written "0", as the
// estimate takes it, so that every saved line loads back).

#include <filesystem>
#include <string>

#include "programming/scenarioform.h"

// Replaces the chapter of that name (if any) by the form at the end of the
// file. False when the file could not be written or is damaged as
// SetupIniDamage says (nothing is written then).
bool SaveScenarioProgram(const std::filesystem::path& folder, const std::string& name,
                         const ScenarioForm& form);
// Applies the chapter to form, a line only when all its numbers read: the
// task of a paragraph is the last of "Сценарий1" .. "Сценарий4" its name
// holds (a paragraph without one continues the task before it). False when
// there is no such chapter (form unchanged).
bool LoadScenarioProgram(const std::filesystem::path& folder, const std::string& name,
                         ScenarioForm& form);
