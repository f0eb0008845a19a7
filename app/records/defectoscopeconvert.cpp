/*
 * Turns raw defectoscope records into filled and fitted viewer curves. Both conversions walk the
 * dump into plain arrays, fetch the calibration tables through the window channel, then calibrate
 * codes and sort probe rows outside it. A final window-thread call hands the results to the
 * viewer's curves, fits them and picks the active viewer. Prepared rows are moved into the curves,
 * so whatever reads them has to run first, and the walk's own arrays must stay alive as the
 * fallback source.
 */
#include "records/defectoscopeconvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "base/devicetable.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/curvefill.h"
#include "records/defectoscoperecords.h"
#include "records/defectoscopeviewer.h"
#include "records/devreadtables.h"
#include "records/felnmadrecords.h"
#include "records/fitcurve.h"
#include "records/gaugerecords.h"
#include "records/viewerfills.h"
#include "records/viewerregistry.h"

namespace {

DATAFLOAT* Curve(const RecordViewerWindow& viewer, const char* name) {
    return FindNamedAs<DATAFLOAT>(std::string(name) + "&" + viewer.ViewPrefix());
}

DATAFLOATDIM* VectorCurve(const RecordViewerWindow& viewer, const char* name) {
    return FindNamedAs<DATAFLOATDIM>(std::string(name) + "&" + viewer.ViewPrefix());
}

// The vectors stored row by row into a series of another channel count, cut
// or filled with unset channels.
void FillVectors(DATAFLOATDIM& curve, std::span<const float> records, size_t channels) {
    // A row is its index followed by the channel values, so 1010 floats at 100 channels make 10
    // rows; a trailing partial row is dropped.
    const size_t n = records.size() / (channels + 1);
    if (n == 0) return;
    const size_t wanted = curve.NumbFltEl() * std::max(1UL, curve.NumbPack());
    // The unset tail is written once and survives each pass, because the copy below touches only
    // the first min(wanted, channels) values: with 27 channels stored and 100 wanted, 27 to 99
    // stay unset.
    std::vector<uint32_t> row(wanted, DATAFLOATDIM::kUnset);
    for (size_t r = 0; r < n; ++r) {
        const float* at = records.data() + r * (channels + 1);
        std::memcpy(row.data(), at + 1, std::min(wanted, channels) * 4);
        curve.SetData(row.data(), at[0]);
    }
}

void SortAndShrink(DATA& curve) {
    curve.Sorting(nullptr);
    curve.ReallocDataBuffer(curve.NumbElements() * curve.SizeOfElement());
}

// Draw type given to every fitted curve except "Время", which keeps the one in its own parameters.
constexpr char kTypeDrawElapsed = 1;

// Takes the pointer by reference and nulls it after deletion, so the caller's following null test
// skips the fit. One element still counts as empty.
void DeleteWhenEmpty(DATAFLOAT*& curve) {
    if (curve && curve->NumbElements() <= 1) {
        delete_OBJ(curve);
        curve = nullptr;
    }
}

}  // namespace

PreparedRecords PrepareVectors(std::span<const float> records, size_t channels, float step,
                               std::span<const float> indices) {
    const size_t n = records.size() / (channels + 1);
    PreparedRecords rows(4 * (channels + 1));
    if (n == 0) return rows;
    auto* to = static_cast<float*>(rows.Reserve(n));
    std::memcpy(to, records.data(), n * (channels + 1) * sizeof(float));
    // New indices go in before the sort, so they decide the order; rows beyond the end of a
    // shorter list keep their own index.
    for (size_t k = 0; k < std::min(n, indices.size()); ++k) to[k * (channels + 1)] = indices[k];
    rows.SetCount(n);
    rows.SortByIndex();
    // The summary is taken from the sorted rows with their final indices, so it comes last.
    DATAFLOATDIM::SummariseRows(rows, channels, 1, step);
    return rows;
}

bool TakeVectors(DATAFLOATDIM& curve, PreparedRecords&& rows, std::span<const float> records,
                 size_t channels) {
    const size_t wanted = curve.NumbFltEl() * std::max(1UL, curve.NumbPack());
    // Taking the rows whole needs equal widths; that test comes first, so rows of another width
    // are never offered. When the curve refuses them, the copy from the walk's rows below still
    // fills it.
    if (wanted == channels && curve.TakeRecords(std::move(rows))) return true;
    FillVectors(curve, records, channels);
    SortAndShrink(curve);
    return false;
}

// A window that is no defectoscope viewer leaves the list empty, and Prepare and Give then have
// nothing to do.
void ChannelPointsAhead::Find(RecordViewerWindow& viewer) {
    wanted_.clear();
    viewer_ = AsDefectoscopeViewer(&viewer);
    if (viewer_)
        for (const DefectoscopeViewer::ChannelShown& c : viewer_->ChannelsShown())
            wanted_.push_back({c.curve, c.coil, c.channel, {}});
}

void ChannelPointsAhead::Prepare(const PreparedRecords* big, const PreparedRecords* small) {
    for (Wanted& w : wanted_) {
        const PreparedRecords* rows = w.coil == Coil::Big ? big : small;
        if (!rows || w.channel < 0) continue;
        // Channel c ends at byte 8 + 4c of a row, after the 4-byte index. At 100 channels a row
        // has 404 bytes: channel 99 ends at 404 and passes, channel 100 would need 408 and is
        // skipped.
        if (!rows->Records() || 8 + 4 * size_t(w.channel) > rows->ElementSize()) continue;
        // Record 0 is the curve's own; KeepPoints fills it.
        w.points.resize(size_t(rows->Count()) + 1);
        ReadChannelPoints(rows->Records(), rows->ElementSize(), unsigned(w.channel), rows->Count(),
                          w.points.data() + 1);
    }
}

void ChannelPointsAhead::Give(bool bigTaken, bool smallTaken) {
    // Only to a curve that still shows the channel its points were made for.
    const std::vector<DefectoscopeViewer::ChannelShown> now =
        viewer_ ? viewer_->ChannelsShown() : std::vector<DefectoscopeViewer::ChannelShown>{};
    for (Wanted& w : wanted_) {
        // The shown channel may have changed while the points were made, so curve, coil and
        // channel are all compared with what the viewer shows now; the stored curve pointer is
        // used only after it matched.
        const bool same = std::any_of(now.begin(), now.end(), [&](const auto& c) {
            return c.curve == w.curve && c.coil == w.coil && c.channel == w.channel;
        });
        if (same && !w.points.empty() && (w.coil == Coil::Big ? bigTaken : smallTaken))
            w.curve->KeepPoints(std::move(w.points));
    }
    wanted_.clear();
    viewer_ = nullptr;
}

void ConvertDefectoscopeRecord(const DeviceRecord& record, RecordViewerWindow& viewer,
                               DefectoscopeFrames frames, uint32_t skipRecords,
                               size_t pressureCount, long double startMinutes,
                               WindowChannel& channel,
                               const std::function<void(size_t offset)>& report) {
    const DefectoscopeSamples s = WalkDefectoscopeDump(record.Dump(), frames, skipRecords, report);
    GaugeTables tables;
    ViewerFills fills;
    ChannelPointsAhead points;
    // The lines after this call use tables, fills and points at once, so it has to return only
    // after the block has run.
    channel.OnWindowThread([&] {
        tables = GaugeTablesOf(kDevReadSuffix, pressureCount);
        fills.Find(viewer, {"Время", "TPАЦП", "TP", "PАЦП", "P", "TАЦП", "T", "H"});
        points.Find(viewer);
    });
    const GaugeValues v =
        CalibrateCodes(s.temperatureCode, s.pressureTemperatureCode, s.pressureCode, tables);
    PreparedRecords bigRows = PrepareVectors(s.big, s.bigChannels);
    PreparedRecords smallRows = PrepareVectors(s.small, s.smallChannels);
    // Has to read the rows here, before the block below moves them into the coil curves.
    points.Prepare(&bigRows, &smallRows);
    // The two axes can differ in length: a two-half frame whose gauge channel is closed adds two
    // entries to minutes and none to gaugeMinutes.
    const std::span<const float> m(s.minutes);
    const std::span<const float> g(s.gaugeMinutes);
    fills.Prepare("Время", m, s.time);
    fills.Prepare("TPАЦП", g, s.pressureTemperatureCode);
    fills.Prepare("TP", g, v.pressureTemperature);
    fills.Prepare("PАЦП", g, s.pressureCode);
    fills.Prepare("P", g, v.pressure);
    fills.Prepare("TАЦП", g, s.temperatureCode);
    fills.Prepare("T", g, v.temperature);
    fills.Prepare("H", m, s.h);
    channel.OnWindowThread([&] {
        fills.Take();
        DATAFLOATDIM* big = VectorCurve(viewer, "БД");
        DATAFLOATDIM* small = VectorCurve(viewer, "МД");
        const bool bigTaken = big && TakeVectors(*big, std::move(bigRows), s.big, s.bigChannels);
        const bool smallTaken =
            small && TakeVectors(*small, std::move(smallRows), s.small, s.smallChannels);
        points.Give(bigTaken, smallTaken);

        DeleteDevReadTables();
        viewer.RequestRedraw();
        // "Время" is fitted first, because every later fit is given it as the time curve; when it
        // is missing they get null.
        DATAFLOAT* time = Curve(viewer, "Время");
        if (time)
            FitCurveToViewer(viewer, *time, nullptr, startMinutes, time->LegParam().TYPEDRAWA);
        // Several of these names are not filled by this conversion; they are fitted when the
        // viewer has them. The code curves stay even when they hold no points.
        for (const char* name : {"I1", "H1", "H", "I2", "H2", "A1", "A2", "TАЦП", "TPАЦП", "PАЦП"})
            if (DATAFLOAT* c = Curve(viewer, name))
                FitCurveToViewer(viewer, *c, time, startMinutes, kTypeDrawElapsed);
        for (const char* name : {"TP", "T", "P"}) {
            DATAFLOAT* c = Curve(viewer, name);
            DeleteWhenEmpty(c);
            if (c) FitCurveToViewer(viewer, *c, time, startMinutes, kTypeDrawElapsed);
        }
        if (DefectoscopeViewer* d = AsDefectoscopeViewer(&viewer)) SetActiveDefectoscopeViewer(d);
    });
}

namespace {

// "Прибор %s №%d сценарий %d(%d) %s %s".
std::string FelNmAdTitle(const std::string& model, unsigned number,
                         const FelNmAdScenarioSamples& s) {
    char text[512];
    std::snprintf(text, sizeof text, "Прибор %s №%d сценарий %d(%d) %s %s", model.c_str(),
                  int(number), s.scenario, s.task, s.bigText.c_str(), s.smallText.c_str());
    return text;
}

}  // namespace

// Calibrates and sorts every scenario first, then makes, fills and shows the viewers within one
// window-thread call. The lists values, bigRows and smallRows hold one entry per scenario in the
// walk's order, so index k picks matching parts in each.
std::string ConvertFelNmAdRecord(const DeviceRecord& record, size_t pressureCount,
                                 long double startMinutes, WindowChannel& channel) {
    auto report = [&](int stage, size_t position, size_t length) {
        char text[96];
        std::snprintf(text, sizeof text, "Преобразовано (этап %s) %u из %u",
                      stage == 1 ? "I" : "II", unsigned(position), unsigned(length));
        channel.SetText(text);
        // For a length under 100 a hundredth is 0 and the bar is left alone, which avoids dividing
        // by zero. At length 1000 a hundredth is 10, so position 250 sets 25.
        if (const size_t hundredth = length / 100) channel.SetPosition(int(position / hundredth));
    };
    const FelNmAdSamples s = WalkFelNmAdDump(record.Dump(), report);
    GaugeTables tables;
    channel.OnWindowThread([&] { tables = GaugeTablesOf(kDevReadSuffix, pressureCount); });
    std::vector<GaugeValues> values;
    std::vector<PreparedRecords> bigRows, smallRows;
    values.reserve(s.scenarios.size());
    for (const FelNmAdScenarioSamples& sc : s.scenarios) {
        values.push_back(CalibrateCodes(sc.temperatureCode, sc.pressureTemperatureCode,
                                        sc.pressureCode, tables));
        bigRows.push_back(PrepareVectors(sc.big, kFelNmAdBigChannels));
        smallRows.push_back(PrepareVectors(sc.small, kFelNmAdSmallChannels));
    }

    std::string message;
    channel.OnWindowThread([&] {
        DeleteDevReadTables();
        std::vector<RecordViewerWindow*> viewers;
        for (size_t k = 0; k < s.scenarios.size(); ++k) {
            const FelNmAdScenarioSamples& sc = s.scenarios[k];
            DeviceRecord shown;
            shown.ModelName = record.ModelName;
            shown.RecordArea = record.RecordArea;
            shown.RecordBorehole = record.RecordBorehole;
            shown.RecordName = record.RecordName;
            shown.RecordTitle = FelNmAdTitle(record.ModelName, s.number, sc);
            RecordViewerWindow* viewer = MakeRecordViewer(ViewerFamily::Defectoscope, shown);
            if (!viewer) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "Нет окна просмотра \"%s\": запись не преобразована",
                              ViewerFamilyName(ViewerFamily::Defectoscope));
                // The loop stops at the first viewer that cannot be made; those already filled are
                // still fitted and shown, and this message is returned in place of the later
                // notes.
                message = text;
                break;
            }
            viewers.push_back(viewer);
            viewer->SetViewerDeviceNumber(s.number);
            DefectoscopeViewer* d = AsDefectoscopeViewer(viewer);
            if (d) {
                d->SetCoilModes(
                    {sc.coilModes[0], sc.coilModes[1], sc.coilModes[2], sc.coilModes[3]});
            }
            const GaugeValues& v = values[k];
            const std::span<const float> m(sc.minutes);
            std::vector<float> gm;  // the cycles that measured temperature and pressure
            // No pressure codes means an empty axis, so that its length equals that of the empty
            // code list.
            if (!sc.pressureCode.empty()) gm = sc.minutes;
            const std::span<const float> g(gm);
            // Lists of unequal length are not drawn at all: index i has to name the same cycle in
            // both.
            auto fill = [&](const char* name, std::span<const float> at, const auto& vals) {
                if (DATAFLOAT* c = Curve(*viewer, name); c && vals.size() == at.size())
                    FillCurve(*c, at, [&](size_t i) { return vals[i]; });
            };
            std::vector<float> coilMinutes;
            // IB decides the axis for H as well, so H is filled only when its length agrees with
            // that axis.
            if (!sc.ib.empty()) coilMinutes = sc.minutes;
            std::vector<float> smallMinutes;
            if (!sc.is.empty()) smallMinutes = sc.minutes;
            fill("Время", m, sc.minutes);
            fill("IB", std::span<const float>(coilMinutes), sc.ib);
            fill("H", std::span<const float>(coilMinutes), sc.h);
            fill("IS", std::span<const float>(smallMinutes), sc.is);
            fill("TPАЦП", g, sc.pressureTemperatureCode);
            fill("TP", g, v.pressureTemperature);
            fill("PАЦП", g, sc.pressureCode);
            fill("P", g, v.pressure);
            fill("TАЦП", g, sc.temperatureCode);
            fill("T", g, v.temperature);
            if (DATAFLOATDIM* b = VectorCurve(*viewer, "БД"))
                TakeVectors(*b, std::move(bigRows[k]), sc.big, kFelNmAdBigChannels);
            if (DATAFLOATDIM* sm = VectorCurve(*viewer, "МД"))
                TakeVectors(*sm, std::move(smallRows[k]), sc.small, kFelNmAdSmallChannels);
        }
        for (RecordViewerWindow* viewer : viewers) {
            DefectoscopeViewer* d = AsDefectoscopeViewer(viewer);
            viewer->RequestRedraw();
            if (d) {
                if (!d->Coils().BigUsed()) d->HideCoilControls(Coil::Big);
                if (!d->Coils().SmallUsed()) d->HideCoilControls(Coil::Small);
                SetActiveDefectoscopeViewer(d);
            }
            DATAFLOAT* time = Curve(*viewer, "Время");
            if (time)
                FitCurveToViewer(*viewer, *time, nullptr, startMinutes, time->LegParam().TYPEDRAWA);
            for (const char* name :
                 {"IB", "H", "IS", "A1", "A2", "TАЦП", "TPАЦП", "PАЦП", "TP", "T", "P"}) {
                DATAFLOAT* c = Curve(*viewer, name);
                // Here empty code and current curves go as well, not only the calibrated ones. The
                // null left behind skips the fit.
                DeleteWhenEmpty(c);
                if (c) FitCurveToViewer(*viewer, *c, time, startMinutes, kTypeDrawElapsed);
            }
            for (const char* name : {"БД", "МД"}) {
                DATAFLOATDIM* c = VectorCurve(*viewer, name);
                if (c && c->NumbElements() <= 1) delete_OBJ(c);
            }
            viewer->ShowRecord();
        }
    });
    if (!message.empty()) return message;
    if (s.pointsOutside)
        message = "Программа прибора указывает точки вне таблицы времён: они не показаны";
    // Both notes can apply; the second then starts on its own line.
    if (s.cut) {
        if (!message.empty()) message += "\n";
        message += "Запись обрывается внутри цикла: показаны только полные сценарии";
    }
    return message;
}
