#pragma once
// A settings or calibration file of the text store is read up to its first
// zero byte (an editor's UTF-16 save, a damaged disk): every chapter and
// paragraph after it is lost to the file's readers, and one written after
// it would be too. Writers that keep the file's content refuse such a file
// and leave it as it is.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// "Файл <file> повреждён: нулевой байт в позиции <n>, после него <unread> не
// читаются. <notWritten>" for the first zero byte of content (the file's
// bytes); nothing when there is none.
std::optional<std::string> ZeroByteDamage(const std::filesystem::path& file,
                                          std::string_view content, std::string_view unread,
                                          std::string_view notWritten);
