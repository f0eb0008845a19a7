#include "mainwindow/dumpconverters.h"

#include <QApplication>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/globals.h"
#include "base/instruments.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/dielectricdump.h"
#include "mainwindow/memoryreadout.h"
#include "records/verondump.h"
#include "mainwindow/zultmain.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace {

using Preset = TREALTIME_SURVEY_TOOL* (*)(const std::string&, long double);

void FinishWindow(TREALTIME_SURVEY_TOOL* w, std::vector<DATA*>& series) {
    DeleteEmptySeries(series);
    w->show();
    w->Paint();
    QApplication::processEvents();
    PlanCommand(PlotCommand::FitIndexCommon, w->PlotPlanName, &w->PlotPlanMode, nullptr, nullptr);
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

void Convert(TZULTMAIN* main, DumpFamily family, Preset preset, const uint8_t* dump,
             uint32_t length, const std::string& caption) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    std::vector<DumpRun> runs;
    RunConversion(main, [&](ProgressChannel& channel) {
        runs = ParseDump(family, std::span<const uint8_t>(dump, dump ? length : 0), options,
                         ChannelDumpProgress(channel));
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
        w->WindowDeviceNumber = run.deviceNumber;
        if (run.hasRunTime) SetSurveyRow(w, "Время наработки прибора", run.runTimeText);
        SetUpViewerWindow(w, keb);
        previousSeries = PlanSeriesOf(w->PlotPlanName, DATAFLOAT::kClassName, 2);
        Fill(family, run, previousSeries);
        previous = w;
    }
    if (previous) FinishWindow(previous, previousSeries);
    if (runs.empty()) TellNoRuns(main);
}

}  // namespace

void ConvertLof3SDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Lof3S, CreateLof3SSurveyWindow, dump, length, caption);
}
void ConvertLof3TDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Lof3T, CreateLof3TSurveyWindow, dump, length, caption);
}
void ConvertKeb6Dump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                     const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Keb6, CreateKeb6SurveyWindow, dump, length, caption);
}
void ConvertKeb7Dump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                     const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Keb7, CreateKeb7SurveyWindow, dump, length, caption);
}

namespace {

// A converter of the walked tools as the read-out calls it.
ReadoutConverter DumpConverter(void (*convert)(TZULTMAIN*, const uint8_t*, uint32_t,
                                               const std::string&, uint16_t)) {
    return [convert](const ConvertRequest& r) {
        if (!r.dump) return;
        const uint32_t length = std::min<uint32_t>(r.length, uint32_t(r.dump->size()));
        convert(ZULTMAIN, r.dump->data(), length, r.recordPath.string(), r.deviceNumber);
    };
}

// The function behind each converter the instrument table names.
ReadoutConverter ConverterOf(RecordConverter converter) {
    switch (converter) {
        case RecordConverter::None:
            return {};
        case RecordConverter::Lof3SDump:
            return DumpConverter(ConvertLof3SDump);
        case RecordConverter::Lof3TDump:
            return DumpConverter(ConvertLof3TDump);
        case RecordConverter::Keb6Dump:
            return DumpConverter(ConvertKeb6Dump);
        case RecordConverter::Keb7Dump:
            return DumpConverter(ConvertKeb7Dump);
        case RecordConverter::DielectricDump:
            return DumpConverter(ConvertDielectricDump);
        case RecordConverter::VeronDump:
            return [](const ConvertRequest& r) {
                if (!r.dump) return;
                const uint32_t length = std::min<uint32_t>(r.length, uint32_t(r.dump->size()));
                const uint8_t* image = r.calibration ? r.calibration->data() : nullptr;
                const size_t imageLength = r.calibration ? r.calibration->size() : 0;
                ConvertVeronDump(ZULTMAIN, r.dump->data(), length, r.recordPath.string(),
                                 r.deviceNumber, image, imageLength);
            };
    }
    return {};
}

}  // namespace

void RegisterDumpConverters() {
    for (const Instrument& model : Instruments())
        if (ReadoutConverter converter = ConverterOf(model.converter))
            SetReadoutConverter(model.name, std::move(converter));
}
