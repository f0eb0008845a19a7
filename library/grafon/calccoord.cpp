/*
 * Turns a short layout text into one coordinate of a paint area whose edges the caller passes in.
 * The trimmed text is split at an operator and its two words combined in double precision; without
 * an operator it is matched as a bare edge name, then as a percentage, and last as a plain number.
 */
#include "grafon/calccoord.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The leading decimal number of text (after blanks), 0 when there is none.
double Number(const std::string& text) {
    const std::string t = Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // std::from_chars takes a minus but no plus sign, so "+5" would otherwise give 0.
    if (first != last && *first == '+') ++first;
    double v = 0;
    const auto res = std::from_chars(first, last, v);
    // Text after the number is ignored, which lets "50%RIGHT" yield 50; a value out of range gives
    // 0 as well.
    return res.ec == std::errc() ? v : 0.0;
}

}  // namespace

float CalcCoord(const std::string& expression, float bottom, float right, float top, float left) {
    const std::string text = Trim(expression);
    if (text.empty()) return 0;

    // A minus at the very start is the sign of a number, not an operator.
    size_t op = std::string::npos;
    // The kind of operator decides, not its position: "10-5/2" splits at the slash, its left word
    // "10-5" reads as 10, and the result is 5.
    for (char c : {'/', '*', '+', '-'}) {
        op = text.find(c, c == '-' ? 1 : 0);
        if (op != std::string::npos) break;
    }

    if (op != std::string::npos) {
        const char oper = text[op];
        std::string spaced = text;
        // With a blank for the operator, the stream splits the operands whether or not blanks
        // surrounded it.
        spaced[op] = ' ';
        std::istringstream words(spaced);
        std::string lw, rw;
        if (!(words >> lw >> rw)) return 0;
        double l, r;
        if (lw == "BOTTOM")
            l = bottom;
        else if (lw == "RIGHT")
            l = right;
        else
            l = Number(lw);
        if (oper == '-') {
            if (rw == "TOP")
                r = top;
            else if (rw == "LEFT")
                r = left;
            else
                r = Number(rw);
        } else if (rw == "BOTTOM") {
            r = bottom;
        } else if (rw == "RIGHT") {
            r = right;
        } else {
            r = Number(rw);
        }
        switch (oper) {
            case '/':
                return float(l / r);
            case '*':
                return float(l * r);
            case '+':
                return float(l + r);
            default:
                return float(l - r);
        }
    }

    if (text == "BOTTOM") return bottom;
    if (text == "RIGHT") return right;
    if (text == "LEFT") return left;
    if (text == "TOP") return top;
    const double p = Number(text);
    // The two-edge names come first because "%LEFT" and "%BOTTOM" are also found inside them. The
    // + 1 counts both edge pixels: "50%LEFTRIGHT" from 100 to 299 gives 0.01 * 200 * 50 + 100 =
    // 200.
    if (text.find("%LEFTRIGHT") != std::string::npos)
        return float(0.01 * (double(right) - left + 1) * p + left);
    if (text.find("%BOTTOMTOP") != std::string::npos)
        return float(0.01 * (double(bottom) - top + 1) * p + top);
    if (text.find("%BOTTOM") != std::string::npos) return float(0.01 * bottom * p);
    if (text.find("%RIGHT") != std::string::npos) return float(0.01 * right * p);
    if (text.find("%LEFT") != std::string::npos) return float(0.01 * left * p);
    if (text.find("%TOP") != std::string::npos) return float(0.01 * top * p);
    return float(p);
}
