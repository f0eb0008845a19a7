/*
 * Holds the process-wide settings and sets up the work folders, whose absolute paths stay valid
 * when the current folder changes later.
 */
#include "base/globals.h"

#include <system_error>

#include "grafon/slang.h"

std::string CommandLineOptions;
std::string DeviceModelName;
uint32_t DeviceRecordSize = 0;
uint32_t DeviceMemorySize = 0;
std::filesystem::path DataFolder;
std::filesystem::path SetupIniFolder;
std::filesystem::path KlbBaseFolder;
std::filesystem::path SettingsFolder;

bool HasOption(std::string_view option) {
    // A shorter option also matches inside a longer one: "/noklb" is found in "/noklbdev".
    return CommandLineOptions.find(option) != std::string::npos;
}

bool InitWorkFolders(const std::filesystem::path& start) {
    namespace fs = std::filesystem;
    const fs::path data = fs::absolute(start) / "Данные";
    DataFolder = SetupIniFolder = KlbBaseFolder = SettingsFolder = data;
    // The interpreter's error lines go to the work folder too.
    SetSlangErrorFolder(data);
    bool ok = true;
    for (const fs::path& dir : {data, data / "База", data / "Колибровки"}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        // A folder that already exists sets no error, and after a failure the remaining folders
        // are still tried.
        if (ec) ok = false;
    }
    return ok;
}
