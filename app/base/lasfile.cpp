/*
 * Reads LAS text into a LasLog and converts curve names to and from the form a LAS header can
 * hold. ReadLasFile loads the bytes and ParseLas walks them line by line, the letter of the
 * current section deciding how a line is read. Curve lines must come before the data, because each
 * row is checked against the number of curves gathered so far. A failure is put in LasLog::error,
 * to be tested before the rows or header values are used.
 */
#include "base/lasfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "grafon/cp1251.h"

namespace {

std::string Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

// "MNEM.UNIT  VALUE : DESCRIPTION": mnemonic, unit (up to the first blank
// after the dot) and value.
struct HeaderLine {
    std::string mnemonic, unit, value, description;
};
// Takes the first dot as the end of the mnemonic and the last colon as the start of the
// description. "STRT.M  100.00 : START" gives STRT, M, 100.00 and START; with a blank right after
// the dot the unit is empty. Without a dot the answer is false and h stays as it was.
bool SplitHeader(const std::string& line, HeaderLine& h) {
    const size_t dot = line.find('.');
    if (dot == std::string::npos) return false;
    // The program's own curve lines are the mnemonic and its dot alone.
    size_t colon = line.rfind(':');
    if (colon == std::string::npos || colon < dot) colon = line.size();
    h.mnemonic = Trim(std::string_view(line).substr(0, dot));
    const std::string rest = line.substr(dot + 1, colon - dot - 1);
    const size_t blank = rest.find(' ');
    h.unit = rest.substr(0, blank);
    h.value = blank == std::string::npos ? std::string() : Trim(rest.substr(blank));
    h.description = colon < line.size() ? Trim(std::string_view(line).substr(colon + 1)) : "";
    return true;
}

// True only when the whole text is a number in range. The empty test is needed because strtod
// stops at once on an empty text, which would then pass as 0; errno is cleared first because
// strtod does not reset it on success.
bool Number(const std::string& text, double& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

// The text in from must not be empty, or the search would never move on. When nothing more is
// found, next is npos and substr gives the whole rest.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (size_t at = 0;;) {
        const size_t next = text.find(from, at);
        out.append(text.substr(at, next - at));
        if (next == std::string_view::npos) return out;
        out.append(to);
        at = next + from.size();
    }
}

constexpr std::string_view kMiddleDot = "\u00B7";
constexpr std::string_view kBrokenBar = "\u00A6";
constexpr std::string_view kNotSign = "\u00AC";
constexpr std::string_view kNumberSign = "\u2116";

}  // namespace

// NameOfLasMnemonic does not undo the '_' or the number sign, so such names come back through the
// description in LasCurveName: "#T 1" is written as "№T_1".
std::string LasMnemonic(std::string_view name) {
    std::string out = ReplaceAll(LasDescription(name), ".", kMiddleDot);
    std::replace(out.begin(), out.end(), ' ', '_');
    if (out.starts_with('#')) out.replace(0, 1, kNumberSign);
    return out;
}

std::string LasDescription(std::string_view name) {
    return ReplaceAll(ReplaceAll(name, ":", kBrokenBar), "~", kNotSign);
}

std::string NameOfLasMnemonic(std::string_view mnemonic) {
    return ReplaceAll(ReplaceAll(ReplaceAll(mnemonic, kMiddleDot, "."), kBrokenBar, ":"), kNotSign,
                      "~");
}

std::string LasCurveName(std::string_view mnemonic, std::string_view description) {
    const std::string exact = ReplaceAll(ReplaceAll(description, kBrokenBar, ":"), kNotSign, "~");
    // Making the mnemonic again from the description shows whether the two belong together: "T 1"
    // gives "T_1", so the name keeps its blank, while a free text such as "Temperature" beside "T"
    // does not match and the mnemonic is used.
    if (!exact.empty() && LasMnemonic(exact) == mnemonic) return exact;
    return NameOfLasMnemonic(mnemonic);
}

LasLog ParseLas(std::string_view bytes) {
    LasLog log;
    const std::string text = grafon::FromCp1251(bytes);
    char section = 0;
    bool haveStart = false, haveStop = false, haveStep = false, haveNull = false;
    size_t at = 0;
    // The position passes text.size() only after the last line, so a last line without a line feed
    // is still read.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (trimmed[0] == '~') {
            // A section after the data would change the curves or the header
            // its rows were read by.
            if (section == 'A') {
                log.error = "раздел после раздела данных ~A";
                log.rows.clear();
                return log;
            }
            // Clearing bit 0x20 makes a Latin letter upper case, so "~a" and "~Ascii" both open
            // section 'A'; a bare "~" gives 0, and the lines under it are passed over.
            section = trimmed.size() > 1 ? char(trimmed[1] & ~0x20) : 0;
            continue;
        }
        HeaderLine h;
        switch (section) {
            case 'V':
                if (SplitHeader(trimmed, h) && h.mnemonic == "VERS") log.version = h.value;
                break;
            case 'W':
                if (!SplitHeader(trimmed, h)) break;
                if (h.mnemonic == "STRT") {
                    haveStart = Number(h.value, log.start);
                    log.indexUnit = h.unit;
                } else if (h.mnemonic == "STOP") {
                    haveStop = Number(h.value, log.stop);
                } else if (h.mnemonic == "STEP") {
                    haveStep = Number(h.value, log.step);
                } else if (h.mnemonic == "NULL") {
                    haveNull = Number(h.value, log.null);
                }
                break;
            case 'C':
                // The live tests' curve lines are the bare name, without a dot.
                if (SplitHeader(trimmed, h))
                    log.curves.push_back(LasCurveName(h.mnemonic, h.description));
                else
                    log.curves.push_back(NameOfLasMnemonic(trimmed));
                break;
            case 'A': {
                std::vector<double> row;
                size_t p = 0;
                while (p < trimmed.size()) {
                    size_t q = trimmed.find_first_of(" \t", p);
                    if (q == std::string::npos) q = trimmed.size();
                    double v = 0;
                    if (q > p && !Number(trimmed.substr(p, q - p), v)) {
                        log.error = "нечисловое значение в строке данных";
                        return log;
                    }
                    if (q > p) row.push_back(v);
                    p = q + 1;
                }
                if (row.size() != log.curves.size()) {
                    log.error = "число значений строки не равно числу кривых";
                    return log;
                }
                log.rows.push_back(std::move(row));
                break;
            }
            default:
                break;
        }
    }
    // The numbers start at 0, which a file may also hold, so the flags tell whether each line was
    // there with a readable number. Data rows are not required.
    if (log.version.empty() || !haveStart || !haveStop || !haveStep || !haveNull ||
        log.curves.empty())
        log.error = "нет обязательных строк заголовка LAS";
    return log;
}

LasLog ReadLasFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        LasLog log;
        log.error = "файл не читается";
        return log;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseLas(bytes);
}
