#pragma once
// Process-wide state of the program: the command line, the current device
// type and the work folders. Every device-specific branch compares
// DeviceModelName with the names of the device-type list.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Process-wide settings of the program.
// The command line as received, without the program's own path.
extern std::string CommandLineOptions;
// The current device type (UTF-8); empty at start. With the two below, the
// instrument in hand, which the windows of a session share.
extern std::string DeviceModelName;
// Bytes per measurement record and memory capacity of the current instrument.
extern uint32_t DeviceRecordSize;
extern uint32_t DeviceMemorySize;

// The work folder "Данные" under the start folder: base of records ("База"),
// programs, calibrations ("Колибровки") and settings. Absolute paths.
extern std::filesystem::path DataFolder;
extern std::filesystem::path SetupIniFolder;
extern std::filesystem::path KlbBaseFolder;
extern std::filesystem::path SettingsFolder;

// Options are found anywhere in the command line, as substrings.
bool HasOption(std::string_view option);

// Sets the four folder globals under start and creates "Данные",
// "Данные/База" and "Данные/Колибровки", each when it is missing. Never
// changes the current folder. Returns false when a folder could not be made.
bool InitWorkFolders(const std::filesystem::path& start);
