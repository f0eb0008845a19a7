#pragma once
// The two text tables of the curve text round trip, written and read back.
// Both are Windows-1251 with CR LF line ends.
//
// One curve: its name, the head "ИНДЕКС" "ЗНАЧЕНИЕ" (or "ЗНАЧЕНИЕ" alone)
// in 20 characters each, then a row per element or per step, index and value
// in 20 characters each. Every curve: the names in 30 characters each, then
// a row per element or step with a cell per curve: index in 15 characters
// and value in 15, or the value alone; a curve without a value for the row
// has "н" padded to its cell, which the read-back takes as the whole cell.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewers/vieweroptions.h"

class DATAFLOAT;

// What the step dialog chose.
struct TextTable {
    float begin = 0;
    float end = 0;
    bool elementRows = true;  // "Шаг" was "0"
    float step = 0;           // positive, in index units, for the step rows
    bool integers = false;    // "Целые числа"
    bool index = false;       // "Индексы": the index column, read back
};

// Most rows a step table may get; a step that small is refused.
inline constexpr double kMaxTextRows = 20e6;

using TextPoints = std::vector<std::pair<float, float>>;

// A curve of a table and the name its columns carry (UTF-8).
struct TextColumn {
    DATAFLOAT* curve = nullptr;
    std::string name;
};

// The table of one curve, Windows-1251 bytes.
std::string SingleCurveText(DATAFLOAT& curve, const std::string& name, const TextTable& table,
                            TextElementRows rows);
// The table of every curve; reference is the curve whose elements number
// the rows of an element table.
std::string AllCurvesText(const std::vector<TextColumn>& columns, DATAFLOAT* reference,
                          const TextTable& table, TextElementRows rows);

// The points of a one-curve table: every line whose first two words are
// numbers; other lines are skipped.
TextPoints ReadSingleCurveText(std::string_view bytes);

// An every-curve table read back: the names of the head line (UTF-8) and
// the points of each column.
struct AllCurvesRead {
    std::vector<std::string> names;
    std::vector<TextPoints> columns;
};
AllCurvesRead ReadAllCurvesText(std::string_view bytes);

// A number as a table cell or the user writes it: '.' or ',' as decimal
// separator, the whole word; finite values of float range only.
bool ParseTextNumber(std::string_view word, float& value);
