#pragma once
// Named measurement programs in "setup.ini" of the work folder: one chapter
// per program, named by the user, holding for each interval i = 1..8 the
// paragraphs "Период<i>_1" .. "Период<i>_4" (the four period columns) and
// "Интервал<i>" (the duration "h:m:s"), one line each, as the grid shows
// them. The scenario editor keeps its programs in the same file, so the
// names are shared.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "programming/schedulemodel.h"

// The texts of one grid row.
struct ScheduleRowTexts {
    std::string T, TT, TLM, TU;  // periods: Р (or the only one), Т, ЛМ, U
    std::string H, M, S;         // duration
    bool operator==(const ScheduleRowTexts&) const = default;
};
using ScheduleGridTexts = std::array<ScheduleRowTexts, kScheduleIntervals>;

std::filesystem::path SetupIniPath(const std::filesystem::path& folder);

// Every chapter name of the file, in file order (the file is created when
// missing); empty when it cannot be opened.
std::vector<std::string> SetupProgramNames(const std::filesystem::path& folder);
bool SetupProgramExists(const std::filesystem::path& folder, const std::string& name);
// Why a name cannot be a chapter of the file ('#', '[' or a line break in
// it), nothing when it can. The empty name can.
std::optional<std::string> SetupProgramNameProblem(const std::string& name);
// What the status bar says after a program was saved; the empty name is a
// program too, though its line in the list shows nothing, so the text says
// that the program stands there as an empty line.
std::string SavedProgramText(const std::string& name);
// The status after the user kept the program of that name as it was.
std::string NotSavedProgramText(const std::string& name);
// Why no program can be saved into the file: it holds a zero byte, after
// which no reader of the file finds a chapter (the list and the loads see
// the programs before it). Nothing when programs can be saved.
std::optional<std::string> SetupIniDamage(const std::filesystem::path& folder);
// Replaces the chapter of that name (if any) by the grid's texts at the end
// of the file. False when the file could not be written or is damaged as
// SetupIniDamage says (nothing is written then).
bool SaveSetupProgram(const std::filesystem::path& folder, const std::string& name,
                      const ScheduleGridTexts& texts);
// Puts what the chapter holds into texts: the paragraphs named above and
// the older "Период<i>" (into T); other paragraphs are skipped. False when
// there is no such chapter (texts unchanged).
bool LoadSetupProgram(const std::filesystem::path& folder, const std::string& name,
                      ScheduleGridTexts& texts);
