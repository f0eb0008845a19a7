/*
 * Puts temporary changes to the process and the disk behind objects that undo them when they die,
 * and wraps the file and reader work the tests share. The constructors of the folder and limit
 * guards save the old state or make something new, and their destructors put it back or remove it,
 * so guards that depend on each other must be nested. A failed test's picture goes into a scratch
 * folder that is made once per test name and kept. The two readers run a Python script on the
 * files under test and turn the lines it prints into values, counting a failed run as a test
 * failure.
 */
#include "common/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("orvik-test-" + std::to_string(rd()) + std::to_string(attempt));
        // True only when this call made the folder, so a name already taken leads to another try
        // and the folder is new and empty.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only folders made by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// The old folder is saved before the change; if the change throws, no destructor runs and none is
// needed.
ChangeDir::ChangeDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ChangeDir::~ChangeDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process; ignored, it lets a write past the limit fail with an
    // error. It is ignored before the limit drops.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    // Only the soft limit is lowered: with the hard limit untouched, the destructor may raise it
    // again without privileges.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit() {
    // The limit goes back before the handler, so the default action is never in force under the
    // lowered limit.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator gives entries in no fixed order, so tests could not compare them
    // unsorted.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string, just as an empty file does.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::filesystem::path TestScratchFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("outside");
    // Parameterised tests name their instances with '/'.
    std::replace(name.begin(), name.end(), '/', '_');
    static std::map<std::string, std::filesystem::path> made;
    std::filesystem::path& folder = made[name];
    // The entry stays empty until mkdtemp succeeds, so later calls in the same test get the same
    // folder, and a failed one is tried again.
    if (folder.empty()) {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / ("orvik-" + name + "-XXXXXX")).string();
        // mkdtemp overwrites the X's in place, so afterwards pattern holds the real path.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        folder = pattern;
    }
    return folder;
}

PictureOnFailure::PictureOnFailure(QImage picture, std::string name)
    : picture_(std::move(picture)), name_(std::move(name)) {}

PictureOnFailure::PictureOnFailure(const QPixmap& picture, std::string name)
    : PictureOnFailure(picture.toImage(), std::move(name)) {}

PictureOnFailure::~PictureOnFailure() {
    if (!::testing::Test::HasFailure()) return;
    // TestScratchFolder can throw, and an exception leaving a destructor would end the whole test
    // program.
    try {
        const std::filesystem::path file = TestScratchFolder() / name_;
        // With no format given, Qt picks it by the file suffix, so name needs one Qt can write.
        const bool saved = picture_.save(QString::fromStdString(file.string()));
        std::fprintf(stderr, "picture %s: %s\n", saved ? "kept" : "not kept", file.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picture %s not kept: %s\n", name_.c_str(), e.what());
    }
}

std::map<std::string, std::string> ReadLasFacts(const std::filesystem::path& file) {
    QProcess reader;
    reader.start("/usr/bin/python3", {QString(FixturesFolder()) + "/read_las.py",
                                      QString::fromStdString(file.string())});
    EXPECT_TRUE(reader.waitForFinished(-1));
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::map<std::string, std::string> facts;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        const std::string l = line.toStdString();
        const size_t space = l.find(' ');
        // A line "VERS 2.0" gives key "VERS" and value "2.0"; a line without a space is all key,
        // with an empty value. A repeated key keeps its last value.
        facts[l.substr(0, space)] = space == std::string::npos ? "" : l.substr(space + 1);
    }
    return facts;
}

std::vector<AglCurve> ReadAglSet(const std::filesystem::path& folder) {
    QProcess reader;
    reader.start("/usr/bin/python3", {QString(FixturesFolder()) + "/read_agl.py",
                                      QString::fromStdString(folder.string())});
    EXPECT_TRUE(reader.waitForFinished(-1));
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::vector<AglCurve> curves;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        std::istringstream words(line.toStdString());
        AglCurve c;
        size_t count = 0;
        words >> c.name >> c.begin >> c.end >> c.file >> c.kind >> c.step >> c.type >> count;
        // The size is tested first, so reading stops at count; a line with too few samples ends
        // the loop early and fails the check below.
        for (std::string v; c.samples.size() < count && words >> v;)
            c.samples.push_back(std::strtof(v.c_str(), nullptr));
        EXPECT_EQ(c.samples.size(), count) << line.toStdString();
        curves.push_back(std::move(c));
    }
    return curves;
}

const char* FixturesFolder() {
    return ORVIK_FIXTURES_FOLDER;
}

}  // namespace testsupport
