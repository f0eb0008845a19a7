#include "survey/dumpconverters.h"

#include <QPointer>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "base/windowthread.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/dielectricdump.h"
#include "records/memoryreadout.h"
#include "records/recordhandover.h"
#include "records/verondump.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace fs = std::filesystem;

namespace {

using Preset = TREALTIME_SURVEY_TOOL* (*)(const std::string&, long double);

// Titles the window of a read-out's run as the viewers of the other records
// are titled: "Прибор %s №%d" of its model and number, then " от " and the
// time the record was written (read from the instrument) when its file is
// there, then suffix (the run's " (%u)"). The record path is left to the
// plan names, which only need to differ.
void TitleByRecord(TREALTIME_SURVEY_TOOL* w, const std::string& record, const std::string& suffix) {
    std::string title = TitleText("Прибор %s №%d", w->SurveyModel(), w->WindowDeviceNumber());
    std::error_code ec;
    const auto written = fs::last_write_time(WithRecordExtension(record), ec);
    if (!ec) {
        const std::time_t t =
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        std::tm local{};
        char text[32];
        if (localtime_r(&t, &local) && std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local))
            title += std::string(" от ") + text;
    }
    w->setWindowTitle(QString::fromStdString(title + suffix));
}

// Whether the samples' times strictly increase (no NaN among them).
template <typename Sample>
bool TimesIncrease(const std::vector<Sample>& samples) {
    for (size_t k = 0; k < samples.size(); ++k)
        if (k == 0 ? std::isnan(samples[k].x) : !(samples[k].x > samples[k - 1].x)) return false;
    return true;
}

// A series of a window and the records made ready for it off the window's
// thread. The window's thread finds the series and says what it may take;
// the worker makes the records; the window's thread hands them over.
struct SeriesFill {
    DATA* series = nullptr;
    // An empty float curve without a script hook: it can take its records
    // whole. Read on the window's thread, with whether it is kept in order.
    bool whole = false;
    bool ordered = false;
    // The worker made its records (perhaps none); otherwise the window's
    // thread stores them one by one.
    bool prepared = false;
    PreparedRecords records;
};

// On the window's thread.
SeriesFill FillOf(DATA* series) {
    SeriesFill f;
    f.series = series;
    auto* curve = dynamic_cast<DATAFLOAT*>(series);
    f.whole = curve && curve->SetHookName.empty() && curve->NumbElements() == 1 &&
              curve->SizeOfElement() == 2 * sizeof(float);
    f.ordered = series->Ordered();
    return f;
}

// On the worker: value(sample) at the sample's time for every sample that
// gives one, as storing them one by one would leave them, when each would
// have gone after the last: the curve is not kept in order yet, or the
// times strictly increase. Otherwise nothing is made, and Store stores them
// one by one.
template <typename Sample, typename ValueOf>
void Prepare(SeriesFill& f, const std::vector<Sample>& samples, ValueOf value) {
    if (!f.whole || (f.ordered && !TimesIncrease(samples))) return;
    size_t count = 0;
    for (const Sample& s : samples) count += value(s).has_value();
    f.prepared = true;
    if (count == 0) return;
    auto* records = static_cast<float*>(f.records.Reserve(count));
    size_t n = 0;
    for (const Sample& s : samples) {
        const std::optional<float> v = value(s);
        if (!v) continue;
        records[2 * n] = s.x;
        records[2 * n + 1] = *v;
        ++n;
    }
    f.records.SetCount(n);
    if (f.ordered)
        f.records.SortByIndex();
    else
        f.records.KeepWrittenOrder();
}

// On the window's thread: the records Prepare made, or value(sample) stored
// at the sample's time one by one.
template <typename Sample, typename ValueOf>
void Store(SeriesFill& f, const std::vector<Sample>& samples, ValueOf value) {
    if (f.prepared) {
        if (f.records.Count() > 0) f.series->TakeRecords(std::move(f.records));
        return;
    }
    for (const Sample& s : samples)
        if (const std::optional<float> v = value(s)) {
            float stored = *v;
            f.series->SetData(&stored, s.x);
        }
}

// Shows a filled window, its curves fitted to the plot as laid out when
// shown. The window's thread goes back to its events at once: the window
// paints itself from there.
void ShowFitted(TREALTIME_SURVEY_TOOL* w) {
    w->show();
    w->Paint();
    w->Plot().Command(PlotCommand::FitIndexCommon);
    w->Paint();
}

// The channels of a dump sample that a series caption names.
struct DumpChannels {
    bool pCode = false, tpCode = false, u = false, p = false, tCode = false, t = false,
         lm = false, time = false;

    int Count() const { return pCode + tpCode + u + p + tCode + t + lm + time; }
    // The value of the one channel named.
    std::optional<float> ValueOf(const DumpSample& d) const {
        if (pCode) return float(d.pressureCode);
        if (tpCode) return float(d.pressureTemperatureCode);
        if (u) return d.voltage;
        if (p) return d.pressure;
        if (tCode) return float(d.temperatureCode);
        if (t) return d.temperature;
        if (lm) return float(d.locator);
        return d.x;
    }
};

DumpChannels ChannelsOf(DumpFamily family, const std::string& name) {
    const bool lof3 = family == DumpFamily::Lof3S || family == DumpFamily::Lof3T;
    const char* temperature = family == DumpFamily::Lof3T ? "T,C" : "\u0422,\u0421";
    auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
    DumpChannels c;
    c.time = has("Время") && !(lof3 && has("Время прибора"));
    c.pCode = has("P,ед.ацп");
    c.tpCode = has("Tp,ед.ацп");
    c.u = has("U,В");
    c.p = has("P,МПа");
    c.tCode = family != DumpFamily::Lof3S && has("T,ед.ацп");
    c.t = family != DumpFamily::Lof3S && has(temperature);
    c.lm = family == DumpFamily::Keb7 && has("ЛМ");
    return c;
}

// A series with its channels.
struct DumpFill {
    SeriesFill fill;
    DumpChannels channels;
};

void Prepare(DumpFill& f, const DumpRun& run) {
    // A caption that names one channel gets one value a sample.
    if (f.channels.Count() != 1) return;
    Prepare(f.fill, run.samples, [&](const DumpSample& d) { return f.channels.ValueOf(d); });
}

void Store(DumpFill& f, const DumpRun& run) {
    const DumpChannels& c = f.channels;
    if (c.Count() == 1) {
        Store(f.fill, run.samples, [&](const DumpSample& d) { return c.ValueOf(d); });
        return;
    }
    DATA* s = f.fill.series;
    for (const DumpSample& d : run.samples) {
        auto put = [&](float v) { s->SetData(&v, d.x); };
        if (c.pCode) put(float(d.pressureCode));
        if (c.tpCode) put(float(d.pressureTemperatureCode));
        if (c.u) put(d.voltage);
        if (c.p) put(d.pressure);
        if (c.tCode) put(float(d.temperatureCode));
        if (c.t) put(d.temperature);
        if (c.lm) put(float(d.locator));
        if (c.time) put(d.x);
    }
}

// The walk and the records of every run's curves run behind the progress
// window; the window's thread makes each run's window and takes its curves,
// one run after another, and shows the windows once the progress window is
// gone.
void Convert(QWidget* parent, DumpFamily family, Preset preset, std::span<const uint8_t> dump,
             const std::string& caption) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    const bool keb = family == DumpFamily::Keb6 || family == DumpFamily::Keb7;
    bool none = false;
    std::vector<QPointer<TREALTIME_SURVEY_TOOL>> made;
    RunConversion(parent, [&](WindowChannel& channel) {
        const std::vector<DumpRun> runs =
            ParseDump(family, dump, options, ChannelDumpProgress(channel));
        none = runs.empty();
        uint8_t counter = 0;
        for (const DumpRun& run : runs) {
            ++counter;
            std::vector<DumpFill> fills;
            TREALTIME_SURVEY_TOOL* w = nullptr;
            channel.OnWindowThread([&] {
                char title[16];
                std::snprintf(title, sizeof title, " (%u)", unsigned(counter));
                w = preset(caption + title, run.startSeconds);
                // Nobody waits for the window: it is the user's, and closing
                // deletes it.
                w->setAttribute(Qt::WA_DeleteOnClose);
                SetSurveyRow(w, "Номер прибора", std::to_string(run.deviceNumber));
                w->SetWindowDeviceNumber(run.deviceNumber);
                TitleByRecord(w, caption, title);
                if (run.hasRunTime) SetSurveyRow(w, "Время наработки прибора", run.runTimeText);
                SetUpViewerWindow(w, keb);
                for (DATA* s : PlanSeriesOf(w->PlotPlanName(), DATAFLOAT::kClassName, 2))
                    fills.push_back({FillOf(s), ChannelsOf(family, s->Name())});
            });
            for (DumpFill& f : fills) Prepare(f, run);
            channel.OnWindowThread([&] {
                std::vector<DATA*> series;
                for (DumpFill& f : fills) {
                    Store(f, run);
                    series.push_back(f.fill.series);
                }
                DeleteEmptySeries(series);
                made.push_back(w);
            });
        }
    });
    // Shown once the progress window is gone, in the order of the runs.
    for (TREALTIME_SURVEY_TOOL* w : made)
        if (w) ShowFitted(w);
    if (none) TellNoRuns(parent);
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

// A plot series of a ВЕРОН window with the field it shows.
struct VeronFill {
    SeriesFill fill;
    Field field;
};

}  // namespace

void ConvertVeronDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t, std::span<const uint8_t> image) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    TREALTIME_SURVEY_TOOL* previous = nullptr;
    std::vector<DATA*> plot, decay;
    // The walk and the records of the plot curves run behind the progress
    // window; the window's thread makes each run's window, takes its curves
    // and the coil rows, and shows the window before the next is made.
    RunConversion(parent, [&](WindowChannel& channel) {
        const VeronCalibration calibration =
            ParseCalibrationImage(image.data(), std::min(image.size(), kCalibrationImageSize));
        const VeronDump parsed =
            ParseVeronDump(dump, calibration, options, ChannelDumpProgress(channel));
        uint8_t counter = 0;
        for (const VeronRun& run : parsed.runs) {
            ++counter;
            std::vector<VeronFill> fills;
            channel.OnWindowThread([&] {
                if (previous) ShowFitted(previous);
                char number[16];
                std::snprintf(number, sizeof number, " (%u)", unsigned(counter));
                TREALTIME_SURVEY_TOOL* w = CreateVeronSurveyWindow(caption + number, 0);
                // Nobody waits for the window: it is the user's, and closing
                // deletes it.
                w->setAttribute(Qt::WA_DeleteOnClose);
                SetSurveyRow(w, "Номер прибора", std::to_string(parsed.deviceNumber));
                w->SetWindowDeviceNumber(parsed.deviceNumber);
                TitleByRecord(w, caption, number);
                SetUpViewerWindow(w, true);
                // The column view of the plot goes before the coil series it
                // shows.
                DeleteEmptySeries(plot);
                DeleteEmptySeries(decay);
                BuildCalibrationTables(w->KolibrPlanName(), calibration);
                plot = PlanSeriesOf(w->PlotPlanName(), "DATAFLOAT DATAFLOATDIM DATA", 3);
                decay = PlanSeriesOf(w->DecayPlanName(), "DATAFLOAT DATAFLOATDIM", 3);
                for (DATA* series : plot)
                    if (const Field f = FieldOf(SeriesCaption(series)); f != Field::None)
                        fills.push_back({FillOf(series), f});
                previous = w;
            });
            for (VeronFill& v : fills)
                Prepare(v.fill, run.samples, [f = v.field](const VeronSample& s) { return ValueOf(f, s); });
            channel.OnWindowThread([&] {
                for (VeronFill& v : fills)
                    Store(v.fill, run.samples,
                          [f = v.field](const VeronSample& s) { return ValueOf(f, s); });
                for (DATA* series : decay) {
                    if (series->NameStr().find("ЛМкатушка") == std::string::npos ||
                        std::strcmp(series->TypeObj(), DATAFLOATDIM::kClassName) != 0)
                        continue;
                    for (const VeronSample& s : run.samples) series->SetData(s.coil.data(), s.x);
                }
            });
        }
    });
    DeleteEmptySeries(plot);
    DeleteEmptySeries(decay);
    if (!previous) {
        TellNoRuns(parent);
        return;
    }
    previous->show();
    previous->ManualClick();
    previous->ShowCoilDecayAtCursor();
    previous->Paint();
}

void ConvertDielectricDump(QWidget* parent, std::span<const uint8_t> dump,
                           const std::string& caption, uint16_t deviceNumber) {
    TREALTIME_SURVEY_TOOL* w = CreateDielectricSurveyWindow(caption);
    // Nobody waits for the window: it is the user's, and closing deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    SetSurveyRow(w, "Номер прибора", std::to_string(deviceNumber));
    w->SetWindowDeviceNumber(deviceNumber);
    TitleByRecord(w, caption, "");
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

    // A caption that names one channel gets one value a sample, made ready
    // behind the progress window with the walk; one that names several is
    // filled sample by sample.
    struct DielectricFill {
        SeriesFill fill;
        bool reference, measuring, reading, time;
        int Count() const { return reference + measuring + reading + time; }
        std::optional<float> ValueOf(const DielectricSample& d) const {
            if (reference) return float(d.reference);
            if (measuring) return float(d.measuring);
            if (reading) return d.reading;
            return d.x;
        }
    };
    std::vector<DielectricFill> fills;
    for (DATA* s : series) {
        const std::string name = SeriesCaption(s);
        auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
        fills.push_back({FillOf(s), has("Счётчик_опорный"), has("Счётчик_измерительный"),
                         has("Показания_прибора"), has("Время")});
    }
    std::vector<DielectricSample> samples;
    RunConversion(parent, [&](WindowChannel& channel) {
        samples = ParseDielectricDump(dump, calibration.points, ChannelDumpProgress(channel));
        for (DielectricFill& f : fills)
            if (f.Count() == 1)
                Prepare(f.fill, samples, [&](const DielectricSample& d) { return f.ValueOf(d); });
    });

    for (DielectricFill& f : fills) {
        if (f.Count() == 1) {
            Store(f.fill, samples, [&](const DielectricSample& d) { return f.ValueOf(d); });
            continue;
        }
        DATA* s = f.fill.series;
        for (const DielectricSample& d : samples) {
            auto put = [&](float v) { s->SetData(&v, d.x); };
            if (f.reference) put(float(d.reference));
            if (f.measuring) put(float(d.measuring));
            if (f.reading && d.reading) put(*d.reading);
            if (f.time) put(d.x);
        }
    }
    DeleteEmptySeries(series);
    ShowFitted(w);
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
