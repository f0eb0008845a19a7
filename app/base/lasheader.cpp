/*
 * Builds the text of a LAS 2.0 header, from the version section up to the "~A" that opens the
 * data. LasCurveLine makes one curve line; the lines joined together are the curveLines that
 * FormatLasHeader puts between its fixed sections and "~A". The result is returned as a string,
 * and nothing is written to disk here.
 */
#include "base/lasheader.h"

#include <cstdarg>
#include <cstdio>

#include "base/lasfile.h"
#include "grafon/cp1251.h"

namespace {

std::string LasFormat(const char* format, ...) {
    va_list a;
    va_start(a, format);
    char text[512];
    std::vsnprintf(text, sizeof text, format, a);
    va_end(a);
    return text;
}

// The column of the curve lines' colons.
constexpr size_t kCurveColonColumn = 26;

}  // namespace

std::string FormatLasHeader(const std::string& unit, double start, double stop, double step,
                            double nullValue, const std::string& curveLines, int indexDecimals) {
    const char* u = unit.c_str();
    // At least two decimals are kept: a start of 1.5 is written "1.50" with indexDecimals 0 and
    // "1.500" with 3.
    const int d = indexDecimals > 2 ? indexDecimals : 2;
    std::string h;
    auto line = [&h](const std::string& text) { h += text + "\r\n"; };
    line("~VERSION INFORMATION");
    line("  VERS.                          2.0  :   CWLS LOG ASCII STANDARD -VERSION 2.0");
    line("  WRAP.                          NO   :   ONE LINE PER STEP");
    line("~WELL INFORMATION");
    line("#MNEM.UNIT              DATA            DESCRIPTION");
    line("#----- -----            ----------   -------------------------");
    // The unit stands right against the dot, because SplitHeader in lasfile.cpp reads it up to the
    // first blank; "%.*f" takes d and then the number.
    line(LasFormat("  STRT.%s                  %.*f        :   START", u, d, start));
    line(LasFormat("  STOP.%s                  %.*f        :   STOP", u, d, stop));
    line(LasFormat("  STEP.%s                  %4.*f       :   STEP", u, d, step));
    line(LasFormat("  NULL.                    %.2f        :   NULL VALUE", nullValue));
    for (const char* field : {"COMP    .                %s          :   COMPANY",
                              "WELL    .                %s          :   WELL",
                              "FLD     .                %s          :   FIELD",
                              "LOC     .                %s          :   LOCATION",
                              "CTRY    .                %s          :   COUNTRY",
                              "CNTY    .                %s          :   COUNTY",
                              "STAT    .                %s          :   STATE",
                              "SRVC    .                %s          :   SERVICE COMPANY",
                              "DATE    .                %s          :   LOG DATE",
                              "API     .                %s          :   UNIQUE WELL ID"})
        line("  " + LasFormat(field, ""));
    line("~CURVE INFORMATION");
    line("#MNEM.UNIT              API CODES       CURVE DESCRIPTION");
    line("#------------------     ------------ -------------------------");
    // curveLines must end with CR LF, as LasCurveLine leaves it, or "~A" would not begin a line.
    // The two blanks indent only the first curve line, and no line end follows "~A".
    h += "  " + curveLines + "~A";
    return h;
}

std::string LasCurveLine(std::string_view text, std::string_view description, size_t lead) {
    const size_t at = lead + grafon::Utf8Length(text);
    std::string line(text);
    // With 10 characters before it the gap is 16 blanks, which puts 26 characters ahead of the
    // colon; from 25 on it is a single blank. The count includes lead, for what stands before the
    // text in its line, and does not use bytes, as a Cyrillic letter takes two in UTF-8.
    line.append(at + 1 < kCurveColonColumn ? kCurveColonColumn - at : 1, ' ');
    // A colon of the description would be taken for the line's delimiter.
    line.append(":   ").append(LasDescription(description)).append("\r\n");
    return line;
}
