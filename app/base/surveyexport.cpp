#include "base/surveyexport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/excel.h"
#include "base/lasfile.h"
#include "base/recordfile3.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"

namespace {

constexpr const char* kTimeSeriesMark = "Время";
constexpr double kLasTimeNull = 4294967296.0;
constexpr double kLasDepthNull = -99999.99;

template <class... Args>
std::string Format(const char* format, Args... args) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    return std::string(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void AppendText(std::vector<uint8_t>& out, const std::string& cp1251) {
    out.insert(out.end(), cp1251.begin(), cp1251.end());
    out.push_back(0);
}
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

bool IsTimeSeries(const DATA& s) {
    return std::strstr(s.Name(), kTimeSeriesMark) != nullptr;
}

// Values per element: 1 for a float curve, the channels of a multi-channel
// series.
size_t ValueCount(const DATA& s) {
    return s.SizeOfElement() > 4 ? (s.SizeOfElement() - 4) / 4 : 0;
}

bool IsSingle(const DATA& s) {
    return std::strcmp(s.TypeObj(), DATAFLOAT::kClassName) == 0;
}

bool IsNullValue(DATA& s, const void* v) {
    uint32_t bits = 0;
    std::memcpy(&bits, v, 4);
    if (bits == DATA::kNoValueBits) return true;
    const void* null = s.NullValue();
    return null && std::memcmp(null, v, 4) == 0;
}

// Division rounding towards minus infinity, so negative sample points are
// put on the same grid as positive ones.
long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days, hours, minutes and seconds of a count of seconds.
std::string Elapsed(long long seconds) {
    const long long d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60,
                    s = seconds % 60;
    return Format("%04lld:%02lld:%02lld:%02lld", d, h, m, s);
}

// The most rows a save makes: a sample a second for 115 days.
constexpr size_t kMaxSurveyRows = 10'000'000;

// A row of a save: its abscissa (seconds or centimetres), its distance from
// the first row, and where the series are read.
enum class RowKind : uint8_t {
    Sample,   // at a sample of the survey: each series' record there
    Missing,  // at a step no sample stands at: no values
    Between,  // at an even step of a depth survey, between its records
};
struct Row {
    double s;
    long long fromBegin;
    float at;  // the index the series are read at
    RowKind kind;
    double tolerance;  // minutes: how far a record may lie from at
};

// The record of s standing within tolerance of x (minutes), else 0.
unsigned long RecordNear(DATA& s, float x, double tolerance) {
    const unsigned long n = s.NumbElements();
    const unsigned long below = s.GetIndex(x, 1);
    unsigned long best = 0;
    double nearest = tolerance;
    for (unsigned long r : {below, below + 1, below == 0 ? 1UL : below - 1}) {
        if (r == 0 || r >= n) continue;
        const double d = std::fabs(double(s.GetIndex(r, 1)) - double(x));
        if (d <= nearest) {
            nearest = d;
            best = r;
        }
    }
    return best;
}

// The samples' own step of a time series, in whole seconds (at least one):
// the median distance between neighbouring records, which rides over a
// sample the poll missed.
double OwnSampleSeconds(DATA& s) {
    const unsigned long n = s.NumbElements();
    std::vector<double> gaps;
    gaps.reserve(n > 2 ? n - 2 : 0);
    for (unsigned long r = 2; r < n; ++r) {
        const double d = (double(s.GetIndex(r, 1)) - double(s.GetIndex(r - 1, 1))) * 60.0;
        if (d > 0) gaps.push_back(d);
    }
    if (gaps.empty()) return 1;
    auto mid = gaps.begin() + long(gaps.size() / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    return std::max(1.0, std::round(*mid));
}

}  // namespace

IndexKind IndexKindOf(const DATA& series) {
    return IndexKindFromText(series.TypeIndex());
}

IndexKind IndexKindFromText(const std::string& t) {
    if (t == "время") return IndexKind::Time;
    if (t == "дата") return IndexKind::Date;
    if (t == "глубина") return IndexKind::Depth;
    return IndexKind::None;
}

const char* IndexKindText(IndexKind k) {
    switch (k) {
        case IndexKind::Time:
            return "время";
        case IndexKind::Date:
            return "дата";
        case IndexKind::Depth:
            return "глубина";
        default:
            return "";
    }
}

std::string NamePiece(const OBJ& object) {
    const std::string& n = object.NameStr();
    return n.substr(0, n.find('&'));
}

std::vector<DATA*> SurveySaveList(const std::string& plotPlan, const std::string& decayPlan) {
    std::vector<DATA*> list;
    OBJ* root = GetHeadObj();
    if (!root) return list;
    for (const std::string* plan : {&plotPlan, &decayPlan}) {
        if (plan->empty()) continue;
        for (OBJ* o : root->SearchAll(plan->c_str(), "DATAFLOAT DATAFLOATDIM", 3)) {
            auto* s = static_cast<DATA*>(o);
            if (IndexKindOf(*s) != IndexKind::None) list.push_back(s);
        }
    }
    return list;
}

LINK* SurveyLabelList(const std::vector<DATA*>& list) {
    LINK* labels = nullptr;
    for (DATA* s : list) {
        const std::string& n = s->NameStr();
        if (n.find("Время&") == std::string::npos && n.find("Глубина&") == std::string::npos)
            continue;
        if (LINK* l = s->LinkCurrent()) {
            l->Sorting(nullptr);
            labels = l;
        }
    }
    return labels;
}

SurveySpan SurveySampledSpan(const std::vector<DATA*>& list) {
    SurveySpan span;
    if (list.empty()) return span;
    DATA& ref = *list.front();
    const bool time = IsTimeKind(IndexKindOf(ref));
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (DATA* s : list) {
        if (IsTimeSeries(*s) || IsTimeKind(IndexKindOf(*s)) != time || s->NumbElements() < 2)
            continue;
        low = std::min(low, double(*s->MinIndex()));
        high = std::max(high, double(*s->MaxIndex()));
    }
    span.sampled = low <= high;
    span.begin = span.sampled ? low : *ref.MinIndex();
    span.end = span.sampled ? high : *ref.MaxIndex();
    return span;
}

bool IsColumnView(const DATA& d) {
    return d.Hooks.NumbElements || d.Hooks.GetDataAt;
}

DATA* SurveySampleAxis(const std::vector<DATA*>& list) {
    if (list.empty()) return nullptr;
    const bool time = IsTimeKind(IndexKindOf(*list.front()));
    DATA* best = nullptr;
    auto span = [](DATA& c) { return double(*c.MaxIndex()) - double(*c.MinIndex()); };
    for (DATA* c : list) {
        if (IsColumnView(*c) || IsTimeKind(IndexKindOf(*c)) != time || c->NumbElements() < 2)
            continue;
        if (!best || c->NumbElements() > best->NumbElements() ||
            (c->NumbElements() == best->NumbElements() && span(*c) > span(*best)))
            best = c;
    }
    return best;
}

SampleRecords SampleRecordsWithin(DATA& axis, double begin, double end, bool whole, bool closed) {
    SampleRecords r;
    const unsigned long n = axis.NumbElements();
    r.stop = n > 0 ? n : 1;
    if (whole) return r;
    // The records stand in index order.
    unsigned long lo = 1, hi = r.stop;
    while (lo < hi) {
        const unsigned long m = lo + (hi - lo) / 2;
        if (double(axis.GetIndex(m, 1)) < begin)
            lo = m + 1;
        else
            hi = m;
    }
    r.first = lo;
    hi = r.stop;
    while (lo < hi) {
        const unsigned long m = lo + (hi - lo) / 2;
        const double x = axis.GetIndex(m, 1);
        if (closed ? x <= end : x < end)
            lo = m + 1;
        else
            hi = m;
    }
    r.stop = std::max(lo, r.first);
    return r;
}

std::vector<SurveyInterval> SurveySaveIntervals(LINK* labels) {
    std::vector<SurveyInterval> out;
    const unsigned long records = labels ? labels->NumbElements() : 0;
    if (records <= 1) {
        out.push_back({});
        return out;
    }
    const long last = 2 * long((records - 1) / 2) - 1;
    for (long p = 1; p <= last; p += 2) {
        OBJ* a = *labels->GetLabel(static_cast<unsigned long>(p));
        OBJ* b = *labels->GetLabel(static_cast<unsigned long>(p + 1));
        if (!a || !b || std::strcmp(a->TypeObj(), LABELINTERV::kClassName) != 0 ||
            std::strcmp(b->TypeObj(), LABELINTERV::kClassName) != 0)
            continue;
        out.push_back(
            {false, static_cast<LABELINTERV*>(a)->First, static_cast<LABELINTERV*>(b)->First});
    }
    return out;
}

SurveyExport BuildSurveyExport(const std::vector<DATA*>& list, const SurveyInterval& interval,
                               long step, const std::string& deviceModel,
                               const SurveyOutputs& outputs,
                               const std::function<void(int)>& progress) {
    SurveyExport x;
    x.step = step;
    if (step <= 0) {
        x.error = "Шаг сохранения должен быть больше нуля";
        return x;
    }
    if (list.empty()) {
        x.error = "Нет кривых для сохранения";
        return x;
    }
    DATA& ref = *list.front();
    x.kind = IndexKindOf(ref);
    const bool time = IsTimeKind(x.kind);
    const unsigned long count = ref.NumbElements();
    if (count < 2) {
        x.error = "Нет данных для сохранения";
        return x;
    }
    const SurveySpan span = SurveySampledSpan(list);
    double begin = interval.begin, end = interval.end;
    if (interval.whole) {
        begin = span.sampled ? span.begin : ref.GetIndex(1UL, 1);
        end = span.sampled ? span.end : ref.GetIndex(count - 1, 1);
    }
    begin = std::max(begin, span.begin);
    end = std::min(end, span.end);
    const double f = time ? 60.0 : 100.0;
    if (!std::isfinite(begin * f) || !std::isfinite(end * f) || end < begin ||
        std::fabs(end * f) > 9e15 || std::fabs(begin * f) > 9e15) {
        x.error = "Интервал не содержит данных";
        return x;
    }
    // Indices are float minutes or metres: a sample on a whole second or
    // centimetre may read a hair off it, a float step of its index at most
    // (milliseconds, hours into a survey). Such a begin is taken for the
    // whole second, so that the rows carry the samples' clock time; an end a
    // hair below it keeps its sample.
    const float widest = float(std::max(std::fabs(begin), std::fabs(end)));
    const double spare = std::max(1e-3, f * double(std::nextafter(widest, HUGE_VALF) - widest));
    std::vector<Row> rowList;
    if (time) {
        // A time survey's rows are its own samples: those of its sample axis
        // from the first inside the interval, every one whose distance from
        // it is a whole number of steps (a step is a whole number of the
        // samples' own), none past the newest. A step no sample stands at (a
        // sample the poll missed) is a row of no values.
        DATA* axis = SurveySampleAxis(list);
        if (!axis) axis = &ref;
        const SampleRecords in = SampleRecordsWithin(*axis, begin, end, interval.whole);
        if (in.first >= in.stop) {
            x.error = "Интервал не содержит данных";
            return x;
        }
        const double own = OwnSampleSeconds(*axis);
        const long multiple = std::max(1L, std::lround(double(step) / own));
        x.step = std::max(1L, std::lround(double(multiple) * own));
        const double tolerance = own / 4;
        x.begin = double(axis->GetIndex(in.first, 1)) * 60.0;
        if (std::fabs(x.begin - std::round(x.begin)) < spare) x.begin = std::round(x.begin);
        const double newest = double(axis->GetIndex(in.stop - 1, 1)) * 60.0;
        unsigned long r = in.first;
        for (long long k = 0;; ++k) {
            const double at = x.begin + double(k) * double(x.step);
            if (at > newest + tolerance) break;
            while (r + 1 < in.stop && double(axis->GetIndex(r, 1)) * 60.0 < at - tolerance) ++r;
            const float index = axis->GetIndex(r, 1);
            const bool on = std::fabs(double(index) * 60.0 - at) <= tolerance;
            rowList.push_back({at, k * x.step, on ? index : float(at / 60.0),
                               on ? RowKind::Sample : RowKind::Missing, tolerance / 60.0});
            if (rowList.size() > kMaxSurveyRows) {
                x.error = "Слишком много строк для сохранения: увеличьте шаг";
                return x;
            }
        }
        x.end = std::trunc(x.begin) + double(rowList.size() - 1) * double(x.step);
    } else {
        x.begin = begin * f;
        if (std::fabs(x.begin - std::round(x.begin)) < spare) x.begin = std::round(x.begin);
        const long long B = static_cast<long long>(std::trunc(x.begin));
        const double last = end * f + spare;
        const long long E = static_cast<long long>(std::trunc(last));
        x.end = double(B + (E - B) / step * step);

        // The rows the loop below writes, counted first so that a range no
        // spreadsheet can take is refused before anything is sampled. None
        // lies past the end, where the curves hold nothing.
        auto written = [&](double s) {
            const long long t = static_cast<long long>(std::trunc(s));
            return double(FloorDiv(t, step) * step) <= x.end && s <= last;
        };
        // A begin off the whole centimetre lies above the grid's end when
        // the samples span less than a step: its own row is still written.
        size_t rows = 2;
        if (x.end >= x.begin) rows = size_t((x.end - x.begin) / double(step)) + 2;
        while (rows > 0 && !written(x.begin + double(rows - 1) * double(step))) --rows;
        for (size_t k = 0; k < rows; ++k) {
            const double at = x.begin + double(k) * double(step);
            rowList.push_back(
                {at, static_cast<long long>(k) * step, float(at / f), RowKind::Between, 0});
        }
    }
    const size_t rows = rowList.size();
    if (rows == 0) {
        x.error = "Интервал не содержит данных";
        return x;
    }
    x.rows = rows;
    SurveyOutputs out = outputs;
    if (out.excel && rows + 1 > size_t(kMaxSheets) * kSurveySheetRows) {
        x.tableError = "Слишком много строк для электронной таблицы: таблица не записана, "
                       "увеличьте шаг";
        out.excel = false;
    }

    // The series that give values: every one but the time series.
    std::vector<DATA*> values;
    for (DATA* s : list)
        if (!IsTimeSeries(*s)) values.push_back(s);

    std::string names = "ВремяДата ";
    std::string curveLines =
        time ? LasCurveLine("TIME.S", "Время", 2) : LasCurveLine("Depth.M", "Глубина", 2);
    for (DATA* s : values) {
        std::string piece = NamePiece(*s);
        // A blank would split the name when the file is read back.
        std::replace(piece.begin(), piece.end(), ' ', '_');
        names += piece + " ";
        if (IsSingle(*s)) curveLines += LasCurveLine(LasMnemonic(piece) + ".", piece);
    }

    const long double startMinutes = ref.GetStartIndex();
    const bool clock = time && startMinutes != 0;
    if (out.excel) {
        std::vector<std::string> head;
        if (!time)
            head = {"Глубина, м"};
        else if (clock)
            head = {"Время", "Дата", "Время отн.", "Время отн., сек"};
        else
            head = {"Время", "Время, сек"};
        for (DATA* s : values) {
            head.push_back(NamePiece(*s));
            for (size_t c = 1; c < ValueCount(*s); ++c) head.emplace_back();
        }
        x.table.reserve(rows + 1);
        x.table.push_back(std::move(head));
    }

    size_t sizeField = 0;
    if (out.dev) {
        AppendText(x.dev, kRecordSignature3);
        AppendText(x.dev, grafon::ToCp1251(deviceModel));
        const std::string sectionName = grafon::ToCp1251("Имена каналов");
        const std::string list1251 = grafon::ToCp1251(names);
        AppendU32(x.dev, uint32_t(sectionName.size() + 1 + list1251.size() + 1));
        AppendText(x.dev, sectionName);
        AppendText(x.dev, list1251);
        if (x.kind != IndexKind::None)
            AppendText(x.dev, grafon::ToCp1251(std::string("Индекс ") + IndexKindText(x.kind)));
        sizeField = x.dev.size();
        AppendU32(x.dev, 7);
        AppendText(x.dev, grafon::ToCp1251("Данные"));
    }
    const double nullValue = time ? kLasTimeNull : kLasDepthNull;
    double lastIndex = 0;
    std::string lasRows;

    int shown = -1;
    std::vector<uint8_t> value;
    for (size_t k = 1; k <= rows; ++k) {
        const Row& at = rowList[k - 1];
        const double s = at.s;
        const long long fromBegin = at.fromBegin;
        const double T = std::trunc(double(startMinutes * 60.0L) + s);
        if (out.dev) AppendU32(x.dev, uint32_t(int32_t(static_cast<long long>(T))));
        std::vector<std::string>* row = nullptr;
        if (out.excel) {
            x.table.emplace_back();
            row = &x.table.back();
            row->reserve(x.table.front().size());
            if (!time) {
                row->push_back(Format("%.2f ", s / 100.0));
            } else if (clock) {
                std::time_t t = static_cast<std::time_t>(T);
                std::tm tm{};
                localtime_r(&t, &tm);
                row->push_back(Format("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec));
                row->push_back(
                    Format("%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900));
                row->push_back(Elapsed(fromBegin));
                row->push_back(Format("%lld", fromBegin));
            } else {
                row->push_back(Elapsed(fromBegin));
                row->push_back(Format("%lld", fromBegin));
            }
        }
        if (out.las) {
            lastIndex = time ? double(fromBegin) : s / 100.0;
            lasRows += "\r\n";
            lasRows += time ? Format("%lld ", fromBegin) : Format("%.2f ", s / 100.0);
        }
        for (DATA* series : values) {
            const bool timed = IsTimeKind(IndexKindOf(*series));
            const size_t n = ValueCount(*series);
            value.assign(n * 4, 0);
            // No record of the series at the row's sample: no value, which a
            // multi-channel row gives as all ones (a row that did not come,
            // which the file's reader skips) and a curve as its null.
            bool none = false;
            if (timed && at.kind != RowKind::Between) {
                const unsigned long r =
                    at.kind == RowKind::Sample ? RecordNear(*series, at.at, at.tolerance) : 0;
                const void* v = r ? series->GetData(r, 1) : nullptr;
                none = v == nullptr;
                if (v) {
                    std::memcpy(value.data(), v, n * 4);
                } else if (n > 1) {
                    std::fill(value.begin(), value.end(), uint8_t(0xFF));
                } else {
                    std::memcpy(value.data(), &DATA::kNoValueBits, 4);
                }
            } else if (const void* v =
                           series->GetData(static_cast<float>(timed ? s / 60.0 : s / 100.0), 1)) {
                std::memcpy(value.data(), v, n * 4);
            }
            if (out.dev) x.dev.insert(x.dev.end(), value.begin(), value.end());
            for (size_t c = 0; c < n && (row || out.las); ++c) {
                float f1 = 0;
                std::memcpy(&f1, value.data() + 4 * c, 4);
                const bool empty = none || IsNullValue(*series, &f1);
                // A gap is an empty cell, never the no-value marker's number.
                if (row) row->push_back(empty ? std::string() : Format("%f ", double(f1)));
                if (out.las && IsSingle(*series))
                    lasRows += Format("%f ", empty ? nullValue : double(f1));
            }
        }
        if (progress) {
            const double span = x.end - x.begin;
            const int pct =
                span > 0 ? int(std::clamp(double(k) * double(x.step) * 100.0 / span, 0.0, 100.0))
                         : 100;
            if (pct != shown) progress(shown = pct);
        }
    }
    if (out.dev) PutU32(x.dev, sizeField, uint32_t(x.dev.size() - sizeField - 4));
    if (out.las) {
        // Each row begins with its line end, after the header's "~A"; the
        // last one gets its own too, so that it reads as a whole line.
        const double start = time ? 0.0 : x.begin / 100.0;
        x.las = grafon::ToCp1251(FormatLasHeader(time ? "S" : "M", start, lastIndex,
                                                 time ? double(x.step) : double(step) / 100.0,
                                                 nullValue, curveLines)) +
                grafon::ToCp1251(lasRows) + "\r\n";
    }
    return x;
}

bool WriteSurveyWorkbook(const std::vector<std::vector<std::string>>& table,
                         const std::filesystem::path& file) {
    if (!ExcelOpen("")) return false;
    ExcelWorkbook* book = ExcelBook();
    const int columns = table.empty() ? 0 : int(table.front().size());
    size_t from = 0;
    int sheet = 1;
    bool ok = book != nullptr && columns > 0;
    while (ok && from < table.size()) {
        const size_t n = std::min(kSurveySheetRows, table.size() - from);
        ExcelWorksheet* ws = book->WorkSheets(sheet);
        if (!ws) {
            ok = false;
            break;
        }
        ExcelRange range = ws->Range(ws->Cells(1, 1), ws->Cells(int(n), columns));
        range.SetHorizontalAlignment(3);
        range.SetVerticalAlignment(2);
        std::vector<std::vector<std::string>> part(table.begin() + long(from),
                                                   table.begin() + long(from + n));
        ok = range.SetValue(part);
        from += n;
        ++sheet;
    }
    if (ok && ExcelApp) ExcelApp->SetVisible(true);
    const bool saved = ok && book->SaveAs(file);
    if (!saved) ShowWarning(nullptr, "Не забудьте сохранить сделанные изменения !");
    ExcelSheet.reset();
    ExcelApp.reset();
    return saved;
}
