#pragma once
// Small helpers shared by the tests.

#include <sys/resource.h>

#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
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

// Puts a process-wide setting back as it was when the object dies, so that
// no test leaves it changed for the tests after it (a fixture holds one as a
// member, a test as a local):
//   testsupport::Restore timeout(ModbusReplyTimeoutMs, 50);  // set and restore
//   testsupport::Restore folder(DataFolder);                   // restore only
template <class T>
class Restore {
public:
    explicit Restore(T& setting) : setting_(setting), saved_(setting) {}
    template <class U>
    Restore(T& setting, U&& value) : Restore(setting) {
        setting_ = std::forward<U>(value);
    }
    ~Restore() { setting_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& setting_;
    T saved_;
};
template <class T, class U>
Restore(T&, U&&) -> Restore<T>;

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

// The running test's own scratch folder, for what a test keeps to be looked
// at afterwards: made on first use, under the temporary folder, with the
// test's name and a unique ending, and left in place.
std::filesystem::path TestScratchFolder();

// A picture a test drew, kept to look at when the test fails: when the object
// dies and the running test has failed, the picture is written as name into
// TestScratchFolder() and the path told on stderr; otherwise nothing is
// written.
class PictureOnFailure {
public:
    PictureOnFailure(QImage picture, std::string name);
    PictureOnFailure(const QPixmap& picture, std::string name);
    ~PictureOnFailure();
    PictureOnFailure(const PictureOnFailure&) = delete;
    PictureOnFailure& operator=(const PictureOnFailure&) = delete;

private:
    QImage picture_;
    std::string name_;
};

// What the independent LAS reader (fixtures/read_las.py, the standard
// library of Python only) takes from a LAS file: each fact by its key
// ("VERS", "CURVES", "ROWS", ...), the rest of its line as the value. A
// reader that fails is a test failure.
std::map<std::string, std::string> ReadLasFacts(const std::filesystem::path& file);

// One curve of an AGL set as a reader on Windows takes it
// (fixtures/read_agl.py: the index decoded from Windows-1251, each data file
// opened by the decoded name). A reader that fails is a test failure.
struct AglCurve {
    std::string name, begin, end, file;  // as the index line writes them
    int kind = 0, type = 0;
    std::string step;
    std::vector<float> samples;
};
std::vector<AglCurve> ReadAglSet(const std::filesystem::path& folder);

// The folder of the tests' small input files, tests/fixtures.
const char* FixturesFolder();

}  // namespace testsupport

#define ORVIK_FIXTURES (::testsupport::FixturesFolder())
