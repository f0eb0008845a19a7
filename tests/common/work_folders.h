#pragma once
// The work folders put back as they were when the object dies: the main
// window points them at the folder it starts in, and many tests at a scratch
// folder of their own.

#include <filesystem>

#include "base/globals.h"
#include "common/support.h"

namespace testsupport {

struct RestoreWorkFolders {
    Restore<std::filesystem::path> data{DataFolder};
    Restore<std::filesystem::path> setupIni{SetupIniFolder};
    Restore<std::filesystem::path> klbBase{KlbBaseFolder};
    Restore<std::filesystem::path> settings{SettingsFolder};
};

}  // namespace testsupport
