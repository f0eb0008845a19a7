#include "survey/dumpconverters.h"

#include <QApplication>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/dielectricdump.h"
#include "records/memoryreadout.h"
#include "records/verondump.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace {

using Preset = TREALTIME_SURVEY_TOOL* (*)(const std::string&, long double);

// Whether the samples' times strictly increase (no NaN among them).
template <typename Sample>
bool TimesIncrease(const std::vector<Sample>& samples) {
    for (size_t k = 0; k < samples.size(); ++k)
        if (k == 0 ? std::isnan(samples[k].x) : !(samples[k].x > samples[k - 1].x)) return false;
    return true;
}

// Stores value(sample) at the sample's time for every sample that gives one,
// as storing them one by one does. Into a float curve that holds nothing yet
// and names no script hook, the samples are written at once into the
// curve's own storage, sized for them, when one by one each would have gone
// after the last: the curve is not kept in order yet, or the times strictly
// increase. The records and extremes are the same, without a store and a
// growth of the buffer per sample.
template <typename Sample, typename ValueOf>
void FillSeries(DATA& series, const std::vector<Sample>& samples, ValueOf value) {
    auto* curve = dynamic_cast<DATAFLOAT*>(&series);
    if (curve && curve->SetHookName.empty() && curve->NumbElements() == 1 &&
        curve->SizeOfElement() == 2 * sizeof(float) &&
        (!curve->Ordered() || TimesIncrease(samples))) {
        size_t count = 0;
        for (const Sample& s : samples) count += value(s).has_value();
        if (count == 0) return;
        if (auto* records = static_cast<float*>(curve->ReserveRecords(count))) {
            size_t n = 0;
            for (const Sample& s : samples) {
                const std::optional<float> v = value(s);
                if (!v) continue;
                records[2 * n] = s.x;
                records[2 * n + 1] = *v;
                ++n;
            }
            curve->SetRecordCount(n);
            return;
        }
    }
    for (const Sample& s : samples)
        if (const std::optional<float> v = value(s)) {
            float stored = *v;
            series.SetData(&stored, s.x);
        }
}

void FinishWindow(TREALTIME_SURVEY_TOOL* w, std::vector<DATA*>& series) {
    DeleteEmptySeries(series);
    w->show();
    w->Paint();
    QApplication::processEvents();
    w->Plot().Command(PlotCommand::FitIndexCommon);
    w->Paint();
    QApplication::processEvents();
}

void Fill(DumpFamily family, const DumpRun& run, const std::vector<DATA*>& series) {
    const bool lof3 = family == DumpFamily::Lof3S || family == DumpFamily::Lof3T;
    const char* temperature = family == DumpFamily::Lof3T ? "T,C" : "\u0422,\u0421";
    for (DATA* s : series) {
        const std::string name = s->Name();
        auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
        const bool time = has("Время") && !(lof3 && has("Время прибора"));
        const bool pCode = has("P,ед.ацп"), tpCode = has("Tp,ед.ацп"), u = has("U,В"),
                   p = has("P,МПа");
        const bool tCode = family != DumpFamily::Lof3S && has("T,ед.ацп");
        const bool t = family != DumpFamily::Lof3S && has(temperature);
        const bool lm = family == DumpFamily::Keb7 && has("ЛМ");
        // A caption that names one channel gets one value a sample.
        if (pCode + tpCode + u + p + tCode + t + lm + time == 1) {
            FillSeries(*s, run.samples, [&](const DumpSample& d) -> std::optional<float> {
                if (pCode) return float(d.pressureCode);
                if (tpCode) return float(d.pressureTemperatureCode);
                if (u) return d.voltage;
                if (p) return d.pressure;
                if (tCode) return float(d.temperatureCode);
                if (t) return d.temperature;
                if (lm) return float(d.locator);
                return d.x;
            });
            continue;
        }
        for (const DumpSample& d : run.samples) {
            auto put = [&](float v) { s->SetData(&v, d.x); };
            if (pCode) put(float(d.pressureCode));
            if (tpCode) put(float(d.pressureTemperatureCode));
            if (u) put(d.voltage);
            if (p) put(d.pressure);
            if (tCode) put(float(d.temperatureCode));
            if (t) put(d.temperature);
            if (lm) put(float(d.locator));
            if (time) put(d.x);
        }
    }
}

void Convert(QWidget* parent, DumpFamily family, Preset preset, std::span<const uint8_t> dump,
             const std::string& caption) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    std::vector<DumpRun> runs;
    RunConversion(parent, [&](ProgressChannel& channel) {
        runs = ParseDump(family, dump, options, ChannelDumpProgress(channel));
    });
    const bool keb = family == DumpFamily::Keb6 || family == DumpFamily::Keb7;
    uint8_t counter = 0;
    TREALTIME_SURVEY_TOOL* previous = nullptr;
    std::vector<DATA*> previousSeries;
    for (const DumpRun& run : runs) {
        if (previous) FinishWindow(previous, previousSeries);
        ++counter;
        char title[16];
        std::snprintf(title, sizeof title, " (%u)", unsigned(counter));
        TREALTIME_SURVEY_TOOL* w = preset(caption + title, run.startSeconds);
        // Nobody waits for the window: it is the user's, and closing deletes it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        SetSurveyRow(w, "Номер прибора", std::to_string(run.deviceNumber));
        w->SetWindowDeviceNumber(run.deviceNumber);
        if (run.hasRunTime) SetSurveyRow(w, "Время наработки прибора", run.runTimeText);
        SetUpViewerWindow(w, keb);
        previousSeries = PlanSeriesOf(w->PlotPlanName(), DATAFLOAT::kClassName, 2);
        Fill(family, run, previousSeries);
        previous = w;
    }
    if (previous) FinishWindow(previous, previousSeries);
    if (runs.empty()) TellNoRuns(parent);
}

}  // namespace

void ConvertLof3SDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t) {
    Convert(parent, DumpFamily::Lof3S, CreateLof3SSurveyWindow, dump, caption);
}
void ConvertLof3TDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t) {
    Convert(parent, DumpFamily::Lof3T, CreateLof3TSurveyWindow, dump, caption);
}
void ConvertKeb6Dump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                     uint16_t) {
    Convert(parent, DumpFamily::Keb6, CreateKeb6SurveyWindow, dump, caption);
}
void ConvertKeb7Dump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                     uint16_t) {
    Convert(parent, DumpFamily::Keb7, CreateKeb7SurveyWindow, dump, caption);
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
        FillSeries(*series, run.samples, [f](const VeronSample& s) { return ValueOf(f, s); });
    }
    for (DATA* series : decay) {
        if (series->NameStr().find("ЛМкатушка") == std::string::npos ||
            std::strcmp(series->TypeObj(), DATAFLOATDIM::kClassName) != 0)
            continue;
        for (const VeronSample& s : run.samples) series->SetData(s.coil.data(), s.x);
    }
}

void CloseRun(TREALTIME_SURVEY_TOOL* w) {
    w->show();
    w->Paint();
    w->Plot().Command(PlotCommand::FitIndexCommon);
    w->Paint();
    QApplication::processEvents();
}

}  // namespace

void ConvertVeronDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t, std::span<const uint8_t> image) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    VeronCalibration calibration;
    VeronDump parsed;
    RunConversion(parent, [&](ProgressChannel& channel) {
        calibration =
            ParseCalibrationImage(image.data(), std::min(image.size(), kCalibrationImageSize));
        parsed = ParseVeronDump(dump, calibration, options, ChannelDumpProgress(channel));
    });

    uint8_t counter = 0;
    TREALTIME_SURVEY_TOOL* previous = nullptr;
    std::vector<DATA*> plot, decay;
    for (const VeronRun& run : parsed.runs) {
        if (previous) CloseRun(previous);
        ++counter;
        char number[16];
        std::snprintf(number, sizeof number, " (%u)", unsigned(counter));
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
    DeleteEmptySeries(plot);
    DeleteEmptySeries(decay);
    if (!previous) {
        TellNoRuns(parent);
        return;
    }
    previous->show();
    QApplication::processEvents();
    previous->ManualClick();
    previous->ShowCoilDecayAtCursor();
    previous->Paint();
    QApplication::processEvents();
}

void ConvertDielectricDump(QWidget* parent, std::span<const uint8_t> dump,
                           const std::string& caption, uint16_t deviceNumber) {
    TREALTIME_SURVEY_TOOL* w = CreateDielectricSurveyWindow(caption);
    // Nobody waits for the window: it is the user's, and closing deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    SetSurveyRow(w, "Номер прибора", std::to_string(deviceNumber));
    w->SetWindowDeviceNumber(deviceNumber);
    w->TIMER_REDRAW_GRAPH_BOX->stop();
    for (QWidget* c : {static_cast<QWidget*>(w->PREPARE_TOOL), static_cast<QWidget*>(w->CALIBRREAD),
                       static_cast<QWidget*>(w->CalibrArray), static_cast<QWidget*>(w->AUTOSCRL)}) {
        c->setEnabled(false);
        c->setVisible(false);
    }
    w->CALIBRPROG->setEnabled(false);
    w->AUTOSCRL->setChecked(false);
    std::vector<DATA*> series = PlanSeriesOf(w->PlotPlanName(), DATAFLOAT::kClassName, 2);

    const std::filesystem::path klb = DielectricKlbFile(deviceNumber);
    const DielectricCalibration calibration = ReadDielectricCalibration(klb);
    if (calibration.status == KlbReadStatus::Missing)
        ShowWarning(parent, "Нет файла калибровки прибора " + klb.string() +
                                ". Показания прибора - отношение счётчиков.");
    else if (calibration.status == KlbReadStatus::Failed)
        ShowWarning(parent, "Не удалось прочитать файл калибровки прибора " + klb.string() +
                                ". Показания прибора - отношение счётчиков.");

    std::vector<DielectricSample> samples;
    RunConversion(parent, [&](ProgressChannel& channel) {
        samples = ParseDielectricDump(dump, calibration.points, ChannelDumpProgress(channel));
    });

    for (DATA* s : series) {
        const std::string name = SeriesCaption(s);
        auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
        const bool reference = has("Счётчик_опорный"), measuring = has("Счётчик_измерительный"),
                   reading = has("Показания_прибора"), time = has("Время");
        // A caption that names one channel gets one value a sample.
        if (reference + measuring + reading + time == 1) {
            FillSeries(*s, samples, [&](const DielectricSample& d) -> std::optional<float> {
                if (reference) return float(d.reference);
                if (measuring) return float(d.measuring);
                if (reading) return d.reading;
                return d.x;
            });
            continue;
        }
        for (const DielectricSample& d : samples) {
            auto put = [&](float v) { s->SetData(&v, d.x); };
            if (reference) put(float(d.reference));
            if (measuring) put(float(d.measuring));
            if (reading && d.reading) put(*d.reading);
            if (time) put(d.x);
        }
    }
    DeleteEmptySeries(series);
    w->show();
    QApplication::processEvents();
    w->Paint();
    w->Plot().Command(PlotCommand::FitIndexCommon);
    w->Paint();
}

namespace {

using Parent = std::function<QWidget*()>;
using DumpConvert = void (*)(QWidget*, std::span<const uint8_t>, const std::string&, uint16_t);

// The bytes of the request the converter walks: no more than its length.
std::span<const uint8_t> RequestDump(const ConvertRequest& r) {
    return std::span<const uint8_t>(*r.dump).first(std::min<size_t>(r.length, r.dump->size()));
}

// A converter of the walked tools as the read-out calls it.
ReadoutConverter DumpConverter(DumpConvert convert, Parent parent) {
    return [convert, parent = std::move(parent)](const ConvertRequest& r) {
        if (!r.dump) return;
        convert(parent ? parent() : nullptr, RequestDump(r), r.recordPath.string(), r.deviceNumber);
    };
}

// The function behind each converter the instrument table names.
ReadoutConverter ConverterOf(RecordConverter converter, const Parent& parent) {
    switch (converter) {
        case RecordConverter::None:
            return {};
        case RecordConverter::Lof3SDump:
            return DumpConverter(ConvertLof3SDump, parent);
        case RecordConverter::Lof3TDump:
            return DumpConverter(ConvertLof3TDump, parent);
        case RecordConverter::Keb6Dump:
            return DumpConverter(ConvertKeb6Dump, parent);
        case RecordConverter::Keb7Dump:
            return DumpConverter(ConvertKeb7Dump, parent);
        case RecordConverter::DielectricDump:
            return DumpConverter(ConvertDielectricDump, parent);
        case RecordConverter::VeronDump:
            return [parent](const ConvertRequest& r) {
                if (!r.dump) return;
                const std::span<const uint8_t> image =
                    r.calibration ? std::span<const uint8_t>(*r.calibration)
                                  : std::span<const uint8_t>();
                ConvertVeronDump(parent ? parent() : nullptr, RequestDump(r), r.recordPath.string(),
                                 r.deviceNumber, image);
            };
    }
    return {};
}

}  // namespace

void RegisterDumpConverters(std::function<QWidget*()> parent) {
    for (const Instrument& model : Instruments())
        if (ReadoutConverter converter = ConverterOf(model.converter, parent))
            SetReadoutConverter(model.name, std::move(converter));
}
