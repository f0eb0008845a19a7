#pragma once
// A file mapped read-only into memory, so that a large file is read where it
// lies instead of being copied into a buffer first. Pages come in as they are
// first touched; Release lets the ones already read go again, so reading a
// file from start to end keeps only a window of it resident.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file cannot be opened or mapped. An empty file maps to
    // no bytes.
    bool Open(const std::filesystem::path& file);
    std::span<const uint8_t> Bytes() const { return {data_, size_}; }

    // Tells the system the bytes before end are not needed again: the whole
    // pages among them stop counting as resident. Reading them again still
    // works (they come back from the file).
    void Release(size_t end);

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
};

// Reads up to n bytes of in into to, a few megabytes at a time.
// One read of hundreds of megabytes is a single system call, and a kernel
// that does not preempt its own code finishes it before any other thread of
// the core runs: the window's thread, sharing that core with the reader,
// would stand still for all of it. Returns the bytes read (fewer than n
// only at the end of the file or on an error).
size_t ReadInChunks(std::istream& in, char* to, size_t n);
