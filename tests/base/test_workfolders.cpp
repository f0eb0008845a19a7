// The work folder "Данные" the program keeps under its start folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/globals.h"
#include "common/support.h"
#include "grafon/slang.h"

namespace fs = std::filesystem;

TEST(WorkFolders, MadeUnderTheStartFolderWithTheScriptErrorsInThem) {
    testsupport::TempDir dir;
    ASSERT_TRUE(InitWorkFolders(dir.path()));
    const fs::path data = dir / "Данные";
    for (const fs::path& f : {DataFolder, SetupIniFolder, KlbBaseFolder, SettingsFolder})
        EXPECT_EQ(f, data);
    EXPECT_TRUE(fs::is_directory(data / "База"));
    EXPECT_TRUE(fs::is_directory(data / "Колибровки"));
    EXPECT_EQ(SlangErrorFile(), data / "err.sl");
    SetSlangErrorFolder({});
}

TEST(WorkFolders, AFileInTheWayIsReported) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "Данные");
    testsupport::WriteFileBytes(dir / "Данные" / "База", "not a folder");
    EXPECT_FALSE(InitWorkFolders(dir.path()));
    EXPECT_TRUE(fs::is_directory(dir / "Данные" / "Колибровки"));
    SetSlangErrorFolder({});
}
