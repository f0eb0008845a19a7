/*
 * Turns a raw memory dump into runs of calibrated samples and shows each run in a survey window of
 * its own. ParseVeronDump walks fixed-size big-endian items, starting runs at marker items and
 * converting codes through the calibration curves. ConvertVeronDump runs that parse inside
 * RunConversion, then builds the windows one after another and fills the series it finds in their
 * plans. Series are matched to sample fields by caption text, so the captions here must agree with
 * those of the window's series. A value that cannot be converted stays empty and is not plotted.
 */
#include "mainwindow/verondump.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/bigendian.h"
#include "base/globals.h"
#include "grafon/data.h"
#include "grafon/datafloatdim.h"
#include "mainwindow/zultmain.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace {

// Bit 23 is the sign: 0x000005 gives 5, 0xFFFFFF gives -1 and 0x800000 gives -8388608.
int32_t Signed24(const uint8_t* p) {
    const int32_t v = int32_t(BigEndian(p, 3));
    return (v & 0x800000) ? v - 0x1000000 : v;
}

bool IsVeronHeader(const uint8_t* p) {
    for (size_t i = 0; i < kVeronMarkerBytes; ++i)
        if (p[i] != 0x11) return false;
    return true;
}

// An empty result stands for a missing calibration or a failed conversion, which keeps it distinct
// from a genuine zero.
std::optional<float> Through(bool present, const CalibrationPoints& points, float code) {
    if (!present) return std::nullopt;
    return ConvertByCalibration(points, code);
}

// The pressure at pressure code c for the Tp code t, between the curves of
// the two keys around t (the first or the last two outside their range). At
// a key, or for two curves of the same key, the first curve alone; a single
// curve converts alone.
std::optional<float> VeronPressure(const PressureTables& tables, float c, float t) {
    if (tables.empty()) return std::nullopt;
    // The last key not above t; the first one below every key.
    auto above = std::upper_bound(tables.begin(), tables.end(), t,
                                  [](float v, const PressureTable& e) { return v < e.Key; });
    size_t i = above == tables.begin() ? 0 : size_t(above - tables.begin()) - 1;
    // Steps back when no key follows, so that a pair is available. With keys 100, 200 and 300, a t
    // of 250 takes 200 and 300, 350 also takes 200 and 300, and 50 takes 100 and 200.
    if (i + 1 >= tables.size()) i = tables.size() >= 2 ? tables.size() - 2 : 0;
    const PressureTable& a = tables[i];
    const std::optional<float> pa = ConvertByCalibration(a.Points, c);
    if (!pa) return std::nullopt;
    if (a.Key == t || i + 1 >= tables.size()) return pa;
    const PressureTable& b = tables[i + 1];
    if (b.Key == t) return ConvertByCalibration(b.Points, c);
    const std::optional<float> pb = ConvertByCalibration(b.Points, c);
    if (!pb) return std::nullopt;
    // Two equal keys would make the divisor below zero.
    if (b.Key == a.Key) return pa;
    // Linear in t, and it extrapolates outside the pair: keys 100 and 200 with pressures 10 and 20
    // give 15 at t = 150 and 25 at t = 250.
    return float(double(*pa) + (double(*pb) - *pa) / (double(b.Key) - a.Key) * (double(t) - a.Key));
}

}  // namespace

// Returns no runs for a null dump or one shorter than a single item. Otherwise the first item
// opens a run, so a dump holding nothing but a header yields one run without samples.
VeronDump ParseVeronDump(const uint8_t* dump, size_t length, const VeronCalibration& calibration,
                         const DumpOptions& options, const DumpProgress& progress) {
    VeronDump out;
    DumpProgressMeter meter(progress, length);
    if (dump && length >= kVeronItemBytes) {
        out.deviceNumber = uint16_t(BigEndian(dump + kVeronMarkerBytes, 2));
        VeronRun* run = nullptr;
        uint32_t k = 0;
        // p grows by one item only while a whole item remains, so length - p cannot wrap below
        // zero, and an incomplete last item is ignored.
        for (size_t p = 0; length - p >= kVeronItemBytes; p += kVeronItemBytes) {
            meter.At(p);
            const uint8_t* at = dump + p;
            // The first item counts as a header even without the marker. This guarantees that run
            // is set before any sample is added.
            if (p == 0 || IsVeronHeader(at)) {
                // Without division later headers are merely skipped: samples keep joining the
                // first run and k goes on counting, so x stays continuous across them.
                if (p == 0 || options.divide) {
                    run = &out.runs.emplace_back();
                    k = 0;
                }
                continue;
            }
            VeronSample s;
            // There are 120 samples to one unit of x, counted from the start of the run: sample 60
            // lies at 0.5 and sample 120 at 1.0.
            s.x = float(k) / 120.0f;
            // Channels are packed three bytes apiece after the item's first byte: channel 0
            // occupies bytes 1 to 3, channel 1 bytes 4 to 6.
            for (int c = 0; c < kVeronCoilChannels; ++c)
                s.coil[size_t(c)] = float(Signed24(at + 1 + 3 * c));
            s.current = BigEndianFloat(at + 82);
            s.voltage = BigEndianFloat(at + 86);
            s.gamma = BigEndian(at + 98, 4);
            s.reference = BigEndian(at + 102, 4);
            s.measuring = BigEndian(at + 106, 4);
            s.pressureCode = BigEndian(at + 110, 4);
            s.temperatureCode = uint16_t(BigEndian(at + 114, 2));
            s.pressureTemperatureCode = uint16_t(BigEndian(at + 116, 2));
            // A zero measuring count gives ratio 0 instead of a division by zero; 300 over 200
            // gives 1.5. The dielectric conversion below takes this ratio, so it must be set
            // first.
            s.ratio = s.measuring ? float(s.reference) / float(s.measuring) : 0.0f;
            const VeronCalibration& c = calibration;
            s.pressureTemperature = Through(c.hasPressureTemperature, c.pressureTemperature,
                                            float(s.pressureTemperatureCode));
            s.temperature = Through(c.hasTemperature, c.temperature, float(s.temperatureCode));
            // The curve pair is chosen by the raw temperature code, not by the converted
            // pressureTemperature, so pressure does not depend on that calibration being present.
            s.pressure =
                VeronPressure(c.pressure, float(s.pressureCode), float(s.pressureTemperatureCode));
            // Raises a negative pressure such as -0.2 to 0 unless the option keeps it; an absent
            // pressure stays absent.
            if (s.pressure && *s.pressure < 0 && !options.keepNegativePressure) s.pressure = 0.0f;
            s.gammaDose = Through(c.hasGamma, c.gamma, float(s.gamma));
            s.dielectric = Through(c.hasDielectric, c.dielectric, s.ratio);
            run->samples.push_back(s);
            ++k;
        }
    }
    // Reports completion even when nothing was parsed or a partial item was left over.
    if (progress) progress(length, length);
    return out;
}

namespace {

// What a plot series receives: the first of these texts its caption holds.
enum class Field {
    None,
    TemperatureCode,
    PressureTemperatureCode,
    PressureCode,
    Voltage,
    PressureTemperature,
    Temperature,
    Pressure,
    Measuring,
    Reference,
    Gamma,
    GammaDose,
    Current,
    Ratio,
    Dielectric,
    Time,
};

Field FieldOf(const std::string& caption) {
    // Order matters where one text contains another: "Диэлькометр,ед" must precede "Диэлькометр",
    // or the ratio series would be given the dielectric values.
    static const std::pair<const char*, Field> kTexts[] = {
        {"T,ед.ацп", Field::TemperatureCode},
        {"Tp,ед.ацп", Field::PressureTemperatureCode},
        {"P,ед.ацп", Field::PressureCode},
        {"U,В", Field::Voltage},
        {"Tp,C", Field::PressureTemperature},
        {"T,C", Field::Temperature},
        {"P,МПа", Field::Pressure},
        {"Nизм", Field::Measuring},
        {"Nоп", Field::Reference},
        {"ГК,ед", Field::Gamma},
        {"ГК,мкР/ч", Field::GammaDose},
        {"I,A", Field::Current},
        {"Диэлькометр,ед", Field::Ratio},
        {"Диэлькометр", Field::Dielectric},
        {"Время", Field::Time},
    };
    for (const auto& [text, field] : kTexts)
        if (caption.find(text) != std::string::npos) return field;
    return Field::None;
}

// Measured fields convert directly, while calibrated ones pass on their optional, so a caller must
// check for a value before plotting.
std::optional<float> ValueOf(Field f, const VeronSample& s) {
    switch (f) {
        case Field::TemperatureCode:
            return float(s.temperatureCode);
        case Field::PressureTemperatureCode:
            return float(s.pressureTemperatureCode);
        case Field::PressureCode:
            return float(s.pressureCode);
        case Field::Voltage:
            return s.voltage;
        case Field::PressureTemperature:
            return s.pressureTemperature;
        case Field::Temperature:
            return s.temperature;
        case Field::Pressure:
            return s.pressure;
        case Field::Measuring:
            return float(s.measuring);
        case Field::Reference:
            return float(s.reference);
        case Field::Gamma:
            return float(s.gamma);
        case Field::GammaDose:
            return s.gammaDose;
        case Field::Current:
            return s.current;
        case Field::Ratio:
            return s.ratio;
        case Field::Dielectric:
            return s.dielectric;
        case Field::Time:
            return s.x;
        case Field::None:
            break;
    }
    return std::nullopt;
}

void Fill(const VeronRun& run, const std::vector<DATA*>& plot, const std::vector<DATA*>& decay) {
    for (DATA* series : plot) {
        const Field f = FieldOf(SeriesCaption(series));
        if (f == Field::None) continue;
        // Samples without a value add no point, so a series whose calibration is absent stays
        // empty.
        for (const VeronSample& s : run.samples)
            if (std::optional<float> v = ValueOf(f, s)) series->SetData(&*v, s.x);
    }
    for (DATA* series : decay) {
        // Both the name and the class must match, because SetData is handed the start of the whole
        // coil array here rather than one float.
        if (series->NameStr().find("ЛМкатушка") == std::string::npos ||
            std::strcmp(series->TypeObj(), DATAFLOATDIM::kClassName) != 0)
            continue;
        for (const VeronSample& s : run.samples) series->SetData(s.coil.data(), s.x);
    }
}

// The window stays open: this shows it and fits its index range, painting before and after, once
// its run has been filled.
void CloseRun(TREALTIME_SURVEY_TOOL* w) {
    w->show();
    w->Paint();
    w->Plot().Command(PlotCommand::FitIndexCommon);
    w->Paint();
    QApplication::processEvents();
}

}  // namespace

// The unnamed number is ignored, as the device number shown comes from the dump itself. Windows
// are built after RunConversion returns, from the parsed data it leaves in the locals.
void ConvertVeronDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t, const uint8_t* image,
                      size_t imageLength) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    VeronCalibration calibration;
    VeronDump parsed;
    RunConversion(main, [&](ProgressChannel& channel) {
        // A null image is passed with length 0, and a longer one is cut to kCalibrationImageSize.
        calibration =
            ParseCalibrationImage(image, image ? std::min(imageLength, kCalibrationImageSize) : 0);
        parsed = ParseVeronDump(dump, length, calibration, options, ChannelDumpProgress(channel));
    });

    uint8_t counter = 0;
    TREALTIME_SURVEY_TOOL* previous = nullptr;
    std::vector<DATA*> plot, decay;
    for (const VeronRun& run : parsed.runs) {
        // Each window is finished when the next run begins, so the last one is left for the code
        // after the loop.
        if (previous) CloseRun(previous);
        ++counter;
        char number[16];
        std::snprintf(number, sizeof number, " (%u)", unsigned(counter));
        // A caption "dump" becomes "dump (1)" for the first run, and a sole run is numbered too.
        TREALTIME_SURVEY_TOOL* w = CreateVeronSurveyWindow(caption + number, 0);
        // Nobody waits for the window: it is the user's, and closing deletes it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        SetSurveyRow(w, "Номер прибора", std::to_string(parsed.deviceNumber));
        w->SetWindowDeviceNumber(parsed.deviceNumber);
        SetUpViewerWindow(w, true);
        // The column view of the plot goes before the coil series it shows.
        DeleteEmptySeries(plot);
        DeleteEmptySeries(decay);
        BuildCalibrationTables(w->KolibrPlanName(), calibration);
        plot = PlanSeriesOf(w->PlotPlanName(), "DATAFLOAT DATAFLOATDIM DATA", 3);
        decay = PlanSeriesOf(w->DecayPlanName(), "DATAFLOAT DATAFLOATDIM", 3);
        Fill(run, plot, decay);
        previous = w;
    }
    // The last run has no following pass to clean up after it.
    DeleteEmptySeries(plot);
    DeleteEmptySeries(decay);
    // Reached when the dump held not even one whole item, since the first item alone creates a
    // run.
    if (!previous) {
        TellNoRuns(main);
        return;
    }
    previous->show();
    QApplication::processEvents();
    // The last window does not go through CloseRun: it is shown, its events are processed, and it
    // is then switched by ManualClick and given the coil decay at the cursor before painting.
    previous->ManualClick();
    previous->ShowCoilDecayAtCursor();
    previous->Paint();
    QApplication::processEvents();
}
