#include "records/depthrecordercurves.h"

#include <cmath>
#include <cstring>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "records/fitcurve.h"
#include "records/viewerregistry.h"

namespace {

uint32_t WordAt(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends (index, value) records to a curve in one piece.
void Append(DATAFLOAT& curve, const std::vector<float>& records) {
    if (!records.empty()) curve.AddDataBuf(records.data(), records.size() / 2);
}

}  // namespace

bool DepthRecorderHoldsNoSample(std::span<const uint8_t> dump) {
    for (size_t k = kDepthRecorderHeaderBytes; k + 4 <= dump.size(); k += 4)
        if (WordAt(dump.data() + k) != kDepthRecorderErasedWord) return false;
    return true;
}

std::vector<DepthRecorderPoint> DepthRecorderPoints(std::span<const uint8_t> dump, float pulseStep,
                                                    float periodSeconds) {
    std::vector<DepthRecorderPoint> out;
    const size_t length = dump.size();
    if (!dump.data() || length < kDepthRecorderHeaderBytes + 4) return out;
    out.reserve((length - kDepthRecorderHeaderBytes) / 4);
    float previous = 0;
    for (uint32_t k = kDepthRecorderHeaderBytes, i = 0; k + 4 <= length; k += 4, ++i) {
        DepthRecorderPoint p;
        p.minutes = float(i * double(periodSeconds) / 60);
        p.metres = float(DepthRecorderPulses(WordAt(dump.data() + k)) * double(pulseStep) * 0.01);
        p.metresPerHour =
            i == 0 ? 0.f : float(std::fabs(double(p.metres) - previous) / periodSeconds * 3600);
        previous = p.metres;
        out.push_back(p);
    }
    return out;
}

RecordViewerWindow* BuildDepthRecorderCurves(const DeviceRecord& record, float pulseStep,
                                             float periodSeconds) {
    RecordViewerWindow* viewer = MakeRecordViewer(ViewerFamily::DepthRecorder, record);
    if (!viewer) return nullptr;
    const std::string& prefix = viewer->ViewPrefix();
    DATAFLOAT* depth = FindNamedAs<DATAFLOAT>("Глубина&" + prefix);
    DATAFLOAT* speed = FindNamedAs<DATAFLOAT>("Скорость&" + prefix);
    DATAFLOAT* time = FindNamedAs<DATAFLOAT>("TIME&" + prefix);
    const std::vector<DepthRecorderPoint> points =
        DepthRecorderPoints(record.Dump(), pulseStep, periodSeconds);
    std::vector<float> d, s, t;
    d.reserve(2 * points.size());
    s.reserve(2 * points.size());
    t.reserve(2 * points.size());
    for (const DepthRecorderPoint& p : points) {
        d.insert(d.end(), {p.minutes, p.metres});
        s.insert(s.end(), {p.minutes, p.metresPerHour});
        t.insert(t.end(), {p.minutes, p.minutes});
    }
    if (depth) Append(*depth, d);
    if (speed) Append(*speed, s);
    if (time) Append(*time, t);
    viewer->RequestRedraw();
    if (time) {
        FitCurveToViewer(*viewer, *time, nullptr, 0, 1);
        if (speed) FitCurveToViewer(*viewer, *speed, time, 0, 1);
        if (depth) FitCurveToViewer(*viewer, *depth, time, 0, 1);
    }
    viewer->ShowRecord();
    return viewer;
}
