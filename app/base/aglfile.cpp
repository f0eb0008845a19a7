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
            if (const double every = EveryRecordStep(r, begin, perSecond, 0.005 + noise);
                every > 0)
                return every;
    return 0;
}

void PlanTime(DATA& s, AglPlan& p, double& n) {
    const std::vector<IndexedRecord> r = SortedRecords(s, 60.0);
    p.records = (long long)r.size();
    const double noise = MinutesNoise(r);
    p.begin = r.front().at;
    p.tolerance = 0.005 + noise;
    const double span = r.back().at - p.begin;
    const double every = EveryRecordStep(r, p.begin, noise);
    if (every > 0 && std::round(span / every) + 1 <= double(kAglMaxSamples)) {
        p.step = every;
    } else {
        p.step = OwnStep(r, noise);
        if (!(p.step > 0)) return;
    }
    n = double(std::llround(span / p.step));
    long long last = -1;
    for (const IndexedRecord& x : r) {
        const long long c = SlotOf(p, x.at);
        if (c < 0)
            ++p.leftBetween;
        else if (c == last)
            ++p.leftSameInstant;
        else
            last = c;
    }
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

// A depth curve's records, one per depth: the last record of those standing
// at one depth.
std::vector<IndexedRecord> DepthPoints(DATA& s, AglPlan& p) {
    const std::vector<IndexedRecord> r = SortedRecords(s, 1.0);
    p.records = (long long)r.size();
    std::vector<IndexedRecord> out;
    out.reserve(r.size());
    size_t group = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        if (!out.empty() && float(r[i].at) == float(out.back().at)) {
            out.back() = r[i];
            ++group;
        } else {
            out.push_back(r[i]);
            group = 1;
        }
        const bool groupEnds = i + 1 == r.size() || float(r[i + 1].at) != float(r[i].at);
        if (groupEnds && group > 1) {
            ++p.sharedGroups;
            p.sharedLeftOut += (long long)group - 1;
            if ((long long)group > p.largestGroup) {
                p.largestGroup = (long long)group;
                p.largestGroupDepth = r[i].at;
            }
        }
    }
    return out;
}

void PlanDepth(DATA& s, AglPlan& p, double& n) {
    const std::vector<IndexedRecord> pts = DepthPoints(s, p);
    p.begin = pts.front().at;
    p.step = kAglDepthStep;
    // The steps run to the first at or past the greatest depth, so that the
    // last record is in the file; a thousandth of a step is spared, since
    // float depths put a span of whole steps a hair past them.
    constexpr double kStepSpare = 1e-3;
    n = std::ceil((pts.back().at - p.begin) / p.step - kStepSpare);
    if (p.sharedGroups > 0)
        p.notice = Printed("%lld записей стояли на одной глубине с другими (групп: %lld, больше "
                           "всего — %lld записей на глубине %.2f м); из каждой группы в файл "
                           "взята последняя запись",
                           p.sharedLeftOut + p.sharedGroups, p.sharedGroups, p.largestGroup,
                           p.largestGroupDepth);
}

}  // namespace

double RecordInstantTolerance(double widestSeconds) {
    return 0.005 + NoiseAt(widestSeconds);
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
    // The records in index order: a time curve's each at its step (-1 for
    // one the plan leaves out), a depth curve's one per depth.
    std::vector<IndexedRecord> records;
    std::vector<long long> stepOf;
    if (time) {
        records = SortedRecords(series, 60.0);
        stepOf.reserve(records.size());
        for (const IndexedRecord& r : records) stepOf.push_back(SlotOf(p, r.at));
    } else {
        AglPlan scratch;
        records = DepthPoints(series, scratch);
    }
    size_t next = 0;
    const double half = p.step / 2 + 1e-4;
    // The value of step c, the steps asked in order.
    auto sample = [&](long long c) {
        if (time) {
            float v = null;
            bool taken = false;
            for (; next < records.size() && (stepOf[next] < 0 || stepOf[next] <= c); ++next) {
                // A record at the instant of an earlier one is not written.
                if (stepOf[next] == c && !taken) {
                    v = ValueOf(series, records[next].element);
                    taken = true;
                }
            }
            return v;
        }
        const float x = static_cast<float>(p.begin + double(c) * p.step);
        while (next + 1 < records.size() && float(records[next + 1].at) <= x) ++next;
        const IndexedRecord& a = records[next];
        const float va = ValueOf(series, a.element);
        if (float(a.at) == x) return va;
        if (next + 1 == records.size())
            // Past the last record: the last step holds it.
            return c == p.count ? va : null;
        const IndexedRecord& b = records[next + 1];
        const float vb = ValueOf(series, b.element);
        const double da = double(x) - a.at, db = b.at - double(x);
        if (b.at - a.at <= p.step + 1e-4) {
            if (va == null || vb == null) return null;
            return float(va + da * (double(vb) - va) / (b.at - a.at));
        }
        // Records farther apart than a step: a step takes the record within
        // half a step of it, and holds nothing between them.
        if (da <= db && da <= half) return va;
        if (db < da && db <= half) return vb;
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
