#pragma once
// Replacing a file's content so that a failure never leaves the user with
// neither the old nor the new file, and a success survives a crash.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace grafon {

// Writes bytes to a fresh temporary file beside path (mkstemp), flushes it to
// disk and renames it over path, then flushes the folder's entry; a symbolic
// link at path is followed, so the file it points to is replaced. Returns a
// read-write descriptor of the new file, positioned at its end, for the caller
// to keep or close; on failure returns -1, removes the temporary file and
// leaves path untouched.
int ReplaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Writes the new content into the temporary file: through its descriptor, or
// by opening its path anew (a library that writes files by name). False when
// the content could not be written.
using FileFill = std::function<bool(int fd, const std::filesystem::path& temporary)>;

// ReplaceFile with the content made by fill; closes the file. False when
// path was left as it was.
bool ReplaceFile(const std::filesystem::path& path, const FileFill& fill, mode_t mode);

// Every writer of a whole file goes through these: the file is replaced as
// ReplaceFile does, an existing file keeps its permissions, and a new one
// gets those of any file the program creates (0666 less the umask). A file
// the user may not write is not replaced. False when nothing was replaced;
// the old file then stays as it was.
bool SaveWholeFile(const std::filesystem::path& path, std::string_view bytes);
bool SaveWholeFile(const std::filesystem::path& path, const FileFill& fill);

// Writes all of bytes to fd, going on after interrupted or partial writes.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace grafon
