#pragma once
// The one Windows-1251 codec of the program. In memory every text is UTF-8;
// files and the byte-wise formats of the instruments hold Windows-1251.

#include <string>
#include <string_view>

namespace grafon {

// UTF-8 to Windows-1251. A character that Windows-1251 lacks, or a malformed
// UTF-8 sequence, becomes '?'.
std::string ToCp1251(std::string_view utf8);

// Windows-1251 to UTF-8. Every byte value has a character, so the conversion
// is total and ToCp1251(FromCp1251(b)) == b for any bytes b.
std::string FromCp1251(std::string_view cp1251);

// Number of characters in a UTF-8 text (what the single-byte original counted
// as its length).
size_t Utf8Length(std::string_view utf8);

// The first n characters of a UTF-8 text, never splitting a character.
std::string Utf8Left(std::string_view utf8, size_t n);

}  // namespace grafon
