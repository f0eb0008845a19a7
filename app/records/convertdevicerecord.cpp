#include "records/convertdevicerecord.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/curvefill.h"
#include "records/devreadtables.h"
#include "records/fitcurve.h"
#include "records/gaugerecords.h"
#include "records/recordclock.h"
#include "records/recordglobals.h"
#include "records/savedatsetup.h"

namespace {

constexpr std::array<std::string_view, 8> kDefectoscopes = {
    "ФЕЛ-ОРП1", "ФЕЛ-ОРП", "ФЕЛ-А", "ФЕЛ-НМ-АС", "FEL-ORP1", "FEL-ORP", "FEL-A", "FEL-NM-AS"};

bool IsFelNmAd(const std::string& model) {
    return model == "ФЕЛ-НМ-АД" || model == "FEL-NM-AD";
}

// "Преобразовано %u из %u" of the byte offset in the record dialog's text and
// bar, or in the progress window when no record dialog is current.
class ConversionProgress {
  public:
    ~ConversionProgress() {
        if (SAVEDATSETUP) {
            SAVEDATSETUP->PERCENTSAVE->setText(QString());
            SAVEDATSETUP->PBSAVEBASE->setValue(0);
        }
    }

    void Report(size_t offset, uint32_t length) {
        char text[64];
        std::snprintf(text, sizeof text, "Преобразовано %u из %u", unsigned(offset), length);
        const uint32_t hundredth = length / 100;
        const int percent = hundredth ? int(offset / hundredth) : 0;
        if (SAVEDATSETUP) {
            SAVEDATSETUP->PERCENTSAVE->setText(QString::fromUtf8(text));
            if (hundredth) SAVEDATSETUP->PBSAVEBASE->setValue(percent);
        } else {
            if (!window_) {
                window_ = std::make_unique<TProgressForm>();
                window_->show();
            }
            window_->SetText(text);
            if (hundredth) window_->SetPosition(percent);
        }
        QCoreApplication::processEvents();
    }

  private:
    std::unique_ptr<TProgressForm> window_;
};

// The viewer's curves of a conversion, each found once by its full name; a
// curve the viewer did not make is null and gets nothing.
struct GaugeCurves {
    DATAFLOAT* time;
    DATAFLOAT* locator;
    DATAFLOAT* temperatureCode;
    DATAFLOAT* pressureTemperatureCode;
    DATAFLOAT* pressureCode;
    DATAFLOAT* pressureTemperature;
    DATAFLOAT* temperature;
    DATAFLOAT* pressure;
    DATAFLOAT* voltage;
};

DATAFLOAT* ViewerCurve(const RecordViewerWindow& viewer, const char* name) {
    return FindNamedAs<DATAFLOAT>(std::string(name) + "&" + viewer.ViewPrefix);
}

template <typename Values>
void Fill(DATAFLOAT* curve, const GaugeSamples& s, const Values& values) {
    if (!curve || values.size() != s.size()) return;
    FillCurve(*curve, s.minutes, [&](size_t k) { return values[k]; });
}

// The gauges: the walk into plain arrays, the calibrated values, then the
// viewer's curves; the tables go once they are used; the curves are fitted,
// and a calibrated curve that got no point is deleted.
void ConvertGaugeRecord(RecordViewerWindow& viewer, const Instrument& model, RecordClock& clock,
                        size_t pressureCount, long double startMinutes,
                        ConversionProgress& progress) {
    const size_t length = std::min<size_t>(RecordDumpLength, RecordDump.size());
    const GaugeSamples s =
        WalkGaugeDump(std::span(RecordDump.data(), length), DeviceRecordSize, model, clock,
                      [&](size_t offset) { progress.Report(offset, RecordDumpLength); });
    const GaugeValues v = CalibrateGauge(s, GaugeTablesOf(kDevReadSuffix, pressureCount));

    GaugeCurves c{
        ViewerCurve(viewer, "Время"), ViewerCurve(viewer, "ЛМ"),   ViewerCurve(viewer, "TАЦП"),
        ViewerCurve(viewer, "TPАЦП"), ViewerCurve(viewer, "PАЦП"), ViewerCurve(viewer, "TP"),
        ViewerCurve(viewer, "T"),     ViewerCurve(viewer, "P"),    ViewerCurve(viewer, "U")};
    Fill(c.locator, s, s.locator);
    Fill(c.pressureTemperatureCode, s, s.pressureTemperatureCode);
    Fill(c.pressureTemperature, s, v.pressureTemperature);
    Fill(c.pressureCode, s, s.pressureCode);
    Fill(c.pressure, s, v.pressure);
    Fill(c.voltage, s, s.voltage);
    Fill(c.time, s, s.minutes);
    Fill(c.temperatureCode, s, s.temperatureCode);
    Fill(c.temperature, s, v.temperature);

    DeleteDevReadTables();
    viewer.RedrawRequest = 1;

    const char typeDrawA = model.gauge->dated ? 2 : 1;
    if (c.time) FitCurveToViewer(viewer, *c.time, nullptr, startMinutes, typeDrawA);
    for (DATAFLOAT** curve :
         {&c.locator, &c.temperatureCode, &c.pressureTemperatureCode, &c.pressureCode,
          &c.pressureTemperature, &c.temperature, &c.pressure, &c.voltage}) {
        if (!*curve) continue;
        const bool calibrated =
            curve == &c.pressureTemperature || curve == &c.temperature || curve == &c.pressure;
        if (calibrated && (*curve)->NumbElements() <= 1) {
            delete_OBJ(*curve);
            *curve = nullptr;
            continue;
        }
        FitCurveToViewer(viewer, **curve, c.time, startMinutes, typeDrawA);
    }
}

}  // namespace

std::optional<ViewerFamily> ViewerFamilyOf(const std::string& model) {
    if (IsFelNmAd(model)) return std::nullopt;
    if (std::ranges::find(kDefectoscopes, model) != kDefectoscopes.end())
        return ViewerFamily::Defectoscope;
    if (model == "ШУМОМЕР") return ViewerFamily::NoiseMeter;
    if (model == "РАСХОДОМЕР") return ViewerFamily::Flowmeter;
    return ViewerFamily::DeviceData;
}

unsigned RecordInstrumentNumber(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    const size_t offset = row ? row->numberOffset : 7;
    if (offset >= RecordDumpLength || offset >= RecordDump.size()) return 0;
    return RecordDump[offset];
}

RecordViewerWindow* ConvertDeviceRecord(unsigned skipRecords, long double startMinutes) {
    const std::string model = DeviceModelName;
    DeleteDevReadTables();
    KlbRawTemperatureFlag = 0;
    const unsigned number = RecordInstrumentNumber(model);
    size_t pressureCount = BuildDevReadTables(number);

    // ФЕЛ-НМ-АД's records are shown by their own converter, which makes its
    // own window; the tables built here are left to it.
    const std::optional<ViewerFamily> family = ViewerFamilyOf(model);
    if (!family) return nullptr;
    RecordViewerWindow* viewer = MakeRecordViewer(*family);
    if (!viewer) {
        DeleteDevReadTables();
        char text[256];
        std::snprintf(text, sizeof text, kNoViewerText, ViewerFamilyName(*family));
        ShowWarning(nullptr, text);
        return nullptr;
    }
    viewer->ViewerDeviceNumber = uint16_t(number);

    const Instrument* row = FindInstrument(model);
    const bool tenths = row && row->gauge && row->gauge->periodTenths;
    RecordClock clock(RecordPeriodBlock, RecordCountBlock, tenths ? 600 : 60);
    const long double start = clock.SkipRecords(skipRecords, startMinutes);
    if (startMinutes != 0) RecordStartMinutes = start;

    {
        ConversionProgress progress;
        if (row && row->gauge) {
            ConvertGaugeRecord(*viewer, *row, clock, pressureCount, start, progress);
            pressureCount = 0;
        }
        // The flowmeter, noise-meter, defectoscope, ТЕВО-42, ДОНК-5.2 and
        // gamma records have no walk yet: their viewer opens empty, and the
        // tables stay until the next conversion deletes them.
    }

    viewer->RedrawRequest = 1;
    viewer->ShowRecord();
    return viewer;
}
