/*
 * Finds the first zero byte and builds the damage message around its offset.
 */
#include "base/storedamage.h"

std::optional<std::string> ZeroByteDamage(const std::filesystem::path& file,
                                          std::string_view content, std::string_view unread,
                                          std::string_view notWritten) {
    // The view carries its own length, so a zero does not end the search.
    const size_t zero = content.find('\0');
    if (zero == std::string_view::npos) return std::nullopt;
    // Counted from 0: a zero right after "ab" gives 2.
    std::string text = "Файл " + file.string() + " повреждён: нулевой байт в позиции " +
                       std::to_string(zero) + ", после него ";
    text.append(unread).append(" не читаются. ").append(notWritten);
    return text;
}
