#include "records/lasexport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/aglfile.h"
#include "base/lasfile.h"
#include "base/lasheader.h"
#include "grafon/cp1251.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/link.h"

namespace fs = std::filesystem;

namespace {

// Rows are handed to the file this many bytes at a time.
constexpr size_t kPieceBytes = 1 << 20;

// The curve's value at x, or the null value's mark.
bool ValueAt(DATA& s, float x, float& v) {
    if (auto* f = dynamic_cast<DATAFLOAT*>(&s)) {
        v = f->Value(x, 1);
        return !f->IsNullFloat(v);
    }
    const void* p = s.GetData(x, 1);
    const void* null = s.NullValue();
    if (!p) return false;
    std::memcpy(&v, p, 4);
    return !(null && std::memcmp(p, null, 4) == 0);
}

// Rows while begin + i * step, in single precision, stays at or below end.
size_t RowCount(double begin, double end, double step) {
    if (!(step > 0) || float(begin) > float(end)) return 0;
    size_t n = size_t(std::max(0.0, std::floor((end - begin) / step)));
    while (n > 0 && float(begin + double(n) * step) > float(end)) --n;
    while (float(begin + double(n + 1) * step) <= float(end)) ++n;
    return n + 1;
}

// The decimals the index column needs so that rows a step apart never read
// alike: least for whole seconds or centimetres, more for a finer step (up
// to six).
int IndexDecimals(double stepInUnits, int least) {
    int d = least;
    double scaled = stepInUnits * std::pow(10.0, d);
    while (d < 6 && std::fabs(scaled - std::nearbyint(scaled)) > 1e-6 * std::max(1.0, scaled)) {
        ++d;
        scaled *= 10;
    }
    return d;
}

// The index of row i in the file's unit: metres, or seconds.
double RowIndex(const LasExportPlan& p, size_t i) {
    const double x = p.begin + double(i) * p.step;
    return p.index.depth ? x : x * 60.0;
}

// The decimals the index column needs: those of its step, and for a time
// index those of its first row too, since the rows start at the first
// record's own instant (12.5 s printed whole would name every row half a
// second off the record it holds). The first row's instant is read to the
// float minutes' own spread, so that noise does not print six digits.
int PlanIndexDecimals(const LasExportPlan& p) {
    if (p.index.depth) return IndexDecimals(p.step, 2);
    int d = IndexDecimals(p.step * 60.0, 0);
    const double first = p.begin * 60.0;
    // A record's tolerance is the half hundredth and the float minutes'
    // spread (RecordInstantTolerance).
    const double spread = std::max(p.tolerance - kIndexHalfHundredth, 1e-9);
    for (int b = 0; b <= 6; ++b) {
        const double scale = std::pow(10.0, b);
        if (std::fabs(first - std::nearbyint(first * scale) / scale) <= spread || b == 6)
            return std::max(d, b);
    }
    return d;
}

// A curve's line: its mnemonic and full stop, no unit, and its name as the
// description. A curve of a loaded LAS file keeps the full stop after its
// mnemonic ("P."): the line gets its full stop once, so the file loads back
// to the same name.
std::string CurveLine(const DATA& s) {
    const std::string& n = s.NameStr();
    std::string name = n.substr(0, n.find('&'));
    if (name.size() > 1 && name.back() == '.') name.pop_back();
    return LasCurveLine("   " + LasMnemonic(name) + ".", name);
}

// A curve's records over [from, to] seconds, in index order: the instant in
// seconds and the element.
std::vector<std::pair<double, unsigned long>> RecordsWithin(DATA& s, double from, double to) {
    std::vector<std::pair<double, unsigned long>> out;
    for (unsigned long i = 1; i < s.NumbElements(); ++i) {
        const double t = double(s.GetIndex(i, 1)) * 60.0;
        if (t >= from && t <= to) out.emplace_back(t, i);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Record i's value, or false for the null value.
bool RecordValue(DATA& s, unsigned long i, float& v) {
    const void* p = s.GetData(i, 1);
    if (!p) return false;
    std::memcpy(&v, p, 4);
    if (auto* f = dynamic_cast<DATAFLOAT*>(&s)) return !f->IsNullFloat(v);
    const void* null = s.NullValue();
    return !(null && std::memcmp(p, null, 4) == 0);
}

// Whether a depth curve holds a record at x.
bool RecordAt(DATA& s, float x) {
    const unsigned long i = s.GetIndex(x, 1);
    return i > 0 && i < s.NumbElements() && s.GetIndex(i, 1) == x;
}

}  // namespace

unsigned LasOwnStep(const LasExportInput& in) {
    const LasExportPlan p = PlanLasExport(in);
    if (!p.error.empty() || p.index.depth) return 1;
    const double step = RecordsOwnStep(p.curves, p.begin * 60 - p.tolerance,
                                       p.end * 60 + p.tolerance);
    return step >= 1 && step == std::round(step) && step < 1e6 ? unsigned(step) : 1;
}

LasExportPlan PlanLasExport(const LasExportInput& in) {
    LasExportPlan p;
    p.index = PickExportIndex(in.prefix);
    if (!p.index.curve) {
        p.error = "Нет кривой времени или глубины для экспорта";
        return p;
    }
    for (const LasListedCurve& c : in.curves)
        if (c.ticked && c.series) p.curves.push_back(c.series);
    if (p.curves.empty()) {
        p.error = "Не выбрано ни одной кривой для экспорта";
        return p;
    }
    std::string text = in.stepText;
    std::replace(text.begin(), text.end(), ',', '.');
    float value = 1.0f;
    if (std::sscanf(text.c_str(), "%f", &value) != 1) value = 1.0f;
    p.step = p.index.depth ? double(value) * 0.01 : double(value) / 60.0;
    if (!(p.step > 0) || !std::isfinite(p.step)) {
        p.error = "Шаг экспорта должен быть больше нуля";
        return p;
    }

    double low = DBL_MAX, high = -DBL_MAX;
    for (DATA* s : p.curves) {
        if (s->NumbElements() < 2) continue;
        low = std::min(low, double(*s->MinIndex()));
        high = std::max(high, double(*s->MaxIndex()));
    }
    if (low > high) {
        p.error = "В выбранных кривых нет данных";
        return p;
    }
    LINK* marks = p.index.curve->LinkCurrent();
    if (marks && marks->NumbElements() >= 3) {
        const double scale = p.index.depth ? 0.01 : 1.0 / 60.0;
        p.begin = in.rangeBegin * scale;
        p.end = in.rangeEnd * scale;
    } else {
        p.begin = low;
        p.end = high;
    }
    // A time index's rows start at the first record of the stretch, so that
    // rows a step apart stand at the records' instants.
    double first = HUGE_VAL;
    if (!p.index.depth) {
        p.tolerance = RecordInstantTolerance(std::max(std::fabs(low), std::fabs(high)) * 60.0);
        for (DATA* s : p.curves) {
            const auto r = RecordsWithin(*s, p.begin * 60 - p.tolerance, p.end * 60 + p.tolerance);
            if (!r.empty()) first = std::min(first, r.front().first);
        }
    }
    if (std::isfinite(first)) {
        p.begin = first / 60.0;
    } else {
        // The index column gives whole seconds or centimetres: the rows start
        // on the one nearest the stretch's start, so each value is the
        // curve's at the index its row names.
        const double perUnit = p.index.depth ? 100 : 60;
        p.begin = std::nearbyint(p.begin * perUnit) / perUnit;
    }
    if (!(p.end >= p.begin)) {
        p.error = "Пустой интервал экспорта";
        return p;
    }
    if (p.begin > high || p.end < low) {
        p.error = "Интервал экспорта лежит вне данных кривых";
        return p;
    }
    p.rows = RowCount(p.begin, p.end, p.step);
    if (p.rows == 0) p.error = "Пустой интервал экспорта";
    return p;
}

std::string LasExportHeader(const LasExportPlan& p) {
    std::string block = p.index.depth ? LasCurveLine("DEPT.M", "Глубина", 2)
                                      : LasCurveLine("TIME.SEC", "Время", 2);
    for (DATA* s : p.curves) block += CurveLine(*s);
    // STOP is the index of the last row written, so that STOP − STRT is a
    // whole number of steps, as LAS readers check.
    const double k = p.index.depth ? 1.0 : 60.0;
    const double stop = p.rows > 0 ? RowIndex(p, p.rows - 1) : p.end * k;
    return FormatLasHeader(p.index.depth ? "M" : "SEC", p.begin * k, stop, p.step * k,
                           kLasNullValue, block, PlanIndexDecimals(p)) +
           "\r\n";
}

std::string LasExportFileName(const std::string& path) {
    return path.find(".las") == std::string::npos ? path + ".las" : path;
}

LasExportResult WriteLasExport(const LasExportPlan& p, const fs::path& file,
                               const std::function<bool(int)>& progress) {
    LasExportResult r;
    if (!p.error.empty()) {
        r.error = p.error;
        return r;
    }
    const std::string header = grafon::ToCp1251(LasExportHeader(p));
    const bool records = !p.index.depth;
    // A time index: each curve's records over the rows, and the one each
    // row is at.
    const double from = p.begin * 60 - p.tolerance;
    const double to = p.end * 60 + p.tolerance;
    std::vector<std::vector<std::pair<double, unsigned long>>> within;
    std::vector<size_t> next(p.curves.size(), 0);
    if (records)
        for (DATA* s : p.curves) within.push_back(RecordsWithin(*s, from, to));
    long long leftOut = 0, interpolated = 0;
    const bool written = grafon::SaveWholeFile(file, [&](int fd, const fs::path&) {
        std::string piece = header;
        piece.reserve(kPieceBytes + 4096);
        char cell[64];
        int shown = -1;
        const int decimals = PlanIndexDecimals(p);
        for (size_t i = 0; i < p.rows; ++i) {
            const double x = p.begin + double(i) * p.step;
            const double at = RowIndex(p, i);
            const int n = std::snprintf(cell, sizeof cell, "%.*f  ", decimals, at);
            piece.append(cell, size_t(n));
            for (size_t k = 0; k < p.curves.size(); ++k) {
                DATA& s = *p.curves[k];
                float v = 0;
                bool value = false;
                if (records) {
                    // Records before this row's instant stood between rows.
                    const auto& rec = within[k];
                    size_t& j = next[k];
                    for (; j < rec.size() && rec[j].first < at - p.tolerance; ++j) ++leftOut;
                    if (j < rec.size() && rec[j].first <= at + p.tolerance) {
                        value = RecordValue(s, rec[j].second, v);
                        ++j;
                    }
                } else {
                    value = ValueAt(s, float(x), v);
                    if (value && !RecordAt(s, float(x))) ++interpolated;
                }
                const int m = value ? std::snprintf(cell, sizeof cell, "   %.3f", double(v))
                                    : std::snprintf(cell, sizeof cell, "   %.2f", kLasNullValue);
                piece.append(cell, size_t(m));
            }
            piece += "\r\n";
            if (piece.size() >= kPieceBytes || i + 1 == p.rows) {
                if (!grafon::WriteAll(fd, piece)) return false;
                piece.clear();
            }
            if (progress) {
                const int pct = int((i + 1) * 100 / p.rows);
                if (pct != shown && !progress(shown = pct)) {
                    r.stopped = true;
                    return false;
                }
            }
        }
        return true;
    });
    if (records)
        for (size_t k = 0; k < within.size(); ++k) leftOut += (long long)(within[k].size() - next[k]);
    char text[512];
    if (leftOut > 0) {
        std::snprintf(text, sizeof text,
                      "Записей между строками файла (шаг %g с): %lld — в файл не вошли", p.step * 60,
                      leftOut);
        r.notice = text;
    }
    if (interpolated > 0) {
        std::snprintf(text, sizeof text,
                      "Значения между записями кривых (%lld) получены интерполяцией по глубине",
                      interpolated);
        r.notice += (r.notice.empty() ? "" : "\n") + std::string(text);
    }
    if (!written && !r.stopped) r.error = "Не удалось записать файл " + file.string();
    return r;
}
