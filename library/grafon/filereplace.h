#pragma once
// Replacing a file's content so that a failure never leaves the user with
// neither the old nor the new file.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace grafon {

// Writes bytes to a fresh temporary file beside path (mkstemp), flushes it to
// disk and renames it over path; a symbolic link at path is followed, so the
// file it points to is replaced. Returns a read-write descriptor of the new
// file, positioned at its end, for the caller to keep or close; on failure
// returns -1, removes the temporary file and leaves path untouched.
int ReplaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace grafon
