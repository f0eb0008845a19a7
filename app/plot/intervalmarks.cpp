#include "plot/intervalmarks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/memory.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

// A mark lies within this many points of a click that takes it.
constexpr double kMarkReach = 4.0;
constexpr uint32_t kMarkBlock = 1024;

float ValueOf(DATAFLOAT& c, unsigned long i) {
    return DATAFLOAT::ReadValue(c.GetData(i, 1));
}

// The element at x as the marks take it: the last one whose index is at
// most x; 0 below the curve, the last element above it.
unsigned long ElementAt(DATAFLOAT& c, float x) {
    const unsigned long n = c.NumbElements();
    if (n < 2 || x < *c.MinIndex()) return 0;
    if (x > *c.MaxIndex()) return n - 1;
    return c.GetIndex(x, 1);
}

bool Paired(const std::vector<LABELINTERV*>& marks) {
    return !marks.empty() && marks.size() % 2 == 0;
}

}  // namespace

bool IsOwnCurve(DATAFLOAT& curve) {
    return !curve.Hooks.NumbElements && !curve.Hooks.GetData && !curve.Hooks.GetIndex;
}

std::vector<LABELINTERV*> SortedMarks(DATAFLOAT& curve) {
    std::vector<LABELINTERV*> out;
    LINK* link = curve.LinkCurrent();
    if (!link) return out;
    link->Sorting(nullptr);
    for (unsigned long i = 1; i < link->NumbElements(); ++i) {
        OBJ** entry = link->GetLabel(i);
        if (entry && *entry && std::strcmp((*entry)->TypeObj(), LABELINTERV::kClassName) == 0)
            out.push_back(static_cast<LABELINTERV*>(*entry));
    }
    return out;
}

bool RemoveMarkNear(DATAFLOAT& target, PLANSHET& surface, int x) {
    LINK* link = target.LinkCurrent();
    if (!link || link->NumbElements() < 2) return false;
    link->Sorting(nullptr);
    for (unsigned long i = 1; i < link->NumbElements(); ++i) {
        OBJ** entry = link->GetLabel(i);
        if (!entry || !*entry || std::strcmp((*entry)->TypeObj(), LABELINTERV::kClassName))
            continue;
        const float at = static_cast<LABELINTERV*>(*entry)->First;
        if (std::fabs(double(target.Phys2PointA(at, &surface, 0)) - x) <= kMarkReach) {
            link->DelLabel(i, i);
            return true;
        }
    }
    return false;
}

bool ToggleMark(DATAFLOAT& target, PLANSHET& surface, int x, bool fallback, uint32_t& counter) {
    if (!target.LinkCurrent() || RemoveMarkNear(target, surface, x)) return false;
    const float position = target.Point2PhysA(x, &surface, 0);
    PENCIL* curvePen = target.PencilCurrent();
    const MarkPen pen{curvePen ? curvePen->COLOR : 0, fallback ? 0 : 2, fallback ? 4 : 1};
    AddMark(target, position, counter, pen);
    return true;
}

LABELINTERV* AddMark(DATAFLOAT& target, float position, uint32_t& counter, const MarkPen& look) {
    LINK* link = target.LinkCurrent();
    if (!link) return nullptr;
    const std::string name = target.NameStr() + "&интервал" + std::to_string(counter++);
    LABELINTERV* mark = new_LABELINTERV(name, nullptr, 4, "", nullptr, 0);
    PENCIL* pen = new_PENCIL(name + "&pencil", nullptr);
    pen->COLOR = look.colour;
    pen->WIDTH = look.width;
    pen->STYLE = look.style;
    const std::string& series = target.NameStr();
    const unsigned size = std::max<unsigned>(kMarkBlock, unsigned(series.size() + 1));
    void* block = mem_alloc(size);
    std::memset(block, 0, size);
    std::memcpy(block, series.c_str(), series.size() + 1);
    pen->Block(block, size);
    mark->First = mark->Second = position;
    const unsigned long n = link->NumbElements();
    link->SetLabel(mark, n);
    link->SetIndex(position, n);
    mark->PencilCurrent(pen);
    return mark;
}

void DeleteMarks(DATAFLOAT& curve) {
    LINK* link = curve.LinkCurrent();
    if (!link || link->NumbElements() < 2) return;
    link->Sorting(nullptr);
    link->DelLabel(1UL, link->NumbElements() - 1);
}

namespace {

// One marked pair in the curve's own elements: the elements from first to
// last (none when last < first) go, and the elements from first on that stay
// move back by length.
struct CutRange {
    unsigned long first, last;
    float length;
};

// Cuts the ranges out of the curve in one pass: the records that stay are
// moved forward with their new indices, and the tail is deleted once.
void CutRanges(DATAFLOAT& c, const std::vector<CutRange>& ranges) {
    const unsigned long n = c.NumbElements();
    auto* records = static_cast<float*>(c.GetDataPointer());
    unsigned long write = 1;
    float shift = 0;
    size_t k = 0;
    for (unsigned long e = 1; e < n; ++e) {
        while (k < ranges.size() && e >= ranges[k].first) {
            if (e <= ranges[k].last) break;
            shift += ranges[k].length;
            ++k;
        }
        if (k < ranges.size() && e >= ranges[k].first && e <= ranges[k].last) continue;
        records[2 * write] = records[2 * e] - shift;
        records[2 * write + 1] = records[2 * e + 1];
        ++write;
    }
    if (write < n) c.DelData(write, n - 1);
    c.Sorting(nullptr);
}

// The same for a series of wider records, through the series' own edits
// (a multi-channel series keeps what it holds per row in step): the ranges
// go from the last to the first, each moving the records after it back.
void CutRangesByEdits(DATA& c, const std::vector<CutRange>& ranges) {
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        if (r->first <= r->last) c.DelData(r->first, r->last);
        const unsigned long n = c.NumbElements();
        for (unsigned long e = r->first; e < n; ++e) c.SetIndex(c.GetIndex(e, 1) - r->length, e);
    }
    c.Sorting(nullptr);
}

}  // namespace

bool CutMarkedPairs(DATAFLOAT& axis, const std::vector<DATAFLOAT*>& curves,
                    const std::vector<DATA*>& rows) {
    std::vector<LABELINTERV*> marks = SortedMarks(axis);
    if (!Paired(marks)) return false;
    // Every pair is taken on the data as it was: a later pair marks the same
    // data after the earlier cuts as before them.
    std::vector<std::pair<float, float>> pairs;
    for (size_t k = 0; k + 1 < marks.size(); k += 2)
        pairs.emplace_back(marks[k]->First, marks[k + 1]->First);
    // The stretches of each pair a series holds.
    auto rangesOf = [&](DATA& c) {
        const unsigned long n = c.NumbElements();
        const float lo = *c.MinIndex(), hi = *c.MaxIndex();
        std::vector<CutRange> ranges;
        for (auto [a, b] : pairs) {
            // A curve that ends before the pair keeps everything.
            if (a > hi) break;
            // The stretch runs from the element at a (the one before a when
            // a falls between two) to the element at b; a curve that begins
            // or ends inside the pair loses only what it holds of it.
            const unsigned long first = a < lo ? 1 : c.GetIndex(a, 1);
            const unsigned long last = b < lo ? 0 : b > hi ? n - 1 : c.GetIndex(b, 1);
            ranges.push_back({first, last, b - a});
        }
        return ranges;
    };
    for (DATAFLOAT* c : curves) {
        if (c->NumbElements() < 2 || c->SizeOfElement() != 2 * sizeof(float)) continue;
        const std::vector<CutRange> ranges = rangesOf(*c);
        if (!ranges.empty()) CutRanges(*c, ranges);
    }
    for (DATA* c : rows) {
        if (c->NumbElements() < 2) continue;
        const std::vector<CutRange> ranges = rangesOf(*c);
        if (!ranges.empty()) CutRangesByEdits(*c, ranges);
    }
    LINK* link = axis.LinkCurrent();
    link->DelLabel(1UL, link->NumbElements() - 1);
    return true;
}

std::optional<unsigned> SmoothingCount(const std::string& text) {
    size_t i = 0, j = text.size();
    while (i < j && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (j > i && std::isspace(static_cast<unsigned char>(text[j - 1]))) --j;
    if (i == j || j - i > 9) return std::nullopt;
    unsigned v = 0;
    for (size_t k = i; k < j; ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
        v = v * 10 + unsigned(text[k] - '0');
    }
    if (v == 0) return std::nullopt;
    return v;
}

bool SmoothMarkedPairs(const DATAFLOAT& axis, DATAFLOAT& curve, unsigned n) {
    std::vector<LABELINTERV*> marks = SortedMarks(const_cast<DATAFLOAT&>(axis));
    if (!Paired(marks) || n == 0) return false;
    const unsigned long count = curve.NumbElements();
    if (count < 2) return true;
    for (size_t k = 0; k + 1 < marks.size(); k += 2) {
        unsigned long e = ElementAt(curve, marks[k]->First);
        if (e == 0) e = 1;
        // A second mark past the curve's end smooths up to its last element.
        const unsigned long end =
            marks[k + 1]->First > *curve.MaxIndex() ? count : ElementAt(curve, marks[k + 1]->First);
        for (; e < end; ++e) {
            float sum = 0;
            unsigned taken = 0;
            for (unsigned long j = e; j < e + n && j < count; ++j, ++taken)
                sum += ValueOf(curve, j);
            const float mean = sum / float(taken);
            curve.SetData(&mean, e);
        }
    }
    return true;
}

std::string AverageHeading(const std::string& base) {
    if (base == "ГКАЦП") return "[ГК]";
    if (base == "TАЦП") return "[Температура]";
    if (base == "TPАЦП") return "[ТемператураДавления]";
    if (base == "PАЦП") return "[Давление]";
    return "[" + base + "]";
}

bool AppendMarkAverages(DATAFLOAT& curve, bool threeDecimals, std::string& out) {
    std::vector<LABELINTERV*> marks = SortedMarks(curve);
    if (marks.empty()) return false;
    const std::string& name = curve.NameStr();
    out += AverageHeading(name.substr(0, name.find('&'))) + "\n";
    std::vector<bool> taken(marks.size(), false);
    std::vector<LABELINTERV*> paired;
    double previous = 0;
    bool wrote = false;
    for (size_t first = 0; first < marks.size(); ++first) {
        if (taken[first]) continue;
        const std::string group = marks[first]->GetText();
        float total = 0;
        int means = 0;
        LABELINTERV* open = nullptr;
        for (size_t k = first; k < marks.size(); ++k) {
            if (taken[k] || group != marks[k]->GetText()) continue;
            taken[k] = true;
            if (!open) {
                open = marks[k];
                continue;
            }
            const unsigned long a = ElementAt(curve, open->First);
            const unsigned long b = ElementAt(curve, marks[k]->First);
            // A pair on one element has no mean.
            if (b > a) {
                float sum = 0;
                for (unsigned long e = a + 1; e <= b; ++e) sum += ValueOf(curve, e);
                total += sum / float(b - a);
                ++means;
            }
            paired.push_back(open);
            paired.push_back(marks[k]);
            open = nullptr;
        }
        if (means == 0) continue;
        const float value = total / float(means);
        char line[64];
        std::snprintf(line, sizeof line, threeDecimals ? "%.3f\n" : "%.0f\n", double(value));
        if (value < previous) out += "\n";
        out += line;
        previous = value;
        wrote = true;
    }
    LINK* link = curve.LinkCurrent();
    for (LABELINTERV* mark : paired)
        for (unsigned long i = 1; i < link->NumbElements(); ++i)
            if (OBJ** entry = link->GetLabel(i); entry && *entry == mark) {
                link->DelLabel(i, i);
                break;
            }
    return wrote;
}
