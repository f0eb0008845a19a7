#include "viewers/viewerexport.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "base/aglfile.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/savagldlg.h"
#include "base/surveyexport.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/planshetwindows98hnd.h"
#include "link/progresschannel.h"
#include "plot/intervalmarks.h"
#include "recorddialog/savedatsetup.h"
#include "records/exportindex.h"
#include "records/lasexport.h"
#include "records/recordglobals.h"
#include "viewers/curveviewer.h"
#include "viewers/donk52range.h"
#include "viewers/selectexport.h"

namespace fs = std::filesystem;

namespace {

std::string WithoutColons(std::string text) {
    std::replace(text.begin(), text.end(), ':', '_');
    return text;
}

// The zoomed window's pressure as text, in seconds.
void SaveWindowText(CurveViewer& v) {
    PLANSHETWINDOWS98HND* plan = v.ViewPlanshet();
    if (!plan) return;
    const std::string model = v.Record().ModelName;
    const double begin = plan->BegAGren();
    const double end = begin + plan->SpanA();
    RecordDialogOptions options{.rangeBegin = float(begin * 60), .rangeEnd = float(end * 60)};
    if (const Instrument* row = FindInstrument(model); row && row->windowTextPressure)
        options.pressureCurve = v.Curve("P");
    TSAVEDATSETUP d(kRecordModeTextExport, nullptr, &v.Record(), std::move(options));
    d.setWindowTitle("Сохранение данных в файл");
    d.ShowStepControls(kStepSeconds);
    d.RECORD->setText(QString::fromStdString(WithoutColons(model + "(" + DateStamp + ")")));
    d.ShowModal();
}

// One excerpt per stretch between consecutive marks of the time curve.
void SaveExcerpts(CurveViewer& v) {
    DATAFLOAT* time = v.Curve("Время");
    if (!time) {
        ShowWarning(&v, "Нет кривой времени: вырезку сохранить нельзя");
        return;
    }
    const unsigned long elements = time->NumbElements();
    if (elements < 2) {
        ShowWarning(&v, "Запись пуста: вырезку сохранить нельзя");
        return;
    }
    for (const ViewerStretch& s : ViewerStretches(*time)) {
        unsigned long first = 1, last = elements - 1;
        float begin = 0;
        if (s.marked) {
            begin = s.begin;
            first = std::max(1UL, time->GetIndex(s.begin, 1));
            if (s.end < *time->MaxIndex()) last = std::max(first, time->GetIndex(s.end, 1));
        }
        // The excerpt is of the viewer's own record, numbered as the viewer.
        DeviceRecord record = v.Record();
        record.RecordSerialNumber = v.ViewerDeviceNumber();
        if (v.Options().save.excerptWithoutStart) record.RecordStartMinutes = 0;
        Donk52Range donk;
        if (const Instrument* row = FindInstrument(record.ModelName);
            row && row->walk == RecordWalk::Donk52) {
            donk = FindDonk52Range(std::span<const uint8_t, 56>(record.RecordScheduleBlock),
                                   record.Dump(), begin, s.marked ? s.end : *time->MaxIndex());
            // A stretch running to the record's end ends with its last byte.
            if (donk.last >= record.RecordDumpLength && record.RecordDumpLength > 0)
                donk.last = record.RecordDumpLength - 1;
        }
        TSAVEDATSETUP d(kRecordModeExcerpt, nullptr, &record,
                        {.rangeBegin = float(first),
                         .rangeEnd = float(last),
                         .excerptStartTime = double(begin) + double(time->GetStartIndex()),
                         .excerptRecordOffsets = v.RecordOffsets(),
                         .donk52HeadLength = donk.head,
                         .donk52FirstByte = donk.first,
                         .donk52LastByte = donk.last,
                         .donk52Counts = donk.counts,
                         .donk52Minutes = donk.minutes});
        d.ShowModal();
    }
}

// The curves the LAS and AGL lists offer.
std::vector<AglCandidate> ListedCandidates(CurveViewer& v) {
    std::vector<AglCandidate> out = AglCandidates(v.ViewPrefix());
    if (v.Options().save.leaveOutDepthNamed)
        std::erase_if(out, [](const AglCandidate& c) {
            return c.series->NameStr().find("Depth") != std::string::npos;
        });
    return out;
}

void ExportLas(CurveViewer& v, const ExportIndex& index, bool wholeRange) {
    std::vector<ViewerStretch> stretches = ViewerStretches(*index.curve);
    if (wholeRange && index.curve->NumbElements() >= 2)
        stretches = {{*index.curve->MinIndex(), *index.curve->MaxIndex(), false}};
    for (const ViewerStretch& s : stretches) {
        // The list stays alive until the record dialog has closed. It takes
        // no "Продолжить" with nothing ticked, and "Отменить" ends the
        // export: this stretch and those after it.
        TSAVAGLDLG list(false);
        list.NothingCheckedText = kNoLasCurveChecked;
        for (const AglCandidate& c : ListedCandidates(v))
            list.AddCurve(c.series, AglField(NamePiece(*c.series)));
        if (list.ShowModal() != kModalOk) return;

        const double k = index.depth ? 100.0 : 60.0;
        RecordDialogOptions options{.rangeBegin = float(double(s.begin) * k),
                                    .rangeEnd = float(double(s.end) * k),
                                    .ownerPrefix = v.ViewPrefix()};
        for (int i = 0; i < list.LISTSAVAGL->count(); ++i)
            options.lasCurves.push_back({list.ListedCurves[size_t(i)], list.Checked(i)});
        TSAVEDATSETUP d(kRecordModeLasExport, nullptr, &v.Record(), std::move(options));
        d.setWindowTitle("Экспорт данных в файл");
        // The step offered is the records' own, so that accepting it writes
        // each record on a row of its own.
        d.ShowStepControls(index.depth ? kStepCentimetres : kStepSeconds,
                           LasOwnStep({.prefix = v.ViewPrefix(),
                                       .curves = d.Options().lasCurves,
                                       .stepText = {},
                                       .rangeBegin = d.Options().rangeBegin,
                                       .rangeEnd = d.Options().rangeEnd}));
        const ViewerSaveOptions& o = v.Options().save;
        const DeviceRecord& record = v.Record();
        d.RECORD->setText(QString::fromStdString(
            o.lasRecordName ? o.lasRecordName(v)
                            : DefaultExportName(record.ModelName, DateStamp,
                                                RecordNameNumber(record.RecordName,
                                                                 record.ModelName))));
        d.ShowModal();
    }
}

void ExportAgl(CurveViewer& v) {
    const ViewerSaveOptions& o = v.Options().save;
    const AglWriteOptions aglOptions{.nameClock = o.aglNameClock};
    TSAVAGLDLG list(true);
    list.NothingCheckedText = kNoAglCurveChecked;
    for (const AglCandidate& c : ListedCandidates(v)) list.AddCurve(c.series, c.line);
    if (list.ShowModal() != kModalOk) return;
    struct Job {
        DATA* series;
        std::string name;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < list.LISTSAVAGL->count(); ++i) {
        if (!list.Checked(i)) continue;
        const std::vector<std::string> words = SplitAglLine(list.LineText(i));
        DATA* series = list.ListedCurves[size_t(i)];
        if (!words.empty() && series) jobs.push_back({series, words[0]});
    }
    if (jobs.empty()) return;
    std::vector<std::string> problems;
    std::vector<std::string> written;
    const fs::path folder = DataFolder;
    RunWithProgress(&v, "Экспорт в AGL", [&](ProgressChannel& channel) {
        for (size_t j = 0; j < jobs.size() && !channel.BreakRequested(); ++j) {
            const AglWrite w = WriteAglCurve(
                *jobs[j].series, jobs[j].name, folder,
                [&channel](const std::string& file) { channel.SetText(file); },
                [&channel, j, n = jobs.size()](int pct) {
                    channel.SetPosition(int((double(j) * 100 + pct) / double(n)));
                },
                [&channel] { return channel.BreakRequested(); }, aglOptions);
            if (!w.error.empty()) problems.push_back(w.error);
            if (!w.notice.empty() && !w.stopped) problems.push_back(w.notice);
            if (!w.stopped && !w.dataFile.empty() && fs::exists(w.dataFile))
                written.push_back(w.dataFile.filename().string());
        }
    });
    std::string text = AglWrittenText(folder, written);
    for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
    if (!problems.empty())
        ShowWarning(&v, text);
    else if (!text.empty())
        Io().message(&v, "Экспорт в AGL", text, MessageKind::Information);
}

}  // namespace

std::vector<ViewerStretch> ViewerStretches(DATAFLOAT& index) {
    std::vector<ViewerStretch> out;
    if (index.NumbElements() < 2) return out;
    const float last = *index.MaxIndex();
    const std::vector<LABELINTERV*> marks = SortedMarks(index);
    for (size_t i = 0; i + 1 < marks.size(); ++i)
        out.push_back({marks[i]->First, std::min(marks[i + 1]->First, last), true});
    if (out.empty()) out.push_back({*index.MinIndex(), last, false});
    return out;
}

std::string DefaultExportName(const std::string& model, const std::string& dateStamp,
                              const std::string& numberText) {
    const Instrument* row = FindInstrument(model);
    const std::string own = row && !row->exportName.empty() ? std::string(row->exportName) : model;
    return WithoutColons(own + numberText + "(" + dateStamp + ")");
}

std::string RecordNameNumber(std::string_view recordName, std::string_view model) {
    constexpr std::string_view kNumberSign = "№";
    if (model.empty() || !recordName.starts_with(model)) return {};
    const std::string_view rest = recordName.substr(model.size());
    if (!rest.starts_with(kNumberSign)) return {};
    size_t end = kNumberSign.size();
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    return end > kNumberSign.size() ? std::string(rest.substr(0, end)) : std::string();
}

bool TimeCurveEdited(CurveViewer& v) {
    if (v.ConvertedTimeDigest() == 0) return false;
    DATAFLOAT* time = v.Curve("Время");
    return !time || TimeCurveDigest(*time) != v.ConvertedTimeDigest();
}

void SaveViewerCurves(CurveViewer& v) {
    const ViewerSaveOptions& o = v.Options().save;
    if (FindNamed("Глубина&" + v.ViewPrefix())) {
        if (o.exportCommand)
            o.exportCommand(v);
        else
            ExportViewerCurves(v);
        return;
    }
    if (v.WindowZoomed() && o.zoomedSavesText) {
        SaveWindowText(v);
        return;
    }
    // An excerpt is cut from the raw record by element numbers of the time
    // curve: once cuts, averaging, a text read-back or a shift have changed
    // that curve, its elements no longer name the records they came from.
    if (o.refuseEditedTime && TimeCurveEdited(v)) {
        if (Io().askYesNo(&v, "Сохранение",
                          "Вид изменён: вырезку из исходной записи по нему сделать нельзя. "
                          "Экспортировать данные вида?",
                          YesNoDefault::Yes)) {
            if (o.exportCommand)
                o.exportCommand(v);
            else
                ExportViewerCurves(v);
        }
        return;
    }
    SaveExcerpts(v);
}

void ExportViewerCurves(CurveViewer& v, bool wholeRange) {
    const uint8_t choice = [] {
        TSELECTEXPORT dialog;
        dialog.ShowModal();
        return dialog.Choice();
    }();
    if (choice == kExportLas)
        ExportViewerLas(v, wholeRange);
    else if (choice == kExportAgl)
        ExportAgl(v);
}

void ExportViewerLas(CurveViewer& v, bool wholeRange) {
    const ExportIndex index = PickExportIndex(v.ViewPrefix());
    if (!index.curve) {
        ShowWarning(&v, "Нет кривой времени или глубины для экспорта");
        return;
    }
    ExportLas(v, index, wholeRange);
}

void ExportViewerAgl(CurveViewer& v) {
    ExportAgl(v);
}

// The viewer's "Сохранить" and "Экспорт" (curveviewer.h): the commands above.
void CurveViewer::SAVEDATClick() {
    SaveViewerCurves(*this);
}

void CurveViewer::EXPORTDATClick() {
    ExportViewerCurves(*this);
}
