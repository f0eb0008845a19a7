#include "records/datload.h"

#include <algorithm>
#include <cstring>

#include "base/instruments.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "records/curvefill.h"
#include "records/defectoscopeviewer.h"
#include "records/viewerregistry.h"

namespace {

constexpr char kFelNmAdHeader[10] = {'F', 'E', 'L', '-', 'N', 'M', '-', 'A', 'D', 0};
constexpr float kScaleFallback = 0.1f;

float FloatAt(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

struct Layout {
    size_t depth;
    long p, t, tp, ib, h, is;  // -1: not in the frame
    size_t big, bigN, small, smallN;
};

Layout LayoutOf(DatModel m) {
    switch (m) {
        case DatModel::FelNmAd: return {0, 388, 392, 396, 4, 212, 216, 8, 51, 220, 42};
        case DatModel::FelA: return {610, -1, 2, 6, -1, -1, -1, 10, 100, 410, 50};
        default: return {228, 0, 4, 8, -1, -1, -1, 12, 27, 120, 27};
    }
}

std::string NameOf(DatModel m) {
    const Instrument* row = FindByDatModel(m);
    return row ? std::string(row->name) : std::string();
}

DATAFLOAT* Curve(const std::string& name, const std::string& prefix) {
    return FindNamedAs<DATAFLOAT>(name + "&" + prefix);
}

template <typename T>
void SetKey(DATAFLOAT* c, const char* key, T value) {
    DataFloatLegParam(c, key, &value);
}

void Frame(DATAFLOAT* c) {
    SetKey<int32_t>(c, "COLORFRAME", 0);
    SetKey<int32_t>(c, "TYPEFRAME", 1);
    SetKey<int32_t>(c, "WIDTHFRAME", 1);
}

float ScaleOver(double span, float resolution, int length) {
    const double mm = double(resolution) * (length - 5);
    if (mm == 0) return 0;
    const double s = span / mm;
    return std::isfinite(s) ? float(s) : 0.f;
}

// A curve fitted to its values along depth; the common abscissa scale goes
// to the viewer.
void FitAlongDepth(RecordViewerWindow& viewer, DATAFLOAT& c, float minDepth) {
    PENCIL* pen = c.PencilCurrent();
    DrawBlockFlt* block = pen ? MakeDrawBlock(*pen) : nullptr;
    PLANSHET* surface = c.PlanshetCurrent();
    if (block) {
        float scaleO = 0, scaleA = 0;
        if (c.NumbElements() > 1) {
            const float lo = DATAFLOAT::ReadValue(c.MinValue());
            const float hi = DATAFLOAT::ReadValue(c.MaxValue());
            block->BEGGRENO = lo;
            if (surface) {
                scaleO = ScaleOver(double(hi) - lo, surface->ResolutionO(), surface->LengthOrdinat());
                scaleA = ScaleOver(double(*c.MaxIndex()) - *c.MinIndex(), surface->ResolutionA(),
                                   surface->LengthAbsciss());
            }
        }
        block->SCALEO = scaleO == 0 ? kScaleFallback : scaleO;
        block->BEGGRENA = minDepth;
        block->SCALEA = scaleA == 0 ? kScaleFallback : scaleA;
        viewer.SetAbscissaScale(block->SCALEA);
    }
    c.SetStartIndex(0);
    SetKey<char>(&c, "TYPEDRAWO", 1);
    SetKey<char>(&c, "TYPEDRAWA", 1);
}

void SortAndShrink(DATA& c) {
    c.Sorting(nullptr);
    c.ReallocDataBuffer(c.NumbElements() * c.SizeOfElement());
}

void FillRows(DATAFLOATDIM& curve, const std::vector<float>& records, size_t channels) {
    const size_t n = records.size() / (channels + 1);
    const size_t wanted = curve.NumbFltEl() * std::max(1UL, curve.NumbPack());
    std::vector<uint32_t> row(wanted, DATAFLOATDIM::kUnset);
    if (n == 0) return;
    if (wanted == channels && curve.SizeOfElement() == 4 * (channels + 1)) {
        curve.SetDataPointer(records.data(), n);
        return;
    }
    for (size_t r = 0; r < n; ++r) {
        const float* at = records.data() + r * (channels + 1);
        std::memcpy(row.data(), at + 1, std::min(wanted, channels) * 4);
        curve.SetData(row.data(), at[0]);
    }
}

}  // namespace

DatModel DatModelOf(std::span<const uint8_t> b) {
    if (b.size() >= sizeof kFelNmAdHeader &&
        std::memcmp(b.data(), kFelNmAdHeader, sizeof kFelNmAdHeader) == 0)
        return DatModel::FelNmAd;
    if (b.size() >= 616 && b[0] == b[614] && b[1] == b[615]) return DatModel::FelA;
    if (b.size() >= 120 && FloatAt(&b[112]) == FloatAt(&b[116])) return DatModel::FelOrp1;
    return DatModel::FelOrp;
}

DatFile ReadDatFile(std::span<const uint8_t> b, const std::function<void(int)>& progress) {
    DatFile f;
    f.model = DatModelOf(b);
    f.modelName = NameOf(f.model);
    f.header = f.model == DatModel::FelNmAd ? 10 : 0;
    f.frameBytes = f.model == DatModel::FelNmAd ? 400 : f.model == DatModel::FelA ? 614 : 232;
    f.frames = b.size() > f.header ? (b.size() - f.header) / f.frameBytes : 0;
    const Layout l = LayoutOf(f.model);
    f.bigChannels = l.bigN;
    f.smallChannels = l.smallN;
    f.depth.reserve(f.frames);
    f.big.reserve(f.frames * (l.bigN + 1));
    f.small.reserve(f.frames * (l.smallN + 1));
    auto scalar = [](std::vector<float>& to, long at, const uint8_t* frame) {
        if (at >= 0) to.push_back(FloatAt(frame + at));
    };
    auto vector = [](std::vector<float>& to, float depth, const uint8_t* at, size_t n) {
        to.push_back(depth);
        const size_t from = to.size();
        to.resize(from + n);
        std::memcpy(&to[from], at, 4 * n);
    };
    int shown = -1;
    for (size_t k = 0; k < f.frames; ++k) {
        const uint8_t* frame = b.data() + f.header + k * f.frameBytes;
        const float depth = FloatAt(frame + l.depth);
        if (progress && f.frames) {
            const int pct = int(uint64_t(k + 1) * 100 / f.frames);
            if (pct != shown) progress(shown = pct);
        }
        if (f.model != DatModel::FelNmAd && depth < 0) continue;
        f.depth.push_back(depth);
        scalar(f.p, l.p, frame);
        scalar(f.t, l.t, frame);
        scalar(f.tp, l.tp, frame);
        scalar(f.ib, l.ib, frame);
        scalar(f.h, l.h, frame);
        scalar(f.is, l.is, frame);
        vector(f.big, depth, frame + l.big, l.bigN);
        vector(f.small, depth, frame + l.small, l.smallN);
    }
    return f;
}

std::string LoadDatFile(const DeviceRecord& record, ProgressChannel& channel) {
    const DatFile f = ReadDatFile(record.Dump(), [&](int pct) { channel.SetPosition(pct); });
    if (f.frames == 0)
        return "Файл " + record.RecordTitle + " не загружен: в нём нет ни одного полного кадра";
    std::string message;
    channel.OnWindowThread([&] {
        DeviceRecord shown;
        shown.ModelName = f.modelName;
        shown.RecordTitle = record.RecordTitle;
        RecordViewerWindow* viewer = MakeRecordViewer(ViewerFamily::Defectoscope, shown);
        if (!viewer) {
            message = "Файл " + record.RecordTitle + " не загружен: нет окна просмотра \"" +
                      ViewerFamilyName(ViewerFamily::Defectoscope) + "\"";
            return;
        }
        DefectoscopeViewer* defectoscope = AsDefectoscopeViewer(viewer);
        if (defectoscope) SetActiveDefectoscopeViewer(defectoscope);
        const std::string& x = viewer->ViewPrefix();

        DATAFLOAT* depth = Curve("Время", x);
        if (depth) {
            depth->TypeIndex("глубина");
            depth->Name("Глубина&" + x);
        }
        struct Scalar {
            const char* name;
            const std::vector<float>* values;
            DATAFLOAT* curve;
        };
        std::vector<Scalar> scalars{{"TP", &f.tp, nullptr}, {"P", &f.p, nullptr},
                                    {"T", &f.t, nullptr},   {"IS", &f.is, nullptr},
                                    {"H", &f.h, nullptr},   {"IB", &f.ib, nullptr}};
        for (Scalar& s : scalars)
            if ((s.curve = Curve(s.name, x))) s.curve->TypeIndex("глубина");
        DATAFLOATDIM* big = FindNamedAs<DATAFLOATDIM>("БД&" + x);
        DATAFLOATDIM* small = FindNamedAs<DATAFLOATDIM>("МД&" + x);
        if (big) big->TypeIndex("глубина");
        if (small) small->TypeIndex("глубина");

        // One depth for every frame: the elements are told apart by their
        // numbers, in the depth curve, the probes, TP, T and P (IB, H and IS
        // keep the depth).
        const bool oneDepth =
            !f.depth.empty() && std::all_of(f.depth.begin(), f.depth.end(),
                                            [&](float d) { return d == f.depth.front(); });
        std::vector<float> numbers;
        if (oneDepth)
            for (size_t k = 0; k < f.depth.size(); ++k) numbers.push_back(float(k + 1));
        const std::span<const float> at(f.depth);
        const std::span<const float> renumbered = oneDepth ? std::span<const float>(numbers) : at;
        if (depth) FillCurve(*depth, renumbered, [&](size_t i) { return f.depth[i]; });
        for (Scalar& s : scalars) {
            if (!s.curve || s.values->size() != at.size()) continue;
            const bool numbered = std::string(s.name) == "TP" || std::string(s.name) == "T" ||
                                  std::string(s.name) == "P";
            FillCurve(*s.curve, numbered ? renumbered : at,
                      [&](size_t i) { return (*s.values)[i]; });
        }
        auto rows = [&](DATAFLOATDIM& curve, const std::vector<float>& records, size_t channels) {
            if (!oneDepth) return FillRows(curve, records, channels);
            std::vector<float> r = records;
            for (size_t k = 0; k < numbers.size(); ++k) r[k * (channels + 1)] = numbers[k];
            FillRows(curve, r, channels);
        };
        if (big) rows(*big, f.big, f.bigChannels);
        if (small) rows(*small, f.small, f.smallChannels);
        viewer->RequestRedraw();

        float minDepth = 0;
        if (depth) {
            SortAndShrink(*depth);
            depth->SetStartIndex(0);
            SetKey<char>(depth, "TYPEDRAWO", 1);
            SetKey<char>(depth, "TYPEDRAWA", 3);
            DataFloatLegParam(depth, "TITLEA", " Глубина, м");
            Frame(depth);
            const bool any = depth->NumbElements() > 1;
            minDepth = any ? *depth->MinIndex() : 0;
            if (PENCIL* pen = depth->PencilCurrent())
                if (DrawBlockFlt* block = MakeDrawBlock(*pen)) {
                    float scale = 0;
                    if (PLANSHET* s = depth->PlanshetCurrent(); s && any)
                        scale = ScaleOver(double(*depth->MaxIndex()) - minDepth, s->ResolutionA(),
                                          s->LengthAbsciss());
                    block->BEGGRENA = minDepth;
                    block->SCALEA = scale == 0 ? kScaleFallback : scale;
                    viewer->SetAbscissaScale(block->SCALEA);
                    if (block->SCALEO == 0) block->SCALEO = kScaleFallback;
                }
        }
        for (const char* name : {"A1", "A2"})
            if (DATAFLOAT* c = Curve(name, x)) {
                FitAlongDepth(*viewer, *c, minDepth);
                Frame(c);
                c->TypeIndex("глубина");
            }
        for (Scalar& s : scalars) {
            if (!s.curve) continue;
            if (s.curve->NumbElements() <= 1) {
                delete_OBJ(s.curve);
                continue;
            }
            SortAndShrink(*s.curve);
            FitAlongDepth(*viewer, *s.curve, minDepth);
            if (std::string(s.name) != "T") Frame(s.curve);
        }
        if (big) SortAndShrink(*big);
        if (small) SortAndShrink(*small);
        for (const char* name : {"TАЦП", "TPАЦП", "PАЦП"})
            if (DATAFLOAT* c = Curve(name, x)) delete_OBJ(c);
        if (defectoscope) defectoscope->ApplyChannels();
        viewer->RequestRedraw();
        viewer->ShowRecord();
    });
    return message;
}
