// The record dialog's entries of its modes: each collects the options of its
// body from the dialog, runs the body on the dialog's record and shows what
// it reports.
#include <filesystem>
#include <string>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "recorddialog/dialoghost.h"
#include "recorddialog/recordmodes.h"
#include "recorddialog/savedatsetup.h"
#include "records/datexport.h"
#include "records/depthload.h"
#include "records/excerpt.h"
#include "records/lasexport.h"
#include "records/memoryreads.h"
#include "records/recordglobals.h"
#include "records/recordload.h"
#include "records/recordparts.h"
#include "records/textexport.h"

namespace fs = std::filesystem;

namespace {

// Names the file an export wrote and how many rows (or frames) it holds.
void TellFileWritten(TSAVEDATSETUP& dialog, const char* caption, const std::string& file,
                     const char* counted, size_t count) {
    Io().message(&dialog, caption,
                 "Записан файл " + file + " (" + counted + ": " + std::to_string(count) + ")",
                 MessageKind::Information);
}

}  // namespace

bool ReadMemoryInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    DialogHost host(dialog);
    return ReadDeviceMemory(host, path, dialog.Options().memoryRead);
}

bool LoadFileInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    DialogHost host(dialog);
    return LoadRecordFile(host, path);
}

bool SavePartInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    // The part in hand is of the instrument's model and record size, as the
    // read or load that split it set them.
    RecordInHand.ModelName = DeviceModelName;
    RecordInHand.RecordSize = DeviceRecordSize;
    DialogHost host(dialog);
    PartSaveResult r = SaveRecordPart(RecordInHand, {dialog.Mode(), path}, host);
    RecordInHand = std::move(r.record);
    SetRecordSizeInHand(RecordInHand.RecordSize);
    path = r.path;
    return true;
}

bool ExportTextInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    TextExportInput in;
    in.model = dialog.Record().ModelName;
    in.prefix = dialog.Options().ownerPrefix;
    in.firstElement = dialog.Options().firstElement;
    in.stopElement = dialog.Options().stopElement;
    in.rangeBegin = dialog.Options().rangeBegin;
    in.rangeEnd = dialog.Options().rangeEnd;
    in.stepText = dialog.STEP->text().trimmed().toStdString();
    in.pressure = dialog.Options().pressureCurve;
    const std::string file = TextExportFileName(path);
    TextExportResult r;
    RunInDialog(dialog, [&](ProgressChannel& channel) {
        r = WriteTextExport(in, file, [&channel](int pct) { channel.SetPosition(pct); });
    });
    dialog.PBSAVEBASE->setValue(0);
    if (!r.error.empty()) {
        ShowWarning(&dialog, r.error);
        return false;
    }
    path = "filenew&" + file;
    return true;
}

bool SaveExcerptInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    ExcerptInput in;
    in.rangeBegin = dialog.Options().rangeBegin;
    in.rangeEnd = dialog.Options().rangeEnd;
    in.startMinutes = dialog.Options().excerptStartTime;
    in.recordOffsets = dialog.Options().excerptRecordOffsets;
    in.donk52Head = dialog.Options().donk52HeadLength;
    in.donk52First = dialog.Options().donk52FirstByte;
    in.donk52Last = dialog.Options().donk52LastByte;
    in.donk52Counts = dialog.Options().donk52Counts;
    in.donk52Minutes = dialog.Options().donk52Minutes;
    const ExcerptSave save = SaveRecordExcerpt(dialog.Record(), in, path);
    if (!save.refusal.empty()) {
        ShowWarning(&dialog, save.refusal);
        return false;
    }
    if (!save.failure.empty()) {
        ShowError(&dialog, save.failure);
        return false;
    }
    // The file written is named, as the exports name theirs; a stretch cut
    // at the record's end says so in the same words.
    std::string told = "Записан файл " + save.file;
    if (save.records > 0)
        told += std::string(" (") + (save.frames ? "кадров" : "записей") + ": " +
                std::to_string(save.records) + ")";
    if (!save.notice.empty())
        ShowWarning(&dialog, save.notice + "\n" + told);
    else
        Io().message(&dialog, "Сохранение вырезки", told, MessageKind::Information);
    path = "filenew&" + save.file;
    return true;
}

bool LoadDepthInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    dialog.PERCENTSAVE->setText("Загрузка файла  . . .");
    fs::path file = path;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) && fs::is_regular_file(WithRecordExtension(path), ec))
        file = WithRecordExtension(path);
    std::string fault, note;
    DepthTableKind kind = DepthTableKind::Generic;
    DATAFLOAT* curve = LoadDepthCurve(file, dialog.Options().ownerPrefix, fault, note, &kind);
    if (kind == DepthTableKind::Recorder) SetRecordSizeInHand(4);
    RecordInHand.RecordDump.clear();
    if (!curve) {
        dialog.PERCENTSAVE->clear();
        ShowWarning(&dialog, fault);
        return false;
    }
    if (!note.empty()) ShowWarning(&dialog, note);
    return true;
}

bool ExportLasInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    LasExportInput in;
    in.prefix = dialog.Options().ownerPrefix;
    in.curves = dialog.Options().lasCurves;
    in.stepText = dialog.STEP->text().toStdString();
    in.rangeBegin = dialog.Options().rangeBegin;
    in.rangeEnd = dialog.Options().rangeEnd;
    const LasExportPlan plan = PlanLasExport(in);
    if (!plan.error.empty()) {
        ShowWarning(&dialog, plan.error);
        return false;
    }
    const std::string file = LasExportFileName(path);
    LasExportResult r;
    RunWithProgress(&dialog, "Экспорт данных в файл", [&](ProgressChannel& channel) {
        r = WriteLasExport(plan, file, [&channel](int pct) {
            channel.SetPosition(pct);
            return !channel.BreakRequested();
        });
    });
    if (r.stopped) return false;
    if (!r.error.empty()) {
        ShowError(&dialog, r.error);
        return false;
    }
    if (!r.notice.empty())
        ShowWarning(&dialog, "Записан файл " + file + " (строк: " + std::to_string(plan.rows) +
                                 ")\n" + r.notice);
    else
        TellFileWritten(dialog, "Экспорт данных в файл", file, "строк", plan.rows);
    path = "filenew&" + file;
    return true;
}

bool ExportDatInDialog(TSAVEDATSETUP& dialog, std::string& path) {
    DatExportInput in;
    in.model = dialog.Options().model;
    in.index = dialog.Options().indexCurve;
    in.ownerPrefix = dialog.Options().ownerPrefix;
    in.curveFilter = dialog.Options().curveFilter;
    in.first = dialog.Options().firstElement;
    in.stop = dialog.Options().stopElement;
    const DatExportPlan plan = PlanDatExport(in);
    if (!plan.error.empty()) {
        ShowWarning(&dialog, plan.error);
        return false;
    }
    const std::string file = DatExportFileName(path);
    DatExportResult r;
    RunWithProgress(&dialog, "Сохранение данных в файл", [&](ProgressChannel& channel) {
        r = WriteDatExport(plan, file, [&channel](int pct) {
            channel.SetPosition(pct);
            return !channel.BreakRequested();
        });
    });
    if (r.stopped) return false;
    if (!r.error.empty()) {
        ShowError(&dialog, r.error);
        return false;
    }
    TellFileWritten(dialog, "Сохранение данных в файл", file, "кадров", r.frames);
    path = "filenew&" + file;
    return true;
}
