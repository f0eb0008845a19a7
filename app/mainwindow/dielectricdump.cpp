#include "mainwindow/dielectricdump.h"

#include <QApplication>
#include <algorithm>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "mainwindow/zultmain.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace {

constexpr size_t kDielectricSkip = 4;
constexpr size_t kDielectricRecord = 4;
constexpr std::string_view kDielectricModel = FindByReadout(ReadoutKind::DielectricStream)->name;
constexpr const char* kDielectricParagraph = "Диэлькометр";

}  // namespace

size_t DielectricDumpEnd(size_t length) {
    const size_t whole = length - length % kDielectricRecord;
    return whole > kDielectricRecord ? whole - kDielectricRecord : whole;
}

std::vector<DielectricSample> ParseDielectricDump(
    const uint8_t* dump, size_t length, const std::optional<CalibrationPoints>& calibration,
    const DumpProgress& progress) {
    std::vector<DielectricSample> out;
    DumpProgressMeter meter(progress, length);
    const size_t end = dump ? DielectricDumpEnd(length) : 0;
    if (end > kDielectricSkip) out.reserve((end - kDielectricSkip) / kDielectricRecord);
    uint32_t k = 0;
    for (size_t p = kDielectricSkip; p + kDielectricRecord <= end; p += kDielectricRecord) {
        meter.At(p);
        DielectricSample s;
        s.x = float(k) / 60.0f;
        s.reference = uint16_t(dump[p] << 8 | dump[p + 1]);
        s.measuring = uint16_t(dump[p + 2] << 8 | dump[p + 3]);
        s.ratio = s.measuring ? float(s.reference) / float(s.measuring) : 0.0f;
        s.reading = calibration ? ConvertByCalibration(*calibration, s.ratio)
                                : std::optional<float>(s.ratio);
        out.push_back(s);
        ++k;
    }
    if (progress) progress(length, length);
    return out;
}

DielectricCalibration ReadDielectricCalibration(const std::filesystem::path& klb) {
    DielectricCalibration c;
    c.status = ReadKlbParagraphs(
        klb, [&](const std::string&, const std::string& paragraph, std::string_view body) {
            // The name is tested as the calibration curve is named, with its
            // suffix, so a match across the two is kept.
            if ((paragraph + "&KOLIBR_DEV_READ").find(kDielectricParagraph) == std::string::npos)
                return;
            CalibrationPoints points = KlbBodyPoints(body);
            // Code order; a later point of the same code replaces the earlier.
            std::stable_sort(points.begin(), points.end(),
                             [](const CalibrationPoint& a, const CalibrationPoint& b) {
                                 return a.Code < b.Code;
                             });
            CalibrationPoints kept;
            for (const CalibrationPoint& p : points) {
                if (!kept.empty() && kept.back().Code == p.Code)
                    kept.back() = p;
                else
                    kept.push_back(p);
            }
            c.points = std::move(kept);
        });
    return c;
}

std::filesystem::path DielectricKlbFile(uint16_t deviceNumber) {
    const std::string model =
        DeviceModelName.empty() ? std::string(kDielectricModel) : DeviceModelName;
    return InstrumentKlbFile(KlbBaseFolder, model, deviceNumber);
}

void ConvertDielectricDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                           const std::string& caption, uint16_t deviceNumber) {
    TREALTIME_SURVEY_TOOL* w = CreateDielectricSurveyWindow(caption);
    // Nobody waits for the window: it is the user's, and closing deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    SetSurveyRow(w, "Номер прибора", std::to_string(deviceNumber));
    w->WindowDeviceNumber = deviceNumber;
    w->TIMER_REDRAW_GRAPH_BOX->stop();
    for (QWidget* c : {static_cast<QWidget*>(w->PREPARE_TOOL), static_cast<QWidget*>(w->CALIBRREAD),
                       static_cast<QWidget*>(w->CalibrArray), static_cast<QWidget*>(w->AUTOSCRL)}) {
        c->setEnabled(false);
        c->setVisible(false);
    }
    w->CALIBRPROG->setEnabled(false);
    w->AUTOSCRL->setChecked(false);
    std::vector<DATA*> series = PlanSeriesOf(w->PlotPlanName, DATAFLOAT::kClassName, 2);

    const std::filesystem::path klb = DielectricKlbFile(deviceNumber);
    const DielectricCalibration calibration = ReadDielectricCalibration(klb);
    if (calibration.status == KlbReadStatus::Missing)
        ShowWarning(main, "Нет файла калибровки прибора " + klb.string() +
                              ". Показания прибора - отношение счётчиков.");
    else if (calibration.status == KlbReadStatus::Failed)
        ShowWarning(main, "Не удалось прочитать файл калибровки прибора " + klb.string() +
                              ". Показания прибора - отношение счётчиков.");

    std::vector<DielectricSample> samples;
    RunConversion(main, [&](ProgressChannel& channel) {
        samples =
            ParseDielectricDump(dump, length, calibration.points, ChannelDumpProgress(channel));
    });

    for (DATA* s : series) {
        const std::string name = SeriesCaption(s);
        auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
        const bool reference = has("Счётчик_опорный"), measuring = has("Счётчик_измерительный"),
                   reading = has("Показания_прибора"), time = has("Время");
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
    PlanCommand(PlotCommand::FitIndexCommon, w->PlotPlanName, &w->PlotPlanMode, nullptr, nullptr);
    w->Paint();
}
