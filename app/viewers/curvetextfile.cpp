/*
 * Formats curves into text tables and parses edited tables back into points. The writers pick rows
 * either by element number or by stepping the abscissa, and build each row from the same
 * padded-cell helpers. The readers cut the bytes into lines and blank-separated words, so they go
 * by the order of the words and not by character positions. Points come back only from index and
 * value pairs, which is why a table without the index column yields none.
 */
#include "viewers/curvetextfile.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "grafon/cp1251.h"
#include "grafon/datafloat.h"

namespace {

// "н" in Windows-1251: the cell of a curve without a value.
constexpr char kNoValue = '\xED';
constexpr int kNameWidth = 30;
constexpr int kCellWidth = 15;

// One more than the last element's number: data sit at 1 to Count - 1, so a count below 2 means an
// empty curve.
unsigned long Count(DATAFLOAT& c) {
    return c.NumbElements();
}

float IndexOf(DATAFLOAT& c, unsigned long e) {
    return c.GetIndex(e, 1);
}

float ValueOf(DATAFLOAT& c, unsigned long e) {
    return DATAFLOAT::ReadValue(c.GetData(e, 1));
}

// The element at or before x: 1 before the first index, one past the last
// element beyond the last index (so a range end beyond the curve takes its
// last element in).
unsigned long ElementAt(DATAFLOAT& c, float x) {
    const unsigned long n = Count(c);
    if (n < 2) return n;
    // Written as a negation so that a NaN x also lands on element 1 instead of reaching the
    // lookup.
    if (!(x >= *c.MinIndex())) return 1;
    if (x > *c.MaxIndex()) return n;
    const unsigned long e = c.GetIndex(x, 1);
    return e ? e : 1;
}

// "%-<width>.<precision>f" of v: the same digits as printf's, without its
// cost per call.
void AppendFixed(std::string& out, double v, int precision, int width) {
    // The largest double has 309 digits before the point, so sign, point and five decimals still
    // fit.
    char cell[400];
    const auto [end, ec] =
        std::to_chars(cell, cell + sizeof cell, v, std::chars_format::fixed, precision);
    if (ec != std::errc()) return;
    const size_t n = size_t(end - cell);
    out.append(cell, n);
    if (n < size_t(width)) out.append(size_t(width) - n, ' ');
}

// A text of Windows-1251 bytes padded to width characters, never cut.
void AppendPadded(std::string& out, const std::string& cp1251, int width) {
    out += cp1251;
    if (int(cp1251.size()) < width) out.append(size_t(width) - cp1251.size(), ' ');
}

void EndLine(std::string& out) {
    out += "\r\n";
}

class AllCurvesRows {
  public:
    AllCurvesRows(const TextTable& t, std::string& out) : t_(t), out_(out) {}

    // One cell of element e of column k, or "н" when it has none.
    void ElementCell(DATAFLOAT& c, unsigned long e, bool has) {
        if (!has) return NoValue();
        any_ = true;
        if (t_.index) AppendFixed(out_, IndexOf(c, e), 3, kCellWidth);
        AppendFixed(out_, ValueOf(c, e), t_.integers ? 0 : 5, kCellWidth);
    }
    void SampleCell(DATAFLOAT& c, float x) {
        const bool has = Count(c) > 1 && *c.MinIndex() <= x && x <= *c.MaxIndex();
        if (!has) return NoValue();
        any_ = true;
        if (t_.index) AppendFixed(out_, x, 3, kCellWidth);
        AppendFixed(out_, c.Value(x, 1), 5, kCellWidth);
    }
    void NoValue() {
        out_ += kNoValue;
        // The mark takes one character itself, so 29 blanks follow it with the index column and 14
        // without, and the next cell starts where it would after numbers.
        out_.append(size_t(t_.index ? 2 * kCellWidth - 1 : kCellWidth - 1), ' ');
    }
    void StartRow() { any_ = false; }
    // Tells whether some cell of the row held a value. The line is already written by then, so a
    // table that stops on false ends with a row of "н" alone.
    bool EndRow() {
        EndLine(out_);
        return any_;
    }

  private:
    // Both are references: the table and the string must outlive this object.
    const TextTable& t_;
    std::string& out_;
    bool any_ = false;
};

}  // namespace

std::string SingleCurveText(DATAFLOAT& c, const std::string& name, const TextTable& t,
                            TextElementRows rows) {
    std::string out = grafon::ToCp1251(name);
    EndLine(out);
    if (t.index) AppendPadded(out, grafon::ToCp1251("ИНДЕКС"), 20);
    AppendPadded(out, grafon::ToCp1251("ЗНАЧЕНИЕ"), 20);
    EndLine(out);
    // "%-20.5f%-20.5f", "%-20.5f%-20.0f", or the value alone.
    auto row = [&](double x, double v) {
        if (t.index) AppendFixed(out, x, 5, 20);
        AppendFixed(out, v, t.integers ? 0 : 5, 20);
        EndLine(out);
    };
    const unsigned long n = Count(c);
    if (t.elementRows) {
        unsigned long e = 1, stop = n;
        if (rows == TextElementRows::BelowEndElement) {
            e = ElementAt(c, t.begin);
            // The stop itself is not written. With indices 10, 20, 30 (Count 4) an end of 30 gives
            // stop 3 and leaves the last element out, while 31 gives 4 and takes it in.
            stop = std::min(n, ElementAt(c, t.end));
        } else if (rows == TextElementRows::ThroughEnd) {
            e = ElementAt(c, t.begin);
        }
        // 42 bytes are two cells of 20 and the line end. The comparison keeps the unsigned
        // difference from wrapping when the range is empty or reversed.
        out.reserve(out.size() + (stop > e ? stop - e : 0) * 42);
        for (; e < stop; ++e) {
            const float x = IndexOf(c, e);
            // The first index past the end closes the table, which relies on indices that ascend.
            if (rows == TextElementRows::ThroughEnd && !(x <= t.end)) break;
            row(x, ValueOf(c, e));
        }
        return out;
    }
    // Only a positive step moves x towards the end; with a zero, negative or NaN one the table
    // keeps just its head lines.
    if (!(t.step > 0)) return out;
    for (float x = t.begin; x <= t.end;) {
        row(x, c.Value(x, 1));
        const float next = x + t.step;
        // At 16777216 a step of 1 rounds back to the same float, and without this test the loop
        // would not end.
        if (next == x) break;  // the step no longer moves the sum
        x = next;
    }
    return out;
}

std::string AllCurvesText(const std::vector<TextColumn>& columns, DATAFLOAT* reference,
                          const TextTable& t, TextElementRows rows) {
    std::string out;
    for (const TextColumn& col : columns) AppendPadded(out, grafon::ToCp1251(col.name), kNameWidth);
    EndLine(out);
    AllCurvesRows r(t, out);
    if (t.elementRows) {
        unsigned long e = 1;
        // Rows go by element number, not by index: the reference curve turns the begin into a
        // number, and every column starts at that same number.
        if (rows != TextElementRows::AllElements && reference) e = ElementAt(*reference, t.begin);
        std::vector<unsigned long> stop;
        for (const TextColumn& col : columns) {
            const unsigned long n = Count(*col.curve);
            stop.push_back(rows == TextElementRows::BelowEndElement
                               ? std::min(n, ElementAt(*col.curve, t.end))
                               : n);
        }
        if (reference) out.reserve(out.size() + Count(*reference) * columns.size() * 32);
        // Runs until a row has no value. With stops 4 and 6 from element 1, rows 1 to 3 are full,
        // 4 and 5 have "н" in the first column, and row 6 is all "н" and ends the table.
        for (bool more = true; more; ++e) {
            r.StartRow();
            for (size_t k = 0; k < columns.size(); ++k) {
                DATAFLOAT& c = *columns[k].curve;
                bool has = e >= 1 && e < stop[k];
                // A column past the end only loses its cell here; the row goes on, since other
                // curves may still be within the range.
                if (has && rows == TextElementRows::ThroughEnd) has = IndexOf(c, e) <= t.end;
                r.ElementCell(c, e, has);
            }
            more = r.EndRow();
        }
        return out;
    }
    if (!(t.step > 0)) return out;
    TextTable samples = t;
    samples.integers = false;
    AllCurvesRows s(samples, out);
    for (float x = t.begin; x <= t.end;) {
        s.StartRow();
        for (const TextColumn& col : columns) s.SampleCell(*col.curve, x);
        // The first x that no curve covers ends the table, even when the end is not reached yet.
        if (!s.EndRow()) break;
        const float next = x + t.step;
        if (next == x) break;
        x = next;
    }
    return out;
}

bool ParseTextNumber(std::string_view word, float& value) {
    // The limit matches the buffer below; an empty word must go before its first character is
    // read.
    if (word.empty() || word.size() > 400) return false;
    char text[401];
    size_t n = 0;
    // from_chars knows only the point, whatever the locale, so "12,5" is read as 12.5.
    for (char ch : word) text[n++] = ch == ',' ? '.' : ch;
    const char* first = text;
    const char* last = text + n;
    // from_chars refuses a leading plus sign.
    if (*first == '+') ++first;
    double v = 0;
    // The whole word must be used up, so "12x" fails. from_chars also accepts "inf" and "nan",
    // hence the finite test, and the bound keeps the cast within float range.
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || !std::isfinite(v) || std::fabs(v) > 3.4028234e38)
        return false;
    value = float(v);
    return true;
}

namespace {

bool Blank(char ch) {
    // CR counts as blank, so it does not stick to the last word of a CR LF line.
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f';
}

// The blank-separated words of one line (LF excluded), in order.
void Words(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !Blank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

template <typename Each>
void Lines(std::string_view text, Each each) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        each(text.substr(pos, end - pos));
        // Steps over the LF; a last line without one is still passed on, and a final LF adds no
        // empty line.
        pos = end + 1;
    }
}

}  // namespace

TextPoints ReadSingleCurveText(std::string_view bytes) {
    TextPoints points;
    std::vector<std::string_view> words;
    Lines(bytes, [&](std::string_view line) {
        Words(line, words);
        float x = 0, v = 0;
        if (words.size() >= 2 && ParseTextNumber(words[0], x) && ParseTextNumber(words[1], v))
            points.emplace_back(x, v);
    });
    return points;
}

AllCurvesRead ReadAllCurvesText(std::string_view bytes) {
    AllCurvesRead read;
    std::vector<std::string_view> words;
    bool head = true;
    Lines(bytes, [&](std::string_view line) {
        Words(line, words);
        if (head) {
            head = false;
            for (std::string_view w : words) read.names.push_back(grafon::FromCp1251(w));
            read.columns.resize(read.names.size());
            return;
        }
        size_t w = 0;
        // k counts columns and w words, because a cell is one word or two. "10.000 1.50000 н
        // 20.000 3.00000" gives (10, 1.5) to column 0, nothing to column 1 and (20, 3) to column
        // 2.
        for (size_t k = 0; k < read.columns.size() && w < words.size(); ++k) {
            if (words[w].size() == 1 && words[w][0] == kNoValue) {
                ++w;
                continue;
            }
            float x = 0, v = 0;
            if (w + 1 < words.size() && ParseTextNumber(words[w], x) &&
                ParseTextNumber(words[w + 1], v))
                read.columns[k].emplace_back(x, v);
            // An unreadable pair is skipped as a whole, so the columns after it stay aligned.
            w += 2;
        }
    });
    return read;
}
