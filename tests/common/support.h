#pragma once
// Small helpers shared by the tests.

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh empty folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes dir the current folder for the object's lifetime (tests only: the
// program itself never changes its current folder).
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& dir);
    ~ChangeDir();

private:
    std::filesystem::path old_;
};

// Caps the size of files this process may write for the object's lifetime,
// so that writes fail for real even when the tests run as root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// The names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& dir);

std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);

// The folder of the tests' small input files, tests/fixtures.
const char* FixturesFolder();

}  // namespace testsupport

#define ORVIK_FIXTURES (::testsupport::FixturesFolder())
