#include "records/lasload.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/curverecord.h"
#include "base/lasfile.h"
#include "base/recordnames.h"
#include "grafon/cp1251.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "records/viewerregistry.h"

namespace {

// Bytes reserved for a curve's points before they are read.
constexpr uint32_t kLasCurveBytes = 6000000;
constexpr float kZeroScaleO = 0.01f;
constexpr float kZeroDepthScale = 0.1f;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(std::string_view text) {
    size_t from = 0, to = text.size();
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    return std::string(text.substr(from, to - from));
}

bool HoldsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (Contains(text, p)) return true;
    return false;
}

// The position after the first line end at or after from (npos: none).
size_t AfterLineEnd(std::string_view file, size_t from) {
    const size_t end = file.find('\n', from);
    return end == std::string_view::npos ? end : end + 1;
}

std::optional<float> NullValueOf(std::string_view file) {
    const size_t w = file.find("~W");
    if (w == std::string_view::npos) return std::nullopt;
    const size_t n = file.find("NULL", w);
    if (n == std::string_view::npos) return std::nullopt;
    const size_t lineEnd = std::min(file.find('\n', n), file.size());
    for (size_t i = n; i < lineEnd; ++i) {
        if (file[i] < '0' || file[i] > '9') continue;
        // One character before the digit belongs to the number (a sign).
        const std::string number(file.substr(i - 1, lineEnd - (i - 1)));
        float v = 0;
        if (std::sscanf(number.c_str(), "%f", &v) == 1) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

// A decimal number at p: optional sign, digits, point, exponent.
const char* ReadNumber(const char* p, const char* end, float& out) {
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    const char* digits = q;
    while (q < end && ((*q >= '0' && *q <= '9') || *q == '.')) ++q;
    if (q == digits || (q - digits == 1 && *digits == '.')) return nullptr;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        if (e < end && *e >= '0' && *e <= '9') {
            while (e < end && *e >= '0' && *e <= '9') ++e;
            q = e;
        }
    }
    const char* from = *p == '+' ? p + 1 : p;
    double v = 0;
    const auto r = std::from_chars(from, q, v);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return nullptr;
    out = float(v);
    return q;
}

bool StartsNumber(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

}  // namespace

LasColumns ReadLasColumns(std::string_view file) {
    LasColumns c;
    c.nullValue = NullValueOf(file);
    const size_t curves = file.find("~C");
    const size_t data = file.find("~A");
    if (curves == std::string_view::npos || data == std::string_view::npos) return c;
    c.dataStart = std::min(AfterLineEnd(file, data), file.size());
    size_t line = AfterLineEnd(file, curves);
    while (line != std::string_view::npos && line < data) {
        const size_t next = AfterLineEnd(file, line);
        const std::string_view text = file.substr(line, std::min(next, data) - line);
        line = next;
        if (text.empty() || text[0] == '#') continue;
        size_t from = 0;
        while (from < text.size() && IsBlank(text[from])) ++from;
        size_t to = from;
        while (to < text.size() && !IsBlank(text[to])) ++to;
        if (to == from) continue;
        std::string token = grafon::FromCp1251(text.substr(from, to - from));
        if (Contains(token, "~P") || Contains(token, "~O")) continue;
        if (c.names.empty()) {
            if (HoldsAny(token, {"Время", "ВРЕМЯ", "Time", "TIME", "time"})) {
                token = "Время";
                c.kind = LasIndexKind::Time;
            } else if (HoldsAny(token, {"Глубина", "ГЛУБИНА", "DEPTH", "Depth", "DPTH", "Dpth",
                                        "DEPT", "Dept"})) {
                token = "Глубина";
                c.kind = LasIndexKind::Depth;
            }
        }
        if (c.names.empty() && c.kind != LasIndexKind::None) {
            c.names.push_back(token);
            continue;
        }
        // The name is the mnemonic, without the full stop that begins the
        // unit (older files close it with ".:" or leave it out), or the
        // description where that is the exact name the program wrote.
        const std::string_view mnemonic = std::string_view(token).substr(0, token.find('.'));
        const size_t colon = text.rfind(':');
        const std::string description = colon == std::string_view::npos
                                            ? std::string()
                                            : Trimmed(grafon::FromCp1251(text.substr(colon + 1)));
        c.names.push_back(mnemonic.empty() ? token : LasCurveName(mnemonic, description));
    }
    return c;
}

LasPoints ReadLasRows(std::string_view file, const LasColumns& columns,
                      const std::function<void(size_t)>& progress) {
    LasPoints points(columns.names.size());
    if (columns.names.empty() || columns.dataStart >= file.size()) return points;
    const char* const begin = file.data();
    const char* const end = begin + file.size();
    const char* p = begin + columns.dataStart;
    const bool time = columns.kind == LasIndexKind::Time;
    std::vector<float> row(columns.names.size());
    // Where each column's run of null values began since its last value: a
    // value after such a run first gets the no-value mark there, so the
    // line breaks at the gap instead of joining across it. A run at the
    // start or the end of a column adds nothing.
    std::vector<std::optional<float>> gapAt(columns.names.size());
    const float noValue = DATA::NoValue();
    size_t reported = 0;
    while (p < end) {
        size_t got = 0;
        while (got < row.size() && p < end) {
            while (p < end && !StartsNumber(*p)) ++p;
            if (p == end) break;
            const char* q = ReadNumber(p, end, row[got]);
            if (!q) {
                ++p;
                continue;
            }
            p = q;
            ++got;
        }
        if (got < row.size()) break;
        if (time) row[0] /= 60.0f;
        const float index = row[0];
        for (size_t c = 0; c < row.size(); ++c) {
            if (columns.nullValue && row[c] == *columns.nullValue) {
                if (!points[c].empty() && !gapAt[c]) gapAt[c] = index;
                continue;
            }
            if (gapAt[c]) points[c].emplace_back(*gapAt[c], noValue);
            gapAt[c].reset();
            points[c].emplace_back(index, row[c]);
        }
        // The rest of the row's line (its CR LF, or LF alone).
        while (p < end && *p != '\n') ++p;
        if (p < end) ++p;
        if (progress && size_t(p - begin) - reported >= (size_t(1) << 20)) {
            reported = size_t(p - begin);
            progress(reported);
        }
    }
    return points;
}

std::vector<DepthTextPoint> ReadDepthText(std::string_view file) {
    std::vector<DepthTextPoint> out;
    size_t at = 0;
    while (at < file.size()) {
        const size_t next = std::min(AfterLineEnd(file, at), file.size());
        const std::string line(file.substr(at, next - at));
        at = next;
        float t = 0, d = 0, v = 0;
        if (std::sscanf(line.c_str(), "%f %f %f", &t, &d, &v) == 3) out.push_back({t / 60, d, v});
    }
    return out;
}

namespace {

// Units per millimetre over an axis of length points less 5 (0 when the
// surface has no size).
float ScaleOver(double span, float resolution, int length) {
    const double mm = double(resolution) * (length - 5);
    if (mm <= 0) return 0;
    const double s = span / mm;
    return std::isfinite(s) ? float(s) : 0.f;
}

DrawBlockFlt* BlockOf(DATAFLOAT& c) {
    PENCIL* pen = c.PencilCurrent();
    return pen ? MakeDrawBlock(*pen) : nullptr;
}

void Shrink(DATAFLOAT& c) {
    c.SortingIfChanged();
    c.MaxMinTune();
    c.ReallocDataBuffer(c.NumbElements() * c.SizeOfElement());
}

make_datafloat LasCurveRecord(const std::string& name, const std::string& prefix, size_t i,
                              LasIndexKind kind) {
    const make_font font{"courier new cyr", 21, 7, 0, 0};
    make_datafloat r = NewCurveRecord(name, prefix,
                                      kind == LasIndexKind::Time    ? "время"
                                      : kind == LasIndexKind::Depth ? "глубина"
                                                                    : "");
    r.capacity = kLasCurveBytes;
    r.penCOLOR = int32_t(uint32_t(0xF) << ((4 * i) % 32));
    r.TYPEDRAW = i == 0 ? 2 : 7;
    r.BEGGRENO = 32153.0f;
    r.valueFont = r.fontTITLEA = r.fontTITLEO = font;
    r.COLORO = r.penCOLOR;
    if (i == 0) {
        r.TITLEA = kind == LasIndexKind::Time    ? " Время"
                   : kind == LasIndexKind::Depth ? " Глубина"
                                                 : "";
        r.TITLEO = "~ ";
    } else {
        r.TITLEA = "~ ";
        r.TITLEO = name;
    }
    r.TYPEDRAWA = kind == LasIndexKind::Time ? 1 : kind == LasIndexKind::Depth ? 3 : 0;
    return r;
}

// The curve's ordinate over its own values: BEGGRENO its smallest value,
// SCALEO its range over the surface's ordinate (zeroScale when it spans
// nothing or has fewer than two points). Returns its drawing block, if any.
DrawBlockFlt* FitOrdinate(DATAFLOAT& c, PLANSHET* s, float zeroScale) {
    DrawBlockFlt* b = BlockOf(c);
    if (!b) return nullptr;
    float scaleO = 0;
    if (c.NumbElements() >= 2) {
        const float vmin = DATAFLOAT::ReadValue(c.MinValue());
        const float vmax = DATAFLOAT::ReadValue(c.MaxValue());
        b->BEGGRENO = vmin;
        if (s) scaleO = ScaleOver(double(vmax) - vmin, s->ResolutionO(), s->LengthOrdinat());
    }
    b->SCALEO = scaleO == 0 ? zeroScale : scaleO;
    return b;
}

// An index span over the surface's abscissa (0 without a surface).
float AbscissaScaleOf(double span, PLANSHET* s) {
    return s ? ScaleOver(span, s->ResolutionA(), s->LengthAbsciss()) : 0.f;
}

// Every curve on one abscissa: the smallest index and the widest scale of
// the curves that have points; each curve's ordinate over its own values.
void FitLasCurves(RecordViewerWindow& viewer, const std::vector<DATAFLOAT*>& curves) {
    PLANSHET* s = FindSurface(viewer.ViewPrefix());
    bool any = false;
    float lo = 0, scale = 0;
    for (DATAFLOAT* c : curves) {
        Shrink(*c);
        if (c->NumbElements() < 2) continue;
        const float min = *c->MinIndex(), max = *c->MaxIndex();
        lo = any ? std::min(lo, min) : min;
        any = true;
        scale = std::max(scale, AbscissaScaleOf(double(max) - min, s));
    }
    for (DATAFLOAT* c : curves) {
        DrawBlockFlt* b = FitOrdinate(*c, s, kZeroScaleO);
        if (!b) continue;
        b->BEGGRENA = lo;
        b->SCALEA = scale;
    }
    // A single point spans nothing: the scale the band restores then.
    if (scale == 0) scale = kZeroDepthScale;
    for (DATAFLOAT* c : curves)
        if (DrawBlockFlt* b = BlockOf(*c)) b->SCALEA = scale;
    viewer.SetAbscissaScale(scale);
}

// The points appended to the curve one after another, as SetData appends
// them to a new curve that is not kept in index order, and then sorted: a
// new curve (only its record 0) takes the records made ready off the
// window's thread whole; one that holds points already (a name the file
// repeats) takes them point by point.
void StoreInFileOrder(DATAFLOAT& curve, const std::vector<std::pair<float, float>>& points,
                      PreparedRecords& records) {
    if (curve.NumbElements() == 1 && !curve.Ordered() && curve.TakeRecords(std::move(records)))
        return;
    for (const auto& [index, value] : points) curve.SetData(&value, index);
}

// A column's points as the records of a new curve, sorted by index as the
// curve's sorting would leave them, with their extremes.
PreparedRecords RecordsOf(const std::vector<std::pair<float, float>>& points) {
    PreparedRecords prepared;
    auto* records =
        static_cast<float*>(prepared.Reserve(static_cast<unsigned long>(points.size())));
    for (size_t k = 0; k < points.size(); ++k) {
        records[2 * k] = points[k].first;
        records[2 * k + 1] = points[k].second;
    }
    prepared.SetCount(static_cast<unsigned long>(points.size()));
    prepared.SortByIndex();
    prepared.SummariseFloats();
    return prepared;
}

std::string_view FileText(const DeviceRecord& file) {
    const std::span<const uint8_t> bytes = file.Dump();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool LoadLasFile(const DeviceRecord& record, WindowChannel& progress) {
    const std::string_view file = FileText(record);
    const LasColumns columns = ReadLasColumns(file);
    RecordViewerWindow* viewer = nullptr;
    std::vector<DATAFLOAT*> curves;
    progress.OnWindowThread([&] {
        viewer = MakeRecordViewer(ViewerFamily::ConvertedCurves, record);
        if (!viewer) return;
        for (size_t i = 0; i < columns.names.size(); ++i) {
            const make_datafloat r =
                LasCurveRecord(columns.names[i], viewer->ViewPrefix(), i, columns.kind);
            if (DATAFLOAT* c = Make_DataFloatVis(&r)) {
                c->SetStartIndex(0);
                curves.push_back(c);
            } else {
                curves.push_back(nullptr);
            }
        }
        // The legends of the curves just made take their room from the plot.
        viewer->LayOutAsShown();
    });
    if (!viewer) return false;
    const size_t length = file.size();
    const LasPoints points = ReadLasRows(file, columns, [&](size_t position) {
        char text[64];
        std::snprintf(text, sizeof text, "%zu(%zu)", position, length);
        progress.SetText(text);
        progress.SetPosition(int(double(position) / (double(length) * 0.01)));
    });
    // Each curve's records laid out and sorted here, so that the window's
    // thread only hands them over.
    std::vector<PreparedRecords> records;
    records.reserve(points.size());
    for (size_t c = 0; c < points.size(); ++c)
        records.push_back(curves[c] ? RecordsOf(points[c]) : PreparedRecords());
    progress.OnWindowThread([&] {
        for (size_t c = 0; c < curves.size(); ++c)
            if (curves[c]) StoreInFileOrder(*curves[c], points[c], records[c]);
        progress.SetText("Обработка . . .");
        std::vector<DATAFLOAT*> shown;
        for (DATAFLOAT* c : curves)
            if (c) shown.push_back(c);
        FitLasCurves(*viewer, shown);
        viewer->RequestRedraw();
        viewer->ShowRecord();
    });
    return true;
}

bool LoadDepthTextFile(const DeviceRecord& record, WindowChannel& progress) {
    // The file read and its records laid out here; the window's thread
    // makes the viewer and hands them over.
    std::vector<std::pair<float, float>> depthPoints, speedPoints, timePoints;
    for (const DepthTextPoint& p : ReadDepthText(FileText(record))) {
        depthPoints.emplace_back(p.minutes, p.depth);
        speedPoints.emplace_back(p.minutes, p.speed);
        timePoints.emplace_back(p.minutes, p.minutes);
    }
    PreparedRecords depthRecords = RecordsOf(depthPoints);
    PreparedRecords speedRecords = RecordsOf(speedPoints);
    PreparedRecords timeRecords = RecordsOf(timePoints);
    bool made = false;
    progress.OnWindowThread([&] {
        RecordViewerWindow* viewer = MakeRecordViewer(ViewerFamily::DepthRecorder, record);
        if (!viewer) return;
        made = true;
        const std::string& prefix = viewer->ViewPrefix();
        auto* depth = FindNamedAs<DATAFLOAT>("Глубина&" + prefix);
        auto* speed = FindNamedAs<DATAFLOAT>("Скорость&" + prefix);
        auto* time = FindNamedAs<DATAFLOAT>("TIME&" + prefix);
        if (depth) StoreInFileOrder(*depth, depthPoints, depthRecords);
        if (speed) StoreInFileOrder(*speed, speedPoints, speedRecords);
        if (time) StoreInFileOrder(*time, timePoints, timeRecords);
        PLANSHET* s = FindSurface(prefix);
        float begA = 0, scaleA = 0;
        if (time) {
            Shrink(*time);
            time->SetStartIndex(0);
            const char kind = 1;
            DataFloatLegParam(time, "TYPEDRAWA", &kind);
            if (time->NumbElements() >= 2) {
                begA = *time->MinIndex();
                scaleA = AbscissaScaleOf(*time->MaxIndex(), s);
            }
            if (DrawBlockFlt* b = BlockOf(*time)) {
                b->BEGGRENA = begA;
                b->SCALEA = scaleA == 0 ? kZeroDepthScale : scaleA;
                if (b->SCALEO == 0) b->SCALEO = kZeroDepthScale;
                viewer->SetAbscissaScale(b->SCALEA);
            }
        }
        for (DATAFLOAT* c : {depth, speed}) {
            if (!c) continue;
            Shrink(*c);
            c->SetStartIndex(0);
            const char kind = 1;
            DataFloatLegParam(c, "TYPEDRAWA", &kind);
            DrawBlockFlt* b = FitOrdinate(*c, s, kZeroDepthScale);
            if (!b) continue;
            b->BEGGRENA = begA;
            b->SCALEA = scaleA;
        }
        viewer->RequestRedraw();
        viewer->ShowRecord();
    });
    return made;
}
