// The work folder "Данные" the program keeps under its start folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/globals.h"
#include "common/support.h"
#include "grafon/slang.h"

namespace fs = std::filesystem;

// The interpreter's error lines go to the work folder, not the current one.
TEST(WorkFolders, ScriptErrorsGoThere) {
    testsupport::TempDir dir;
    ASSERT_TRUE(InitWorkFolders(dir.path()));
    EXPECT_EQ(SlangErrorFile(), dir / "Данные" / "err.sl");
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
