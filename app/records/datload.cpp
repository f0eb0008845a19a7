/*
 * Recognises a DAT file's layout from its bytes, splits its frames into per-curve arrays and shows
 * them in a new defectoscope viewer. LoadDatFile alternates between two threads: the window's
 * thread makes the viewer and finds its curves, the calling thread prepares the records, the
 * window's thread takes them and fits the scales, and a last window call shows the result. The
 * curve pointers found in the first call are reused in the later ones, so the viewer has to live
 * through the whole load. The offsets must agree with the frames the DAT export writes.
 */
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
#include "records/defectoscopeconvert.h"
#include "records/defectoscopeviewer.h"
#include "records/viewerregistry.h"

namespace {

// The same ten bytes the export puts ahead of its first frame; the two arrays have to change
// together.
constexpr char kFelNmAdHeader[10] = {'F', 'E', 'L', '-', 'N', 'M', '-', 'A', 'D', 0};
// Stands in for a scale that comes out as zero, as with a constant curve or a missing drawing
// surface.
constexpr float kScaleFallback = 0.1f;

// Copied rather than cast, because floats in 614-byte frames do not fall on multiples of four.
float FloatAt(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Byte offsets within one frame; bigN and smallN are channel counts, not bytes.
struct Layout {
    size_t depth;
    long p, t, tp, ib, h, is;  // -1: not in the frame
    size_t big, bigN, small, smallN;
};

// In the 614-byte layout БД runs from 10 to 10 + 4 * 100 = 410, where МД starts, and МД ends at
// 610, where the depth lies. A ФЕЛ-НМ-АС file has that same shape, so its H arrives here as the
// first БД channel. The default serves both 232-byte models.
Layout LayoutOf(DatModel m) {
    switch (m) {
        case DatModel::FelNmAd:
            return {0, 388, 392, 396, 4, 212, 216, 8, 51, 220, 42};
        case DatModel::FelA:
            return {610, -1, 2, 6, -1, -1, -1, 10, 100, 410, 50};
        default:
            return {228, 0, 4, 8, -1, -1, -1, 12, 27, 120, 27};
    }
}

// Empty when the instrument table has no row for the model.
std::string NameOf(DatModel m) {
    const Instrument* row = FindByDatModel(m);
    return row ? std::string(row->name) : std::string();
}

DATAFLOAT* Curve(const std::string& name, const std::string& prefix) {
    return FindNamedAs<DATAFLOAT>(name + "&" + prefix);
}

// The value is passed by address, so T decides how many bytes stand behind it: callers name
// int32_t for the FRAME keys and char for the TYPEDRAW keys.
template <typename T>
void SetKey(DATAFLOAT* c, const char* key, T value) {
    DataFloatLegParam(c, key, &value);
}

void Frame(DATAFLOAT* c) {
    SetKey<int32_t>(c, "COLORFRAME", 0);
    SetKey<int32_t>(c, "TYPEFRAME", 1);
    SetKey<int32_t>(c, "WIDTHFRAME", 1);
}

// Units per drawn length: span 200 at resolution 0.25 and length 405 gives 200 / (0.25 * 400) = 2.
// A zero length or a result that is not finite gives 0, which the callers replace with
// kScaleFallback.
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
        // One element has no span, so both scales stay 0 and the fallback applies.
        if (c.NumbElements() > 1) {
            const float lo = DATAFLOAT::ReadValue(c.MinValue());
            const float hi = DATAFLOAT::ReadValue(c.MaxValue());
            block->BEGGRENO = lo;
            if (surface) {
                scaleO =
                    ScaleOver(double(hi) - lo, surface->ResolutionO(), surface->LengthOrdinat());
                scaleA = ScaleOver(double(*c.MaxIndex()) - *c.MinIndex(), surface->ResolutionA(),
                                   surface->LengthAbsciss());
            }
        }
        block->SCALEO = scaleO == 0 ? kScaleFallback : scaleO;
        // Every curve fitted in one load gets the same minDepth here, so they start at the same
        // depth.
        block->BEGGRENA = minDepth;
        block->SCALEA = scaleA == 0 ? kScaleFallback : scaleA;
        viewer.SetAbscissaScale(block->SCALEA);
    }
    c.SetStartIndex(0);
    SetKey<char>(&c, "TYPEDRAWO", 1);
    SetKey<char>(&c, "TYPEDRAWA", 1);
}

// The records in index order and the buffer cut to them; records handed
// over sorted with their extremes are not walked again.
void SortAndShrink(DATA& c) {
    // Sorted first, so that the buffer is cut to the count the sort leaves.
    c.SortingIfChanged();
    c.ReallocDataBuffer(c.NumbElements() * c.SizeOfElement());
}

// Stores rows one at a time, for a curve whose width differs from the file's or that refused the
// whole block. A record is a depth and its channels, so with 27 channels 56 floats make 2 rows.
void FillRows(DATAFLOATDIM& curve, const std::vector<float>& records, size_t channels,
              std::span<const float> indices) {
    const size_t n = records.size() / (channels + 1);
    const size_t wanted = curve.NumbFltEl() * std::max(1UL, curve.NumbPack());
    // Held as 32-bit patterns so that kUnset survives unchanged. Channels the file lacks stay
    // unset, and file channels beyond the curve's width are dropped.
    std::vector<uint32_t> row(wanted, DATAFLOATDIM::kUnset);
    for (size_t r = 0; r < n; ++r) {
        const float* at = records.data() + r * (channels + 1);
        std::memcpy(row.data(), at + 1, std::min(wanted, channels) * 4);
        // An index from indices replaces the record's own depth; with an empty span each row keeps
        // its depth.
        curve.SetData(row.data(), r < indices.size() ? indices[r] : at[0]);
    }
}

// A coil of the viewer and the rows made ready for it: taken whole when the
// coil has the file's channels, else stored row by row.
struct CoilFill {
    // Null when the viewer has no such coil; the methods below then do nothing.
    DATAFLOATDIM* curve = nullptr;
    bool whole = false;
    float step = 1.0f;
    PreparedRecords rows;

    // Called on the window's thread, and copies the step so that Prepare need not ask the curve
    // from another thread. A coil can be taken whole when its channel count matches and an element
    // is exactly one index float plus the channels: 27 channels need 4 * 28 = 112 bytes.
    void Find(DATAFLOATDIM* c, size_t channels) {
        curve = c;
        if (!c) return;
        const size_t wanted = c->NumbFltEl() * std::max(1UL, c->NumbPack());
        whole = wanted == channels && c->SizeOfElement() == 4 * (channels + 1);
        step = c->DeltaIndex();
    }
    void Prepare(const std::vector<float>& records, size_t channels,
                 std::span<const float> indices) {
        if (curve && whole) rows = PrepareVectors(records, channels, step, indices);
    }
    // True when the coil took the rows made ready whole.
    bool Take(const std::vector<float>& records, size_t channels, std::span<const float> indices) {
        // No record at all, as when every frame was dropped for its negative depth.
        if (!curve || records.size() < channels + 1) return false;
        // A refusal is not a failure: the rows are then stored from the untouched records array.
        if (whole && curve->TakeRecords(std::move(rows))) return true;
        FillRows(*curve, records, channels, indices);
        return false;
    }
    // Has to be used before Take, which moves the rows away.
    const PreparedRecords* Ready() const { return curve && whole ? &rows : nullptr; }
};

}  // namespace

DatModel DatModelOf(std::span<const uint8_t> b) {
    if (b.size() >= sizeof kFelNmAdHeader &&
        std::memcmp(b.data(), kFelNmAdHeader, sizeof kFelNmAdHeader) == 0)
        return DatModel::FelNmAd;
    // 616 bytes reach two bytes into a second frame, whose leading zero pair repeats that of the
    // first. A lone 614-byte frame does not pass this test.
    if (b.size() >= 616 && b[0] == b[614] && b[1] == b[615]) return DatModel::FelA;
    // These are БД elements 25 and 26, at 12 + 4 * 25 and 12 + 4 * 26, which the export makes
    // equal. A NaN there compares unequal and gives FelOrp.
    if (b.size() >= 120 && FloatAt(&b[112]) == FloatAt(&b[116])) return DatModel::FelOrp1;
    return DatModel::FelOrp;
}

bool IsVeronSurveyDat(std::span<const uint8_t> b) {
    constexpr size_t kFrame = 232, kReadings = 30 * 4, kZeroFrom = 39 * 4, kZeroTo = 57 * 4;
    if (b.empty() || b.size() % kFrame != 0) return false;
    bool reading = false;
    for (size_t at = 0; at < b.size(); at += kFrame) {
        const uint8_t* f = b.data() + at;
        // Compares bytes, not floats, so even a negative zero counts as data and rules the survey
        // out.
        if (std::any_of(f + kZeroFrom, f + kZeroTo, [](uint8_t x) { return x != 0; })) return false;
        // Stops looking once one nonzero reading is found, while the zero test above still runs
        // over the remaining frames.
        for (size_t k = kReadings; k < kZeroFrom && !reading; k += 4) reading = FloatAt(f + k) != 0;
    }
    return reading;
}

DatFile ReadDatFile(std::span<const uint8_t> b, const std::function<void(int)>& progress) {
    DatFile f;
    f.model = DatModelOf(b);
    f.modelName = NameOf(f.model);
    f.header = f.model == DatModel::FelNmAd ? 10 : 0;
    f.frameBytes = f.model == DatModel::FelNmAd ? 400 : f.model == DatModel::FelA ? 614 : 232;
    // A partial frame at the end is ignored: 2330 bytes hold 10 frames of 232, with 10 bytes left
    // over. The comparison keeps the unsigned subtraction from wrapping.
    f.frames = b.size() > f.header ? (b.size() - f.header) / f.frameBytes : 0;
    const Layout l = LayoutOf(f.model);
    f.bigChannels = l.bigN;
    f.smallChannels = l.smallN;
    f.depth.reserve(f.frames);
    f.big.reserve(f.frames * (l.bigN + 1));
    f.small.reserve(f.frames * (l.smallN + 1));
    // A negative offset adds nothing, so the array of a scalar the layout lacks stays empty;
    // LoadDatFile recognises it by that length.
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
        // Comes after the progress call, so dropped frames still count towards the percentage.
        // f.frames counts them as well; the number kept is f.depth.size().
        if (f.model != DatModel::FelNmAd && depth < 0) continue;
        // One frame adds to all of its arrays together, so position k means the same frame in each
        // array the layout fills.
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

std::string LoadDatFile(const DeviceRecord& record, WindowChannel& channel) {
    // Tested before parsing, since DatModelOf has no answer for a survey and would name one of the
    // defectoscope models.
    if (IsVeronSurveyDat(record.Dump()))
        return "Файл " + record.RecordTitle +
               " не загружен: это данные опроса ВЕРОН, записанные окном опроса в DAT, а не "
               "запись дефектоскопа, и окно дефектоскопа показало бы их неверно (минуты как "
               "метры, коды АЦП как каналы зондов). Опрос открывается из своего файла данных "
               "или LAS, записанных той же кнопкой.";
    const DatFile f = ReadDatFile(record.Dump(), [&](int pct) { channel.SetPosition(pct); });
    if (f.frames == 0)
        return "Файл " + record.RecordTitle + " не загружен: в нём нет ни одного полного кадра";

    // The viewer first, so that the records are made ready here for the
    // curves it has; the window's thread then only hands them over.
    std::string message;
    // Filled inside the first window call and read right after it, so OnWindowThread must not
    // return before its function has run.
    RecordViewerWindow* viewer = nullptr;
    DefectoscopeViewer* defectoscope = nullptr;
    DATAFLOAT* depth = nullptr;
    // The values point into f, which lives until the function ends; curve and records are filled
    // in later steps.
    struct Scalar {
        Scalar(const char* n, const std::vector<float>* v) : name(n), values(v) {}
        const char* name;
        const std::vector<float>* values;
        DATAFLOAT* curve = nullptr;
        PreparedRecords records;
    };
    Scalar scalars[] = {{"TP", &f.tp}, {"P", &f.p}, {"T", &f.t},
                        {"IS", &f.is}, {"H", &f.h}, {"IB", &f.ib}};
    CoilFill big, small;
    ChannelPointsAhead points;
    channel.OnWindowThread([&] {
        DeviceRecord shown;
        shown.ModelName = f.modelName;
        shown.RecordTitle = record.RecordTitle;
        viewer = MakeRecordViewer(ViewerFamily::Defectoscope, shown);
        if (!viewer) {
            message = "Файл " + record.RecordTitle + " не загружен: нет окна просмотра \"" +
                      ViewerFamilyName(ViewerFamily::Defectoscope) + "\"";
            return;
        }
        // May be null; the viewer is then still filled and shown, without the channel step at the
        // end.
        defectoscope = AsDefectoscopeViewer(viewer);
        if (defectoscope) SetActiveDefectoscopeViewer(defectoscope);
        const std::string& x = viewer->ViewPrefix();
        // The new viewer's time curve becomes the depth curve. Its name changes here, so later
        // steps use the pointer instead of a search for "Время".
        depth = Curve("Время", x);
        if (depth) {
            depth->TypeIndex("глубина");
            depth->Name("Глубина&" + x);
        }
        for (Scalar& s : scalars)
            if ((s.curve = Curve(s.name, x))) s.curve->TypeIndex("глубина");
        big.Find(FindNamedAs<DATAFLOATDIM>("БД&" + x), f.bigChannels);
        small.Find(FindNamedAs<DATAFLOATDIM>("МД&" + x), f.smallChannels);
        if (big.curve) big.curve->TypeIndex("глубина");
        if (small.curve) small.curve->TypeIndex("глубина");
        points.Find(*viewer);
    });
    if (!viewer) return message;

    // One depth for every frame: the elements are told apart by their
    // numbers, in the depth curve, the probes, TP, T and P (IB, H and IS
    // keep the depth).
    const bool oneDepth =
        !f.depth.empty() &&
        std::all_of(f.depth.begin(), f.depth.end(), [&](float d) { return d == f.depth.front(); });
    std::vector<float> numbers;
    // Three frames at depth 5.0 get the indices 1, 2 and 3. A single kept frame also counts as one
    // depth and gets index 1.
    if (oneDepth) {
        numbers.resize(f.depth.size());
        for (size_t k = 0; k < numbers.size(); ++k) numbers[k] = float(k + 1);
    }
    const std::span<const float> at(f.depth);
    const std::span<const float> renumbered = oneDepth ? std::span<const float>(numbers) : at;
    PreparedRecords depthRecords;
    // Renumbering changes the index alone: the curve's values remain the real depths.
    if (depth) depthRecords = PrepareCurve(renumbered, [&](size_t i) { return f.depth[i]; });
    for (Scalar& s : scalars) {
        // Skips a scalar the layout does not hold; its records stay empty, and the curve is
        // deleted below if it has no more than one element.
        if (!s.curve || s.values->size() != at.size()) continue;
        const bool numbered =
            std::string(s.name) == "TP" || std::string(s.name) == "T" || std::string(s.name) == "P";
        s.records =
            PrepareCurve(numbered ? renumbered : at, [&](size_t i) { return (*s.values)[i]; });
    }
    // numbers is empty unless all depths are equal, and the rows then go by their own depths.
    big.Prepare(f.big, f.bigChannels, numbers);
    small.Prepare(f.small, f.smallChannels, numbers);
    // Must come before Take, which moves the coils' prepared rows away.
    points.Prepare(big.Ready(), small.Ready());

    channel.OnWindowThread([&] {
        if (depth) depth->TakeRecords(std::move(depthRecords));
        // Records were prepared just for curves that exist, so a nonzero count also means s.curve
        // is not null.
        for (Scalar& s : scalars)
            if (s.records.Count() > 0) s.curve->TakeRecords(std::move(s.records));
        const bool bigTaken = big.Take(f.big, f.bigChannels, numbers);
        const bool smallTaken = small.Take(f.small, f.smallChannels, numbers);
        points.Give(bigTaken, smallTaken);
        viewer->RequestRedraw();

        // Settled from the depth curve before any other curve is fitted, as FitAlongDepth needs
        // it. With renumbered frames it is the first number, 1, rather than a depth.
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
            if (DATAFLOAT* c = Curve(name, viewer->ViewPrefix())) {
                FitAlongDepth(*viewer, *c, minDepth);
                Frame(c);
                c->TypeIndex("глубина");
            }
        for (Scalar& s : scalars) {
            if (!s.curve) continue;
            if (s.curve->NumbElements() <= 1) {
                // s.curve is left pointing at the deleted object; nothing after this loop may use
                // the scalars.
                delete_OBJ(s.curve);
                continue;
            }
            SortAndShrink(*s.curve);
            FitAlongDepth(*viewer, *s.curve, minDepth);
            if (std::string(s.name) != "T") Frame(s.curve);
        }
        // Rows handed over in order stay as they are; rows stored one by
        // one are sorted now.
        for (DATAFLOATDIM* c : {big.curve, small.curve})
            if (c && !c->Ordered()) SortAndShrink(*c);
        // ReadDatFile yields no series for these names, so they are removed instead of being shown
        // without data from the file.
        for (const char* name : {"TАЦП", "TPАЦП", "PАЦП"})
            if (DATAFLOAT* c = Curve(name, viewer->ViewPrefix())) delete_OBJ(c);
    });
    // Shown in a call of its own: the channel curves fitted to the view and
    // the one paint of the record.
    channel.OnWindowThread([&] {
        // Runs after the rows are in place and before the record is shown.
        if (defectoscope) defectoscope->ApplyChannels();
        viewer->RequestRedraw();
        viewer->ShowRecord();
    });
    return message;
}
