// The record dialog's memory read over the single-byte protocol: the read
// behind the progress window, the record file, the title, the question about
// several recordings, and the parts or the whole conversion.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "link/comport.h"
#include "records/bytememoryread.h"
#include "records/bytememorytable.h"
#include "records/convertdevicerecord.h"
#include "records/memoryreadframe.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordmodes.h"
#include "records/recordparts.h"
#include "records/savedatsetup.h"

namespace {

constexpr const char* kReadCaption = "Чтение данных";
constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";
constexpr const char* kSplitNotice = "В приборе обнаружено более одной записи.";
constexpr const char* kNotReadText = "Память прибора %s не читается из прибора";
constexpr const char* kShortCalibrationText =
    "Калибровка прибора прочитана не полностью: %d байт из 256; остальные байты таблицы нулевые";
// Blank status: the width of the longest status text.
constexpr const char* kStatusCleared = "                               ";

// The flowmeter's marker bytes: the two bytes after the data, as the
// instrument leaves them past the length. Nothing is ever written there by a
// read, so the marker stays 0 and the counters are never written back.
constexpr uint32_t kFlowMarkerOffset = 9;

bool IsRow(const ByteMemoryRow& row, std::string_view model) {
    return row.model == model;
}

void TakeBlocks(const ByteMemoryRow& row, const ByteReadResult& r) {
    if (r.periodsRead) RecordInHand.RecordPeriodBlock = r.periods;
    if (r.countsRead) {
        const size_t n = row.CountReplyBytes();
        std::copy_n(r.counts.begin(), n, RecordInHand.RecordCountBlock.begin());
        if (IsRow(row, "ДОНК-5") || IsRow(row, "ДОНК-3"))
            RecordInHand.RecordCountExtraByte = r.counts[24];
    }
    if (r.setupRead) RecordInHand.DefectoscopeSetupBlock = r.setup;
}

RecordWriteResult WriteReadRecord(const std::string& file) {
    const Version2Head head = RecordHeadInHand();
    return WriteVersion2Record(
        file, head, std::span(RecordInHand.RecordDump.data(), RecordInHand.RecordDumpLength));
}

void SetReadTitle(const ByteMemoryRow& row) {
    if (row.title == ByteTitle::ModelAndByte)
        RecordInHand.RecordTitle =
            TitleText("Прибор %s №%d", DeviceModelName, RecordByte(row.titleByte));
}

}  // namespace

void SplitIntoParts(const ByteMemoryRow& row, TSAVEDATSETUP& dialog,
                    const std::function<void()>& beforePart) {
    const bool tevo = IsRow(row, "ТЕВО-42");
    const bool lofI2 = IsRow(row, "ЛОФ-И2");
    while (RecordInHand.RecordDumpLength != 0) {
        uint32_t total = RecordInHand.RecordDumpLength;
        std::optional<uint32_t> at =
            FindSeparator(row.separator, RecordInHand.RecordDump, total, row.separator.cutStart);
        // ТЕВО-42: a separator right after the first record drops that record.
        while (tevo && at == row.separator.cutStart && total > *at) {
            std::memmove(RecordInHand.RecordDump.data(), RecordInHand.RecordDump.data() + *at,
                         total - *at);
            total -= *at;
            RecordInHand.RecordDumpLength = total;
            at = FindSeparator(row.separator, RecordInHand.RecordDump, total,
                               row.separator.cutStart);
        }
        const uint32_t cut = at.value_or(total);
        if (tevo) RecordInHand.RecordStartMinutes = RecordClockMinutes(kTevo42ClockOffset);
        if (lofI2) RecordInHand.RecordStartMinutes = RecordClockMinutes(kLofI2ClockOffset);
        RecordInHand.RecordDumpLength = cut;
        if (beforePart) beforePart();
        ShowPartDialog(row.partKind, &dialog);
        RecordInHand.RecordDumpLength = total - cut;
        std::memmove(RecordInHand.RecordDump.data(), RecordInHand.RecordDump.data() + cut,
                     total - cut);
    }
}

void FreeRecordDump() {
    RecordInHand.RecordDump.clear();
    RecordInHand.RecordDump.shrink_to_fit();
    RecordInHand.RecordDumpLength = 0;
}

namespace {

// The whole memory as one record.
void ConvertWhole(const ByteMemoryRow& row) {
    std::vector<uint8_t> whole;
    long double start = 0;
    if (IsRow(row, "ЛОФ-И")) {
        RecordInHand.RecordTitle =
            TitleText("Прибор ЛОФ-И №%d", DeviceModelName, RecordByte(row.titleByte));
        whole = CutRecordHead(kLofIHeadBytes);
    } else if (IsRow(row, "ЛОФ-И2")) {
        RecordInHand.RecordStartMinutes = RecordClockMinutes(kLofI2ClockOffset);
        start = RecordInHand.RecordStartMinutes;
        whole = CutRecordHead(kLofI2HeadBytes);
    } else if (IsRow(row, "ТЕВО-42")) {
        whole.assign(RecordInHand.RecordDump.begin(),
                     RecordInHand.RecordDump.begin() + RecordInHand.RecordDumpLength);
        RecordInHand.RecordStartMinutes = RecordClockMinutes(kTevo42ClockOffset);
        start = RecordInHand.RecordStartMinutes;
    } else if (IsRow(row, "ДОНК-5.2")) {
        TakeDonk52Blocks();
    }
    RecordViewerWindow* viewer = ConvertDeviceRecord(0, start);
    if (!viewer) return;
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = IsRow(row, "ТЕВО-42") ? 22 : DeviceRecordSize;
    rules.countBytes = row.CountReplyBytes();
    rules.periodsOnes = row.periodsOnesAfterRead;
    rules.schedule = IsRow(row, "ДОНК-5.2");
    rules.extraByte = IsRow(row, "ДОНК-5") || IsRow(row, "ДОНК-3");
    rules.startMinutes = IsRow(row, "ТЕВО-42") || IsRow(row, "ЛОФ-И2");
    rules.blocks = !row.model.starts_with("ФЕЛ");
    for (const ByteExchange& e : row.Exchanges())
        rules.setup = rules.setup || e.target == ByteReplyTarget::Setup;
    HandRecordToViewer(*viewer, rules);
}

}  // namespace

bool ReadDeviceMemory(TSAVEDATSETUP& dialog, std::string& path) {
    if (DeviceModelName == "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ") return ReadInfraredReader(dialog, path);
    if (DeviceModelName == "ПРИВЯЗЧИК" || DeviceModelName == "БИХ" || DeviceModelName == "BIH")
        return ReadDepthRecorder(dialog, path);
    const ByteMemoryRow* row = FindByteMemoryRow(DeviceModelName);
    if (!row) {
        char text[256];
        std::snprintf(text, sizeof text, kNotReadText, DeviceModelName.c_str());
        ShowWarning(&dialog, text);
        return true;
    }
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    RecordInHand.RecordDump.assign(row->buffer, 0);
    RecordInHand.RecordDumpLength = 0;
    if (row->recordSizeBeforeRead) DeviceRecordSize = *row->recordSize;
    if (row->periodsOnesBeforeRead) RecordInHand.RecordPeriodBlock.fill(1);

    ByteReadResult r;
    {
        StatusMirror mirror(dialog);
        const uint8_t handshake = uint8_t(PortUsbAdapter);
        RunWithProgress(&dialog, kReadCaption, [&](ProgressChannel& channel) {
            mirror.Watch(&channel);
            r = ReadByteMemory(*row, RecordInHand.RecordDump, handshake, channel);
        });
        mirror.Stop();
    }
    dialog.PBSAVEBASE->setValue(0);
    dialog.PERCENTSAVE->setText(QString::fromStdString(r.status));
    TakeBlocks(*row, r);
    if (const std::string message = ByteReadMessage(r); !message.empty())
        ShowWarning(&dialog, message);
    if (r.stage != ByteReadStage::Complete) {
        PauseShowing(ByteReadStatusShowMs);
        dialog.PERCENTSAVE->setText(kStatusCleared);
        FreeRecordDump();
        return true;
    }
    dialog.PERCENTSAVE->setText(kStatusCleared);
    RecordInHand.RecordDumpLength = r.length;

    if (r.calibrationAsked) {
        RecordInHand.DeviceCalibrationBlock = r.calibration;
        if (r.calibrationBytes < int(RecordInHand.DeviceCalibrationBlock.size())) {
            char text[256];
            std::snprintf(text, sizeof text, kShortCalibrationText, r.calibrationBytes);
            ShowWarning(&dialog, text);
        }
    }
    if (row->periodsOnesAfterRead)
        RecordInHand.RecordPeriodBlock[0] = RecordInHand.RecordPeriodBlock[1] = 1;

    path = "filenew&" + file;
    if (const RecordWriteResult written = WriteReadRecord(file); !written.ok)
        ShowError(&dialog, written.error);
    if (IsRow(*row, "ДОНК-5.2")) {
        RecordInHand.ExcerptIntervalBytes = RecordInHand.ExcerptInterval =
            RecordInHand.ExcerptSecond = 0;
        RecordInHand.ExcerptIntervalLength = 0xFFFFFFFF;
        RecordInHand.ExcerptStartMinutes = 0;
    }
    if (IsRow(*row, "РАСХОДОМЕР")) RecordInHand.FlowmeterTimeTotal = 0;
    SetReadTitle(*row);
    // The records are walked with the record size of the model.
    if (row->recordSize) DeviceRecordSize = *row->recordSize;
    const uint32_t length = r.length;
    uint16_t marker = 0;
    if (length + kFlowMarkerOffset + 1 < RecordInHand.RecordDump.size())
        marker = RecordInHand.RecordDump[length + kFlowMarkerOffset] ||
                 RecordInHand.RecordDump[length + kFlowMarkerOffset + 1];

    bool split = false;
    if (FindSeparator(row->separator, RecordInHand.RecordDump, RecordInHand.RecordDumpLength,
                      row->separator.start)) {
        if (IsRow(*row, "ФЕЛ-НМ-АД")) {
            Io().message(&dialog, "Предупреждение", kSplitNotice, MessageKind::Warning);
            split = true;
        } else {
            split = Io().askYesNo(&dialog, "Предупреждение", kSplitQuestion);
        }
    }
    if (split)
        SplitIntoParts(*row, dialog);
    else
        ConvertWhole(*row);

    if (IsRow(*row, "РАСХОДОМЕР"))
        WriteFlowmeterCounters(r.flowMarker, marker, r.flowTime, RecordInHand.FlowmeterTimeTotal,
                               uint8_t(PortUsbAdapter));
    FreeRecordDump();
    return true;
}
