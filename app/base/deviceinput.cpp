/*
 * Reads typed numbers strictly: a text loses the blanks around it, its commas become points, and
 * from_chars must then use it up to the last character, so that "12 m" gives nothing rather than
 * 12. The parsers check the ranges before they narrow a value to the integer types they return.
 */
#include "base/deviceinput.h"

#include <charconv>
#include <cmath>

namespace {

std::string Trimmed(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::optional<double> Number(const std::string& text) {
    const std::string t = Trimmed(text);
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<DepthSetting> ParseDepthSetting(const std::string& depthText,
                                              const std::string& stepText) {
    const std::optional<double> depth = Number(depthText), step = Number(stepText);
    if (!depth || !step || *depth < 0 || *step <= 0) return std::nullopt;
    // Whole tenths of a centimetre for the step and millimetres for the
    // depth, so that 10 m in steps of 1.0 cm are exactly 1000 steps.
    const long long tenths = std::llround(*step * 10);
    // A step of 0.04 cm rounds to 0 tenths and is refused here, which also keeps the division
    // below from a zero divisor.
    if (tenths < 1 || tenths > 255) return std::nullopt;
    if (*depth > 1e7) return std::nullopt;
    // Rounded down: 10.005 m at 1.0 cm is 10005 / 10 = 1000 steps.
    const long long steps = std::llround(*depth * 1000) / tenths;
    if (steps > 0xFFFFFF) return std::nullopt;  // three bytes on the line
    return DepthSetting{uint8_t(tenths), uint32_t(steps)};
}

std::optional<uint8_t> ParseDielectricNumber(const std::string& text) {
    const std::string t = Trimmed(text);
    int v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 0 || v > 255)
        return std::nullopt;
    return uint8_t(v);
}
