#include "grafon/filereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace grafon {

namespace {

// The permissions a newly created file gets: 0666 less the umask, read from
// the process's status so that the umask is never changed, not even for a
// moment in which another thread might create a file.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
        if (end != line.c_str() + 6) return mode_t(0666 & ~mask);
    }
    return 0644;
}

mode_t ModeFor(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return NewFileMode();
}

// Flushes the temporary file to disk. A fill that wrote the file by name may
// have made a new file there: then that one is flushed, and fd becomes its
// descriptor.
bool FlushFile(int& fd, const std::string& temporary, mode_t mode) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(temporary.c_str(), &named) != 0) return false;
    if (held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        const int reopened = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
        if (reopened < 0) return false;
        ::close(fd);
        fd = reopened;
        (void)::fchmod(fd, mode);
        if (::lseek(fd, 0, SEEK_END) < 0) return false;
    }
    return ::fsync(fd) == 0;
}

// Makes the rename itself durable. Best effort: some file systems cannot
// flush a folder, and the new content is in place either way.
void FlushFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// A file its owner protected from writing is not replaced: a rename over it
// would bypass the protection.
bool MayReplace(const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}

int Replace(const std::filesystem::path& path, const FileFill& fill, mode_t mode) {
    std::error_code ec;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved;
    }
    // The temporary file sits in the same folder, so the rename never
    // crosses a file system. Its name keeps a short prefix of the file's own.
    std::string stem = target.filename().string().substr(0, 64);
    std::string pattern = (target.parent_path() / ("." + stem + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Keeping the old permissions is best effort: some file systems have none.
    (void)::fchmod(fd, mode);
    const bool ok = fill(fd, pattern) && FlushFile(fd, pattern, mode) &&
                    ::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return -1;
    }
    FlushFolder(target.parent_path());
    return fd;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

int ReplaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    return Replace(
        path, [bytes](int fd, const std::filesystem::path&) { return WriteAll(fd, bytes); }, mode);
}

bool ReplaceFile(const std::filesystem::path& path, const FileFill& fill, mode_t mode) {
    const int fd = Replace(path, fill, mode);
    if (fd < 0) return false;
    // The content is on disk and in place: what close says changes nothing.
    ::close(fd);
    return true;
}

bool SaveWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    if (!MayReplace(path)) return false;
    const int fd = ReplaceFile(path, bytes, ModeFor(path));
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool SaveWholeFile(const std::filesystem::path& path, const FileFill& fill) {
    if (!MayReplace(path)) return false;
    return ReplaceFile(path, fill, ModeFor(path));
}

}  // namespace grafon
