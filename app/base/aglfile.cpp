#include "base/aglfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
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

// The instants of a curve's records, in seconds, in record order.
std::vector<double> RecordSeconds(DATA& s) {
    const unsigned long records = s.NumbElements();
    std::vector<double> out;
    out.reserve(records > 1 ? records - 1 : 0);
    for (unsigned long i = 1; i < records; ++i) out.push_back(double(s.GetIndex(i, 1)) * 60.0);
    return out;
}

// The records' own step, as the index line can give it. The median distance
// between neighbours rides over a record the instrument skipped; the float
// minutes the records are indexed by put whole seconds a float step of
// theirs off one another (milliseconds, days into a record), so a median
// that close to a whole second, or to a hundredth, is taken for it. A step
// the line cannot give is cut to the hundredth below: records then drift to
// later steps and leave one empty now and then, but two never share one.
double OwnStep(const std::vector<double>& at) {
    std::vector<double> gaps;
    gaps.reserve(at.size());
    double widest = 0;
    for (size_t i = 0; i < at.size(); ++i) {
        widest = std::max(widest, std::fabs(at[i]));
        if (i > 0 && at[i] > at[i - 1]) gaps.push_back(at[i] - at[i - 1]);
    }
    if (gaps.empty()) return 0;
    auto mid = gaps.begin() + long(gaps.size() / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    const double median = *mid;
    const float minutes = float(widest / 60.0);
    const double noise = 2 * 60.0 * double(std::nextafter(minutes, HUGE_VALF) - minutes);
    if (median >= 1 && std::fabs(median - std::round(median)) <= noise) return std::round(median);
    const double hundredths = std::round(median * 100.0) / 100.0;
    if (hundredths > 0 && std::fabs(median - hundredths) <= noise) return hundredths;
    return std::max(0.01, std::floor(median * 100.0) / 100.0);
}

// The step a record at seconds t goes to.
long long SlotOf(const AglPlan& p, double t) {
    return std::llround((t - p.begin) / p.step);
}

}  // namespace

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
        const std::vector<double> at = RecordSeconds(s);
        p.step = OwnStep(at);
        if (p.step > 0) {
            p.begin = *std::min_element(at.begin(), at.end());
            n = double(SlotOf(p, *std::max_element(at.begin(), at.end())));
        }
    } else {
        p.kind = kAglDepthKind;
        p.begin = *s.MinIndex();
        p.step = kAglDepthStep;
        // The count of steps is taken with a thousandth of a step to spare:
        // the indices are floats, which put a span of whole steps a hair
        // short of them, and the last sample would be lost.
        constexpr double kStepSpare = 1e-3;
        n = std::trunc((double(*s.MaxIndex()) - p.begin) / p.step + kStepSpare);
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
    // A step no record of a time curve stands at holds the curve's null
    // value.
    float null = 0;
    {
        uint32_t bits = DATA::kNoValueBits;
        std::memcpy(&null, &bits, 4);
        if (const void* v = series.NullValue()) std::memcpy(&null, v, 4);
    }
    const unsigned long records = series.NumbElements();
    // The value of step c: a depth curve's at its depth, a time curve's
    // record standing nearest the step, taken in record order.
    unsigned long next = 1;
    // A sample meant for a depth curve's first or last index may come out a
    // float step past it, where the curve holds nothing.
    const float lo = *series.MinIndex(), hi = *series.MaxIndex();
    auto sample = [&](long long c) {
        float v = time ? null : 0;
        if (time) {
            bool taken = false;
            while (next < records) {
                const long long slot = SlotOf(p, double(series.GetIndex(next, 1)) * 60.0);
                if (slot > c) break;
                // Two records nearer each other than the step share one: the
                // first of them is written.
                if (slot == c && !taken) {
                    if (const void* d = series.GetData(next, 1)) std::memcpy(&v, d, 4);
                    taken = true;
                }
                ++next;
            }
            return v;
        }
        const float at = std::clamp(static_cast<float>(p.begin + double(c) * p.step), lo, hi);
        if (const void* d = series.GetData(at, 1)) std::memcpy(&v, d, 4);
        return v;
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
