#include "base/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <istream>

MappedFile::~MappedFile() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
}

bool MappedFile::Open(const std::filesystem::path& file) {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = released_ = 0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
        void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            data_ = static_cast<const uint8_t*>(p);
            size_ = size_t(st.st_size);
            madvise(p, size_, MADV_SEQUENTIAL);
        }
    }
    ::close(fd);
    return ok;
}

void MappedFile::Release(size_t end) {
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    end = std::min(end, size_) / page * page;
    if (!data_ || end <= released_) return;
    madvise(const_cast<uint8_t*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

size_t ReadInChunks(std::istream& in, char* to, size_t n) {
    constexpr size_t kChunk = size_t(4) << 20;
    size_t got = 0;
    while (got < n && in) {
        in.read(to + got, std::streamsize(std::min(kChunk, n - got)));
        got += size_t(in.gcount());
    }
    return got;
}
