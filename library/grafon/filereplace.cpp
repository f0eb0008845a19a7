#include "grafon/filereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace grafon {

namespace {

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

}  // namespace

int ReplaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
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
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Keeping the old permissions is best effort: some file systems have none.
    (void)::fchmod(fd, mode);
    const bool ok =
        WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return -1;
    }
    return fd;
}

}  // namespace grafon
