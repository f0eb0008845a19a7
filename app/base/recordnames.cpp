#include "base/recordnames.h"

#include <array>
#include <cstdio>

#include "grafon/cp1251.h"

namespace {

constexpr std::array<const char*, 12> kMonths = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                                                 "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    text = text.substr(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        char a = text[i], b = tail[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

std::string FormatDateStamp(const std::tm& t) {
    const char* month = kMonths[size_t(t.tm_mon) % kMonths.size()];
    char buffer[96];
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
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return "Недопустимое имя: " + std::string(name);
    if (grafon::Utf8Length(name) > kRecordNameMaxChars)
        return "Имя длиннее " + std::to_string(kRecordNameMaxChars) +
               " символов: " + std::string(name);
    return {};
}

std::string WithRecordExtension(std::string_view path) {
    std::string result(path);
    if (!EndsWithNoCase(result, kRecordExtension)) result += kRecordExtension;
    return result;
}
