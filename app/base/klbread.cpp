/*
 * Turns the text of a ".klb" file into calibration points. ReadKlbParagraphs reads the whole file
 * into memory and hands each paragraph body to the caller's visitor; such a body can go to
 * ReadKlbBody, which parts its lines into points and skipped lines by means of KlbPointLine. No
 * state is kept between calls. Skipped lines are returned without a sensor, which the caller adds
 * before KlbSkippedLinesText can list them.
 */
#include "base/klbread.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "grafon/scenarios.h"

KlbReadStatus ReadKlbParagraphs(const std::filesystem::path& path, const KlbParagraphVisit& visit) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // exists is false for a path that is not there and also for one whose status could not be had,
    // so the error code decides: no error or no_such_file_or_directory means Missing, any other
    // error Failed.
    if (!std::filesystem::exists(status))
        return error && error != std::errc::no_such_file_or_directory ? KlbReadStatus::Failed
                                                                      : KlbReadStatus::Missing;
    if (!std::filesystem::is_regular_file(status)) return KlbReadStatus::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in) return KlbReadStatus::Failed;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return KlbReadStatus::Failed;

    const StoreOwner<> store = OwnStore("klb");
    store->WriteNSymbol(bytes.data(), bytes.size());
    std::string chapter;
    std::string paragraph;
    while (store->SearchChapter(nullptr, &chapter)) {
        while (store->SearchParagraph(nullptr, &paragraph)) {
            // The visitor gets a view of the store's text, so one that keeps a body must copy it.
            // A null text becomes an empty view because building a string_view from a null pointer
            // is undefined.
            const char* text = store->ReadParagraph();
            visit(chapter, paragraph, text ? std::string_view(text) : std::string_view());
        }
    }
    return KlbReadStatus::Read;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One field of a point line as a number: an optional sign, digits with at
// most one decimal point or comma (a digit on at least one side of it) and
// an optional exponent, nothing else. Nothing when the field is anything
// else (a letter inside, two numbers joined by a comma, a hex form) or its
// value is not a finite float.
std::optional<float> FieldNumber(std::string_view field) {
    std::string text(field);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    bool separator = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++digits;
        } else if ((text[i] == '.' || text[i] == ',') && !separator) {
            // The first comma becomes a point in the copy, since from_chars knows only the point:
            // "1,25" reads as 1.25. A second separator ends the scan, so "1,234.5" fails the
            // full-length test below.
            separator = true;
            text[i] = '.';
        } else {
            break;
        }
    }
    // Refuses an empty field, a lone sign and a lone point; text[0] below relies on the text not
    // being empty.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t exponentFrom = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == exponentFrom) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars takes no '+' and reads the same whatever the locale.
    const size_t from = text[0] == '+' ? 1 : 0;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    // "1e39" passes the scan but lies above the largest float, about 3.4e38, so it makes no
    // number.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The blank-separated fields of a line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t from = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > from) out.push_back(line.substr(from, i - from));
    }
    return out;
}

}  // namespace

// Fields splits at blanks and tabs only, so a CR left at the end would spoil the second number;
// ReadKlbBody cuts it first. "1.250 3000" gives code 3000 and value 1.25: the point takes the code
// first, the reverse of the line.
std::optional<CalibrationPoint> KlbPointLine(std::string_view line) {
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != 2) return std::nullopt;
    const std::optional<float> value = FieldNumber(fields[0]);
    const std::optional<float> code = FieldNumber(fields[1]);
    if (!value || !code) return std::nullopt;
    return CalibrationPoint{*code, *value};
}

KlbBodyLines ReadKlbBody(std::string_view body) {
    KlbBodyLines out;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        std::string line(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (const std::optional<CalibrationPoint> point = KlbPointLine(line))
            out.points.push_back(*point);
        else
            out.skipped.push_back(std::move(line));
    }
    return out;
}

CalibrationPoints KlbBodyPoints(std::string_view body) {
    return ReadKlbBody(body).points;
}

std::string KlbSkippedLinesText(const std::vector<KlbSkippedLine>& skipped) {
    if (skipped.empty()) return {};
    std::string text = "Пропущены строки, не прочитанные как \"значение код\":";
    for (const KlbSkippedLine& s : skipped)
        text += "\n" + CalibrationSensorTitle(s.sensor) + ": \"" + s.line + "\"";
    return text;
}

std::filesystem::path InstrumentKlbFile(const std::filesystem::path& base, const std::string& model,
                                        unsigned number) {
    // Model "AB" and number 7 give "AB(7).klb" in the folder "AB"; the path is only put together,
    // not looked up on disk.
    return base / "Колибровки" / model / (model + "(" + std::to_string(number) + ").klb");
}
