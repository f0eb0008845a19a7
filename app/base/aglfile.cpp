#include "base/aglfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <system_error>

#include "base/recordnames.h"
#include "base/surveyexport.h"
#include "grafon/cp1251.h"
#include "grafon/data.h"
#include "grafon/filereplace.h"
#include "grafon/obj.h"
#include "grafon/planshet.h"

namespace fs = std::filesystem;

namespace {

// How many names are tried before the export gives up on finding a free one.
constexpr int kNameTries = 1000;
// Samples written to the data file at a time.
constexpr size_t kPieceSamples = 65536;

// The curve's mnemonic: its short name (up to the '&' of its plan) cut at
// the unit separator. "P,МПа&plan" is the curve P with its unit, as
// "P&plan" is P without one; the names are looked up either way.
std::string Mnemonic(const std::string& name) {
    const std::string piece = name.substr(0, name.find('&'));
    return piece.substr(0, piece.find(','));
}

bool OneOf(const std::string& m, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return m == n; });
}

}  // namespace

const char* AglTypeWord(const std::string& n) {
    // The temperatures of the survey families are written "T", "Tp" (of the
    // pressure gauge) and, for КЕБ, with the Cyrillic "Т".
    const std::string m = Mnemonic(n);
    if (Contains(n, "TPADC") || Contains(n, "TPАЦП") || Contains(n, "Температура") ||
        Contains(n, "T&") || Contains(n, "TP&") ||
        OneOf(m, {"T", "TP", "Tp", "\u0422", "\u0422p"}))
        return "температура";
    if (Contains(n, "Давление") || Contains(n, "P&") || m == "P") return "давление";
    if (Contains(n, "Локатор&") || m == "Локатор") return "локатор";
    if (Contains(n, "ГК&") || m == "ГК") return "гк";
    return "другое";
}

int AglCurveType(const std::string& n) {
    const std::string w = AglTypeWord(n);
    if (w == "температура") return 2;
    if (w == "давление") return 3;
    if (w == "локатор") return 5;
    if (w == "гк") return 6;
    return 0;
}

std::string AglField(const std::string& text) {
    std::string s = grafon::Utf8Left(text, 20);
    const size_t n = grafon::Utf8Length(s);
    if (n < 20) s.append(20 - n, ' ');
    return s;
}

std::string AglListLine(const std::string& name, const std::string& typeWord,
                        const std::string& kind) {
    return AglField(name) + " " + AglField(typeWord) + " " + AglField(kind);
}

std::vector<AglCandidate> AglCandidates(const std::string& plotPlan) {
    std::vector<AglCandidate> out;
    OBJ* root = GetHeadObj();
    if (!root || plotPlan.empty()) return out;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) break;
        if (!Contains(o->TypeObj(), "DATAFLOAT")) continue;
        auto* s = static_cast<DATA*>(o);
        PLANSHET* surface = s->PlanshetCurrent();
        const std::string& name = s->NameStr();
        if (!surface || !Contains(surface->NameStr(), plotPlan.c_str())) continue;
        if (Contains(name, "Время") || Contains(name, "Глубина")) continue;
        out.push_back({s, AglListLine(NamePiece(*s), AglTypeWord(name), s->TypeIndex())});
    }
    return out;
}

namespace {

// A record of a curve: its index (seconds of a time curve, metres of a depth
// curve), its element and its value.
struct IndexedRecord {
    double at;
    unsigned long element;
};

// The curve's records in index order, records of one index in element order.
std::vector<IndexedRecord> SortedRecords(DATA& s, double perIndex) {
    const unsigned long records = s.NumbElements();
    std::vector<IndexedRecord> out;
    out.reserve(records > 1 ? records - 1 : 0);
    for (unsigned long i = 1; i < records; ++i)
        out.push_back({double(s.GetIndex(i, 1)) * perIndex, i});
    std::stable_sort(out.begin(), out.end(),
                     [](const IndexedRecord& a, const IndexedRecord& b) { return a.at < b.at; });
    return out;
}

float ValueOf(DATA& s, unsigned long element) {
    float v = 0;
    if (const void* d = s.GetData(element, 1)) std::memcpy(&v, d, 4);
    return v;
}

// How far apart float minutes may put two records whose instants differ by
// whole seconds, days into a record (milliseconds there).
double NoiseAt(double widestSeconds) {
    const float minutes = float(std::fabs(widestSeconds) / 60.0);
    return 2 * 60.0 * double(std::nextafter(minutes, HUGE_VALF) - minutes);
}

double MinutesNoise(const std::vector<IndexedRecord>& r) {
    double widest = 0;
    for (const IndexedRecord& x : r) widest = std::max(widest, std::fabs(x.at));
    return NoiseAt(widest);
}

// The records' own step, as the index line can give it. The median distance
// between neighbours rides over a record the instrument skipped; a median
// within the float minutes' noise of a whole second, or of a hundredth, is
// taken for it; a step the line cannot give is cut to the hundredth below.
double OwnStep(const std::vector<IndexedRecord>& r, double noise) {
    std::vector<double> gaps;
    gaps.reserve(r.size());
    for (size_t i = 1; i < r.size(); ++i)
        if (r[i].at > r[i - 1].at) gaps.push_back(r[i].at - r[i - 1].at);
    if (gaps.empty()) return 0;
    auto mid = gaps.begin() + long(gaps.size() / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    const double median = *mid;
    if (median >= 1 && std::fabs(median - std::round(median)) <= noise) return std::round(median);
    const double hundredths = std::round(median * 100.0) / 100.0;
    if (hundredths > 0 && std::fabs(median - hundredths) <= noise) return hundredths;
    return std::max(0.01, std::floor(median * 100.0) / 100.0);
}

// The longest step, a whole number of 1/perSecond seconds, on which every
// record stands within tolerance of a step; 0 when there is none.
double EveryRecordStep(const std::vector<IndexedRecord>& r, double begin, double perSecond,
                       double tolerance) {
    long long units = 0;
    for (const IndexedRecord& x : r) {
        const double off = (x.at - begin) * perSecond;
        const long long k = std::llround(off);
        if (std::fabs(off - double(k)) / perSecond > tolerance) return 0;
        units = std::gcd(units, k);
    }
    return double(units) / perSecond;
}

// The step a time record at seconds t stands at, or -1 when it stands
// between two.
long long SlotOf(const AglPlan& p, double t) {
    const long long c = std::llround((t - p.begin) / p.step);
    return std::fabs(t - (p.begin + double(c) * p.step)) <= p.tolerance ? c : -1;
}

std::string Printed(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The step at which every record stands at its own instant: in hundredths
// where the float minutes tell them apart, else in seconds.
double EveryRecordStep(const std::vector<IndexedRecord>& r, double begin, double noise) {
    for (const double perSecond : {100.0, 1.0})
        if (noise < 0.5 / perSecond)
            if (const double every =
                    EveryRecordStep(r, begin, perSecond, kIndexHalfHundredth + noise);
                every > 0)
                return every;
    return 0;
}

// The records the file holds, in step order: each step's record and the
// step it stands at. A time step holds the first record of its instant; a
// depth step the last record measured there (the newest of a stop). Records
// standing between steps, or at a step an earlier one holds, are counted.
struct StepRecord {
    long long step;
    unsigned long element;
};
std::vector<StepRecord> RecordsAtSteps(const std::vector<IndexedRecord>& r, AglPlan& p) {
    const bool depth = p.kind == kAglDepthKind;
    std::vector<StepRecord> out;
    out.reserve(r.size());
    p.leftBetween = p.leftSameInstant = 0;
    p.sharedGroups = p.sharedLeftOut = p.largestGroup = 0;
    long long group = 0;
    auto groupEnds = [&] {
        if (group > 1) {
            ++p.sharedGroups;
            p.sharedLeftOut += group - 1;
            if (group > p.largestGroup) {
                p.largestGroup = group;
                p.largestGroupDepth = p.begin + double(out.back().step) * p.step;
            }
        }
        group = 0;
    };
    for (const IndexedRecord& x : r) {
        const long long c = SlotOf(p, x.at);
        if (c < 0) {
            ++p.leftBetween;
            continue;
        }
        if (!out.empty() && out.back().step == c) {
            ++p.leftSameInstant;
            ++group;
            if (depth && x.element > out.back().element) out.back().element = x.element;
            continue;
        }
        groupEnds();
        out.push_back({c, x.element});
        group = 1;
    }
    groupEnds();
    return out;
}

void PlanTime(DATA& s, AglPlan& p, double& n) {
    const std::vector<IndexedRecord> r = SortedRecords(s, 60.0);
    p.records = (long long)r.size();
    const double noise = MinutesNoise(r);
    p.begin = r.front().at;
    p.tolerance = kIndexHalfHundredth + noise;
    const double span = r.back().at - p.begin;
    const double every = EveryRecordStep(r, p.begin, noise);
    if (every > 0 && std::round(span / every) + 1 <= double(kAglMaxSamples)) {
        p.step = every;
    } else {
        p.step = OwnStep(r, noise);
        if (!(p.step > 0)) return;
    }
    n = double(std::llround(span / p.step));
    RecordsAtSteps(r, p);
    p.sharedGroups = p.sharedLeftOut = p.largestGroup = 0;
    std::string notice;
    if (p.leftBetween > 0) {
        notice = Printed("%lld из %lld записей не вошли в файл: они стоят между отсчётами шага "
                         "%.2f с, ",
                         p.leftBetween, p.records, p.step);
        notice += every > 0 ? Printed("а шаг, на котором стоит каждая запись (%.2f с), дал бы "
                                      "файл в %.0f значений (допустимо не более %lld)",
                                      every, std::round(span / every) + 1, kAglMaxSamples)
                            : std::string("а шага, на котором стояла бы каждая запись, в сотых "
                                          "долях секунды нет");
    }
    if (p.leftSameInstant > 0) {
        if (!notice.empty()) notice += "; ";
        notice += Printed("%lld записей стоят в одно время с предыдущими и не вошли в файл "
                          "(взята первая запись каждого времени)",
                          p.leftSameInstant);
    }
    p.notice = notice;
}

// How far apart float depths may put two records measured at one depth, at
// the curve's greatest depth.
double DepthNoise(const std::vector<IndexedRecord>& r) {
    double widest = 0;
    for (const IndexedRecord& x : r) widest = std::max(widest, std::fabs(x.at));
    const float f = float(widest);
    return 2.0 * double(std::nextafter(f, HUGE_VALF) - f);
}

// A depth curve is written record by record as a time curve is: from its
// least depth on the index line's hundredths, at the longest step that
// divides 0.1 m and at which every record stands at a step of its own (to
// within half a hundredth), so that records closer than 0.1 m or off its
// grid are each in the file at their own depth. Records within one step of
// each other (a stop) give the last of them.
void PlanDepth(DATA& s, AglPlan& p, double& n) {
    const std::vector<IndexedRecord> r = SortedRecords(s, 1.0);
    p.records = (long long)r.size();
    const double noise = DepthNoise(r);
    p.tolerance = kIndexHalfHundredth + noise;
    // Where float depths no longer tell hundredths apart (a thousand
    // kilometres down), the grid is 0.1 m from the least depth itself.
    const bool hundredths = noise < kIndexHalfHundredth;
    p.begin = hundredths ? std::round(r.front().at * 100.0) / 100.0 : r.front().at;
    p.step = kAglDepthStep;
    const double span = r.back().at - p.begin;
    double every = 0;
    if (hundredths) {
        every = EveryRecordStep(r, p.begin, 100.0, p.tolerance);
        const long long units = std::gcd(std::llround(every * 100.0), 10LL);
        if (units > 0 && units < 10 &&
            std::round(span * 100.0 / double(units)) + 1 <= double(kAglMaxSamples))
            p.step = double(units) / 100.0;
    }
    const std::vector<StepRecord> steps = RecordsAtSteps(r, p);
    p.leftSameInstant = 0;
    // The file ends at the step of its deepest record, never past it.
    n = steps.empty() ? 0.0 : double(steps.back().step);
    std::string notice;
    if (p.leftBetween > 0)
        notice = Printed(
                     "%lld из %lld записей не вошли в файл: они стоят между отсчётами шага "
                     "%.2f м, ",
                     p.leftBetween, p.records, p.step) +
                 (hundredths ? Printed("а шаг, на котором стоит каждая запись (%.2f м), дал бы "
                                       "файл больше допустимого (%lld значений)",
                                       every, kAglMaxSamples)
                             : std::string("а сотые доли метра на таких глубинах в числах "
                                           "кривой не различить"));
    if (p.sharedGroups > 0) {
        if (!notice.empty()) notice += "; ";
        notice += Printed(
            "%lld записей стояли на одной глубине с другими (в пределах %.3f м; "
            "групп: %lld, больше всего — %lld записей на глубине %.2f м); из "
            "каждой группы в файл взята последняя запись",
            p.sharedLeftOut + p.sharedGroups, p.tolerance, p.sharedGroups, p.largestGroup,
            p.largestGroupDepth);
    }
    p.notice = notice;
}

}  // namespace

double RecordInstantTolerance(double widestSeconds) {
    return kIndexHalfHundredth + NoiseAt(widestSeconds);
}

double RecordsOwnStep(const std::vector<DATA*>& curves, double from, double to) {
    std::vector<IndexedRecord> r;
    for (DATA* c : curves)
        for (const IndexedRecord& x : SortedRecords(*c, 60.0))
            if (x.at >= from && x.at <= to) r.push_back(x);
    if (r.size() < 2) return 0;
    const double first = std::min_element(r.begin(), r.end(), [](const IndexedRecord& a, const IndexedRecord& b) {
                             return a.at < b.at;
                         })->at;
    return EveryRecordStep(r, first, MinutesNoise(r));
}

AglPlan PlanAglCurve(DATA& s) {
    AglPlan p;
    const unsigned long records = s.NumbElements();
    if (records < 3) {
        p.error = "слишком мало точек";
        return p;
    }
    double n = -1;
    if (IsTimeKind(IndexKindOf(s))) {
        p.kind = kAglTimeKind;
        PlanTime(s, p, n);
    } else {
        p.kind = kAglDepthKind;
        PlanDepth(s, p, n);
    }
    // A curve whose points all sit at one index, or whose range no count of
    // samples can cover, has no step to sample at.
    if (!(n >= 1) || !std::isfinite(n)) {
        p.error = "нет шага для выборки";
        return p;
    }
    // A few points far apart would have the file filled with samples that
    // only repeat what lies between them.
    if (n + 1 > double(kAglMaxSamples)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "слишком много точек выборки (%.0f), допустимо не более %lld", n + 1,
                      kAglMaxSamples);
        p.error = text;
        return p;
    }
    p.count = static_cast<long long>(n);
    p.end = p.begin + double(p.count) * p.step;
    return p;
}

std::string AglDataFileName(const std::string& curveName, std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    // The index names the file in Windows-1251, and the set is read on
    // Windows: a character Windows-1251 lacks (it would come back as '?'),
    // one a Windows file name cannot hold, or one that would lead out of the
    // folder becomes '_', so that the name the index gives is the file's.
    std::string prefix = grafon::ToCp1251(grafon::Utf8Left(curveName, 5));
    for (char& ch : prefix) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x98 || std::strchr("<>:\"/\\|?*", ch)) ch = '_';
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%03d%02d%02d", tm.tm_yday, tm.tm_hour, tm.tm_min);
    return grafon::FromCp1251(prefix) + digits;
}

uint16_t NextAglNameOffset(uint16_t& clock) {
    const uint16_t now = clock;
    clock = uint16_t(clock + 60);
    return now;
}

uint16_t NextAglNameOffset() {
    static uint16_t offset = 0;
    return NextAglNameOffset(offset);
}

AglWrite WriteAglCurve(DATA& series, const std::string& curveName, const fs::path& folder,
                       const std::function<void(const std::string&)>& started,
                       const std::function<void(int)>& progress, const std::function<bool()>& stop,
                       const AglWriteOptions& options) {
    AglWrite w;
    const AglPlan p = PlanAglCurve(series);
    if (!p.error.empty()) {
        w.error = "Кривая " + curveName + ": " + p.error;
        return w;
    }
    if (!p.notice.empty()) w.notice = "Кривая " + curveName + ": " + p.notice;
    // Every export gets a file of its own: an existing file is never
    // appended to, whatever the clock and the counter give.
    std::string name;
    std::error_code ec;
    for (int i = 0; i < kNameTries && name.empty(); ++i) {
        const uint16_t offset =
            options.nameClock ? NextAglNameOffset(*options.nameClock) : NextAglNameOffset();
        std::string candidate = AglDataFileName(curveName, std::time(nullptr) + offset);
        if (!fs::exists(folder / candidate, ec) && !ec) name = candidate;
    }
    if (name.empty()) {
        w.error = "Не удалось подобрать имя файла для кривой " + curveName;
        return w;
    }
    w.dataFile = folder / name;
    if (started) started(name);

    const bool time = p.kind == kAglTimeKind;
    // A step no record stands at holds the curve's null value.
    float null = 0;
    {
        uint32_t bits = DATA::kNoValueBits;
        std::memcpy(&null, &bits, 4);
        if (const void* v = series.NullValue()) std::memcpy(&null, v, 4);
    }
    // The records the file holds, in step order; every other step holds the
    // null value, never a value made up between two records.
    AglPlan scratch = p;
    const std::vector<StepRecord> records =
        RecordsAtSteps(SortedRecords(series, time ? 60.0 : 1.0), scratch);
    size_t next = 0;
    // The value of step c, the steps asked in order.
    auto sample = [&](long long c) {
        while (next < records.size() && records[next].step < c) ++next;
        if (next < records.size() && records[next].step == c)
            return ValueOf(series, records[next].element);
        return null;
    };
    // The samples go to the file a piece at a time, never all in memory.
    const bool written = grafon::SaveWholeFile(w.dataFile, [&](int fd, const fs::path&) {
        std::string piece;
        piece.reserve(kPieceSamples * 4);
        int shown = -1;
        for (long long c = 0; c <= p.count; ++c) {
            const float v = sample(c);
            char le[4];
            std::memcpy(le, &v, 4);
            piece.append(le, 4);
            if (piece.size() == kPieceSamples * 4 || c == p.count) {
                if (stop && stop()) {
                    w.stopped = true;
                    return false;
                }
                if (!grafon::WriteAll(fd, piece)) return false;
                piece.clear();
            }
            if (progress) {
                const int pct = int(c * 100 / p.count);
                if (pct != shown) progress(shown = pct);
            }
        }
        return true;
    });
    if (w.stopped) return w;
    if (!written) {
        w.error = "Не удалось записать файл " + w.dataFile.string();
        return w;
    }

    // An index a hair below zero (float minutes of a survey's first sample
    // from its start) reads 0.00, not "-0.00".
    const auto shown = [](double v) { return std::fabs(v) < 0.005 ? 0.0 : v; };
    char numbers[2][128];
    std::snprintf(numbers[0], sizeof numbers[0], " %0.2f %0.2f ", shown(p.begin), shown(p.end));
    std::snprintf(numbers[1], sizeof numbers[1], " %d %.2f %d\r\n", p.kind, p.step,
                  AglCurveType(series.NameStr()));
    w.indexLine = curveName + numbers[0] + name + numbers[1];
    // The index line, in Windows-1251, goes at the end of the folder's index
    // (made when missing, never cut) through the file's own calls, not a text
    // store: a curve is written on a worker, and a store is an object of the
    // program's tree, which the window's thread reads as it draws.
    const std::string line = grafon::ToCp1251(w.indexLine);
    std::FILE* index = std::fopen((folder / "agl").c_str(), "abe");
    bool indexFailed = !index;
    if (index) {
        indexFailed = std::fwrite(line.data(), 1, line.size(), index) != line.size();
        indexFailed = std::fclose(index) != 0 || indexFailed;
    }
    if (indexFailed) w.error = "Не удалось дописать файл " + (folder / "agl").string();
    return w;
}

std::string AglWrittenText(const std::filesystem::path& folder,
                           const std::vector<std::string>& dataFiles) {
    if (dataFiles.empty()) return {};
    std::string text = "В папку " + folder.string() + " записаны файлы кривых:";
    for (const std::string& name : dataFiles) text += "\n" + name;
    return text + "\nи их строки в файле agl той же папки";
}
