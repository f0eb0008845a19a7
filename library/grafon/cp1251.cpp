/*
 * Converts text between UTF-8 and Windows-1251 and counts or cuts UTF-8 text by characters. One
 * table of the upper 128 codes serves both directions: read by position towards UTF-8, and through
 * a hash map inverted from it on the way back. Everything that reads UTF-8 steps through one
 * decoder, which moves the caller's position by at least one byte per call, so those loops end on
 * malformed input too.
 */
#include "grafon/cp1251.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace grafon {
namespace {

// Code points of the bytes 0x80..0xFF; 0x98 has no character in Windows-1251
// and maps to U+0098 so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Built on the first call and shared afterwards; the initialisation of a local static is
// thread-safe. The inversion loses nothing because no code point occurs twice in the table.
const std::unordered_map<char32_t, char>& ReverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, char> t;
        for (size_t i = 0; i < kHigh.size(); ++i) t[kHigh[i]] = static_cast<char>(0x80 + i);
        return t;
    }();
    return table;
}

// Three bytes are the longest form needed, as the table holds 16-bit code points. U+0410 becomes
// D0 90, and U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at text[i]; advances i. Returns U+FFFD for a
// malformed sequence (consuming one byte).
char32_t NextUtf8(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is caught before any read past it.
    if (i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh: E2 41 gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return c;
}

}  // namespace

std::string ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto& reverse = ReverseTable();
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = NextUtf8(utf8, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (auto it = reverse.find(c); it != reverse.end()) {
            out += it->second;
        } else {
            // U+FFFD is not in the table, so malformed bytes end here along with characters the
            // code page lacks.
            out += '?';
        }
    }
    return out;
}

std::string FromCp1251(std::string_view cp1251) {
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char ch : cp1251) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            AppendUtf8(out, kHigh[b - 0x80]);
    }
    return out;
}

size_t Utf8Length(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        NextUtf8(utf8, i);
        ++n;
    }
    return n;
}

// An n beyond the text's length returns it whole. A malformed byte counts as one character, as in
// Utf8Length.
std::string Utf8Left(std::string_view utf8, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < utf8.size(); ++k) NextUtf8(utf8, i);
    return std::string(utf8.substr(0, i));
}

}  // namespace grafon
