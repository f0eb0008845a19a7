/*
 * Composes record names from model, number and local time, and judges names typed by hand. Both
 * stamp functions convert to local time and leave the text to FormatDateStamp, and the extension
 * test relies on the same case-folding search that callers use. Nothing is kept between calls.
 */
#include "base/recordnames.h"

#include <array>
#include <cstdio>

#include "grafon/cp1251.h"

namespace {

constexpr std::array<const char*, 12> kMonths = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                                                 "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};

// Bytes outside A to Z pass through unchanged, so the UTF-8 bytes of Cyrillic letters are compared
// exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (text.size() < part.size()) return false;
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && LowerAscii(text[at + i]) == LowerAscii(part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

std::string FormatDateStamp(const std::tm& t) {
    // tm_mon counts from 0, so 2 gives "Мар"; the remainder keeps an odd value inside the table.
    const char* month = kMonths[size_t(t.tm_mon) % kMonths.size()];
    char buffer[96];
    // tm_year counts from 1900. 5 March 2024, 09:07:03 gives "5Мар2024 9_7_3".
    std::snprintf(buffer, sizeof buffer, "%d%s%d %d_%d_%d", t.tm_mday, month, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

std::string CurrentDateStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatDateStamp(local);
}

std::string ReadoutDateStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return FormatDateStamp(local);
}

std::string ProposedRecordName(std::string_view model, std::string_view numberText,
                               std::string_view dateStamp) {
    std::string name;
    name.append(model).append(numberText).append("(").append(dateStamp).append(")");
    if (size_t lf = name.find('\n'); lf != std::string::npos) name[lf] = ' ';
    for (char& c : name)
        if (c == ':') c = '_';
    return name;
}

std::string ProposedRecordName(const std::string& deviceModel, uint16_t deviceNumber,
                               std::time_t t) {
    return deviceModel + "№" + std::to_string(deviceNumber) + "(" + ReadoutDateStamp(t) + ")";
}

std::string RecordNameFault(std::string_view name) {
    if (name.empty()) return {};
    if (name == "." || name == "..") return "Недопустимое имя: " + std::string(name);
    // A separator would move the file into another folder, and a zero byte would end the path
    // early in C file calls.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return "Недопустимое имя: " + std::string(name);
    if (grafon::Utf8Length(name) > kRecordNameMaxChars)
        return "Имя длиннее " + std::to_string(kRecordNameMaxChars) +
               " символов: " + std::string(name);
    return {};
}

std::string WithRecordExtension(std::string_view path) {
    std::string result(path);
    const size_t slash = result.find_last_of('/');
    const std::string_view fileName = slash == std::string::npos
                                          ? std::string_view(result)
                                          : std::string_view(result).substr(slash + 1);
    // fileName looks into result's own buffer, which the append may move, so the test comes first
    // and the view is not used afterwards. "a.dev/x" becomes "a.dev/x.dev"; "x.DEV" stays.
    if (!ContainsNoCase(fileName, kRecordExtension)) result += kRecordExtension;
    return result;
}
