/*
 * Turns the curves of the current view into a DAT file in two steps. PlanDatExport settles the
 * frame layout, the element range and the curve behind each role, or leaves an error text;
 * WriteDatExport refuses a plan with an error and otherwise samples those curves at the index of
 * each element in the range. The plan holds bare curve pointers, so the curves must stay alive
 * until writing ends. The byte offsets used here are a contract with the DAT loader, which knows a
 * layout by its shape.
 */
#include "records/datexport.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/instruments.h"
#include "base/recordnames.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/filereplace.h"
#include "grafon/obj.h"
#include "records/exportindex.h"

namespace {

constexpr size_t kPieceBytes = 1 << 20;
// Written with sizeof, so the closing zero goes into the file too; the loader compares all ten
// bytes.
constexpr char kFelNmAdHeader[10] = {'F', 'E', 'L', '-', 'N', 'M', '-', 'A', 'D', 0};

// ВЕРОН's roles in the order a name is tested against them, and where each
// lies in the frame (in floats).
struct VeronRole {
    const char* part;
    size_t at;
    bool vector;
};
// The first part found in a name wins, so "Диэлькометр,ед" must stand before "Диэлькометр", which
// it contains; the other way round its curve would land in float 38 instead of 33. The vector role
// fills 27 floats from 3, that is 3..29, right up to the scalars that start at 30.
constexpr std::array<VeronRole, 13> kVeronRoles{{
    {"T,ед.ацп", 32, false},
    {"Tp,ед.ацп", 31, false},
    {"P,ед.ацп", 30, false},
    {"U,В", 36, false},
    {"Tp,C", 2, false},
    {"T,C", 1, false},
    {"P,МПа", 0, false},
    {"ГК,ед", 34, false},
    {"ГК,мкР/ч", 37, false},
    {"I,A", 35, false},
    {"ЛМкатушка", 3, true},
    {"Диэлькометр,ед", 33, false},
    {"Диэлькометр", 38, false},
}};

// The Veron branch is tested first and decides alone for such an instrument. An unknown model and
// a frame kind without a case both end as None, which PlanDatExport turns into an error.
DatLayout LayoutOf(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    if (!row) return DatLayout::None;
    if (row->branch == DeviceBranch::Veron) return DatLayout::Veron;
    switch (row->defectoscope) {
        case DefectoscopeFrames::FelA: return DatLayout::FelA;
        case DefectoscopeFrames::FelNmAs: return DatLayout::FelNmAs;
        case DefectoscopeFrames::Orp: return DatLayout::Orp;
        case DefectoscopeFrames::FelNmAd: return DatLayout::FelNmAd;
        default: return DatLayout::None;
    }
}

// The first series among the head's children whose name holds part, other
// than not.
DATA* FindRole(const std::string& part, const DATA* other = nullptr) {
    OBJ* head = GetHeadObj();
    if (!head) return nullptr;
    for (long i = 0; OBJ* o = head->SearchObj(i); ++i) {
        // "DATAFLOAT" is also found inside "DATAFLOATDIM", so one search serves scalar and
        // multi-channel curves.
        if (!std::strstr(o->TypeObj(), "DATAFLOAT") || o == other) continue;
        if (Contains(o->NameStr(), part)) return static_cast<DATA*>(o);
    }
    return nullptr;
}

// Gathers the ownerPrefix matches first and the curveFilter matches second, then hands out roles
// in that order. A later curve replaces an earlier one in the same role, so a curveFilter match
// wins, the opposite of FindRole's first match.
void VeronRoles(const DatExportInput& in, DatExportPlan& plan) {
    // Sized before the early return, because WriteDatExport indexes one entry per role without
    // checking the size.
    plan.veron.assign(kVeronRoles.size(), nullptr);
    OBJ* head = GetHeadObj();
    if (!head) return;
    std::vector<OBJ*> found;
    for (const std::string& part : {in.ownerPrefix, in.curveFilter}) {
        if (part.empty()) continue;
        for (long i = 0; OBJ* o = head->SearchObj(i); ++i)
            if (std::strstr("DATAFLOAT DATAFLOATDIM", o->TypeObj()) && Contains(o->NameStr(), part))
                found.push_back(o);
    }
    for (OBJ* o : found) {
        const std::string& name = o->NameStr();
        for (size_t r = 0; r < kVeronRoles.size(); ++r) {
            if (!Contains(name, kVeronRoles[r].part)) continue;
            // A scalar curve cannot take the vector role; it goes on to the roles after it.
            if (kVeronRoles[r].vector && std::string(o->TypeObj()) != "DATAFLOATDIM") continue;
            plan.veron[r] = static_cast<DATA*>(o);
            break;
        }
    }
}

std::string Missing(const char* curve) {
    return std::string("В окне нет кривой \"") + curve + "\": файл DAT не записан";
}

// The frame writer: floats at float offsets of a frame being built.
class Frame {
  public:
    explicit Frame(size_t bytes) : bytes_(bytes, 0) {}
    void Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }
    // Copied with memcpy because offsets such as 2, 6 or 610 are not multiples of four. The caller
    // keeps byteAt + 4 within the frame.
    void Float(size_t byteAt, float v) { std::memcpy(&bytes_[byteAt], &v, 4); }
    void Floats(size_t byteAt, const float* v, size_t n) {
        std::memcpy(&bytes_[byteAt], v, 4 * n);
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// A scalar curve's value at x; fallback for a missing curve.
float ScalarAt(DATA* s, float x, float fallback) {
    if (!s) return fallback;
    float v = fallback;
    if (const void* p = s->GetData(x, 1)) std::memcpy(&v, p, 4);
    return v;
}

// n channels of a vector curve's row at x into out; a missing curve or
// channel gives fallback.
void VectorAt(DATA* s, float x, float* out, size_t n, float fallback) {
    // Filled first, so channels beyond the curve's own keep the fallback.
    std::fill(out, out + n, fallback);
    if (!s) return;
    // An element is counted as one float ahead of its channels: 112 bytes give (112 - 4) / 4 = 27.
    // The test against 4 keeps the unsigned subtraction from wrapping.
    const size_t have = s->SizeOfElement() > 4 ? (s->SizeOfElement() - 4) / 4 : 0;
    if (const void* p = s->GetData(x, 1)) std::memcpy(out, p, 4 * std::min(have, n));
}

}  // namespace

std::string DatExportFileName(const std::string& path) {
    return Contains(path, ".dat") ? path : path + ".dat";
}

// The sizes follow from the frames: 100 floats make 400 bytes; two zero bytes and 153 floats make
// 614; 58 floats make 232.
size_t DatFrameBytes(DatLayout layout) {
    switch (layout) {
        case DatLayout::FelNmAd: return 400;
        case DatLayout::FelA:
        case DatLayout::FelNmAs: return 614;
        case DatLayout::Orp:
        case DatLayout::Veron: return 232;
        default: return 0;
    }
}

DatExportPlan PlanDatExport(const DatExportInput& in) {
    DatExportPlan plan;
    plan.layout = LayoutOf(in.model);
    if (plan.layout == DatLayout::None) {
        plan.error = "Файл DAT для прибора \"" + in.model + "\" не пишется: файл не записан";
        return plan;
    }
    plan.index = in.index ? in.index : PickExportIndex(in.ownerPrefix).curve;
    if (!plan.index) {
        plan.error = "В окне нет кривой глубины или времени: файл DAT не записан";
        return plan;
    }
    plan.first = in.first;
    // Just stop is cut to the curve's length; a first past the end is caught by the next test.
    // First 10, stop 50 and 8 elements give stop 8, and the range is refused.
    plan.stop = std::min<uint32_t>(in.stop, uint32_t(plan.index->NumbElements()));
    if (plan.stop <= plan.first) {
        plan.error = "В выбранном участке нет данных: файл DAT не записан";
        return plan;
    }
    const std::string& x = in.ownerPrefix;
    // This layout requires no curve: a role left null is written as zeros.
    if (plan.layout == DatLayout::Veron) {
        VeronRoles(in, plan);
        return plan;
    }
    plan.tp = FindRole("TP&" + x);
    if (!plan.tp) plan.tp = FindRole("TPАЦП&" + x);
    // "P&" + x also occurs inside "TP&" + x, so the TP curve must be looked up first and left out
    // here, or it could be taken for P.
    plan.p = FindRole("P&" + x, plan.tp);
    if (!plan.p) plan.p = FindRole("PАЦП&" + x, plan.tp);
    plan.t = FindRole("T&" + x);
    if (!plan.t) plan.t = FindRole("TАЦП&" + x);
    plan.h = FindRole("H&" + x);
    plan.big = FindRole("БД&" + x);
    plan.small = FindRole("МД&" + x);
    plan.ib = FindRole("IB&" + x);
    plan.is = FindRole("IS&" + x);
    // FelNmAd writes 1.0 for whatever is missing. The other layouts need both probes, and FelNmAs
    // needs H too, since H replaces a БД channel.
    if (plan.layout != DatLayout::FelNmAd) {
        if (!plan.big)
            plan.error = Missing("БД");
        else if (!plan.small)
            plan.error = Missing("МД");
        else if (plan.layout == DatLayout::FelNmAs && !plan.h)
            plan.error = Missing("H");
    }
    return plan;
}

DatExportResult WriteDatExport(const DatExportPlan& p, const std::filesystem::path& file,
                               const std::function<bool(int)>& progress) {
    DatExportResult r;
    if (!p.error.empty()) {
        r.error = p.error;
        return r;
    }
    const size_t size = DatFrameBytes(p.layout);
    // The callback returns false both for a failed write and for a stop asked by progress;
    // r.stopped tells them apart afterwards, so a stop gives no error text.
    const bool written = grafon::SaveWholeFile(file, [&](int fd, const std::filesystem::path&) {
        std::string piece;
        // A piece is flushed once it reaches kPieceBytes, so it overshoots by less than one frame,
        // which the reserve covers.
        piece.reserve(kPieceBytes + size);
        if (p.layout == DatLayout::FelNmAd) piece.append(kFelNmAdHeader, sizeof kFelNmAdHeader);
        Frame f(size);
        std::array<float, 100> big{};
        std::array<float, 100> small{};
        const uint32_t count = p.stop > p.first ? p.stop - p.first : 0;
        int shown = -1;
        for (uint32_t i = p.first; i < p.stop; ++i) {
            const float x = p.index->GetIndex(static_cast<unsigned long>(i), 1);
            // Bytes that no case writes stay zero, and the loader relies on them: bytes 0 and 1 of
            // a 614-byte frame, floats 39..56 of a ВЕРОН frame.
            f.Clear();
            switch (p.layout) {
                case DatLayout::FelNmAd:
                    f.Float(0, x);
                    f.Float(4, ScalarAt(p.ib, x, 1.0f));
                    VectorAt(p.big, x, big.data(), 51, 1.0f);
                    f.Floats(8, big.data(), 51);
                    f.Float(212, ScalarAt(p.h, x, 1.0f));
                    f.Float(216, ScalarAt(p.is, x, 1.0f));
                    VectorAt(p.small, x, small.data(), 42, 1.0f);
                    f.Floats(220, small.data(), 42);
                    f.Float(388, ScalarAt(p.p, x, 1.0f));
                    f.Float(392, ScalarAt(p.t, x, 1.0f));
                    f.Float(396, ScalarAt(p.tp, x, 1.0f));
                    break;
                case DatLayout::FelA:
                case DatLayout::FelNmAs:
                    f.Float(2, ScalarAt(p.t, x, 0));
                    f.Float(6, ScalarAt(p.tp, x, 0));
                    VectorAt(p.big, x, big.data(), 100, 0);
                    // Set after VectorAt, which would overwrite it, and before the row is copied
                    // into the frame.
                    if (p.layout == DatLayout::FelNmAs) big[0] = ScalarAt(p.h, x, 0);
                    f.Floats(10, big.data(), 100);
                    VectorAt(p.small, x, small.data(), 50, 0);
                    f.Floats(410, small.data(), 50);
                    f.Float(610, x);
                    break;
                case DatLayout::Orp:
                    f.Float(0, ScalarAt(p.p, x, 0));
                    f.Float(4, ScalarAt(p.t, x, 0));
                    f.Float(8, ScalarAt(p.tp, x, 0));
                    VectorAt(p.big, x, big.data(), 27, 0);
                    VectorAt(p.small, x, small.data(), 27, 0);
                    // Elements 25 and 26 of big land at bytes 112 and 116, the pair the loader
                    // compares to recognise this layout. The swaps below touch elements 0 and 1 of
                    // big, so the pair stays equal.
                    big[26] = big[25];
                    std::swap(big[0], small[23]);
                    std::swap(big[1], small[25]);
                    f.Floats(12, big.data(), 27);
                    f.Floats(120, small.data(), 27);
                    f.Float(228, x);
                    break;
                case DatLayout::Veron:
                    for (size_t k = 0; k < kVeronRoles.size(); ++k) {
                        const VeronRole& role = kVeronRoles[k];
                        if (role.vector) {
                            VectorAt(p.veron[k], x, big.data(), 27, 0);
                            f.Floats(4 * role.at, big.data(), 27);
                        } else {
                            f.Float(4 * role.at, ScalarAt(p.veron[k], x, 0));
                        }
                    }
                    f.Float(228, x);
                    break;
                default: break;
            }
            piece += f.Bytes();
            ++r.frames;
            if (piece.size() >= kPieceBytes) {
                if (!grafon::WriteAll(fd, piece)) return false;
                piece.clear();
            }
            if (progress) {
                // Widened to 64 bits, as the product would overflow 32 bits past some 42.9 million
                // frames. With first 10 and stop 210, i = 59 gives 50 * 100 / 200 = 25.
                const int pct = int(uint64_t(i - p.first + 1) * 100 / count);
                if (pct != shown && !progress(shown = pct)) {
                    r.stopped = true;
                    return false;
                }
            }
        }
        // Writes the remainder that did not reach kPieceBytes.
        return grafon::WriteAll(fd, piece);
    });
    if (!written && !r.stopped) r.error = "Не удалось записать файл " + file.string();
    return r;
}
