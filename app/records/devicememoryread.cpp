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

void TakeBlocks(const Instrument& row, const ByteReadResult& r) {
    if (r.periodsRead) RecordPeriodBlock = r.periods;
    if (r.countsRead) {
        const size_t n = row.byteRead.CountReplyBytes();
        std::copy_n(r.counts.begin(), n, RecordCountBlock.begin());
        if (KeepsCountExtraByte(row)) RecordCountExtraByte = r.counts[24];
    }
    if (r.setupRead) DefectoscopeSetupBlock = r.setup;
}

RecordWriteResult WriteReadRecord(const std::string& file) {
    const Version2Head head = RecordHeadInHand();
    return WriteVersion2Record(file, head, std::span(RecordDump.data(), RecordDumpLength));
}

void SetReadTitle(const Instrument& row) {
    if (row.byteRead.title == ByteTitle::ModelAndByte)
        RecordTitle =
            TitleText("Прибор %s №%d", DeviceModelName, RecordByte(row.byteRead.titleByte));
}

}  // namespace

void SplitIntoParts(const Instrument& row, TSAVEDATSETUP& dialog,
                    const std::function<void()>& beforePart) {
    const bool tevo = row.byteRead.dropsLeadingRecord;
    while (RecordDumpLength != 0) {
        uint32_t total = RecordDumpLength;
        std::optional<uint32_t> at =
            FindSeparator(row.separator, RecordDump, total, row.separator.cutStart);
        // ТЕВО-42: a separator right after the first record drops that record.
        while (tevo && at == row.separator.cutStart && total > *at) {
            std::memmove(RecordDump.data(), RecordDump.data() + *at, total - *at);
            total -= *at;
            RecordDumpLength = total;
            at = FindSeparator(row.separator, RecordDump, total, row.separator.cutStart);
        }
        const uint32_t cut = at.value_or(total);
        if (row.startClock) RecordStartMinutes = RecordClockMinutes(*row.startClock);
        RecordDumpLength = cut;
        if (beforePart) beforePart();
        ShowPartDialog(row.partKind, &dialog);
        RecordDumpLength = total - cut;
        std::memmove(RecordDump.data(), RecordDump.data() + cut, total - cut);
    }
}

void FreeRecordDump() {
    RecordDump.clear();
    RecordDump.shrink_to_fit();
    RecordDumpLength = 0;
}

namespace {

// The whole memory as one record.
void ConvertWhole(const Instrument& row) {
    std::vector<uint8_t> whole;
    long double start = 0;
    if (row.byteRead.title == ByteTitle::WholeOnly)
        RecordTitle =
            TitleText("Прибор %s №%d", std::string(row.name), RecordByte(row.byteRead.titleByte));
    if (row.startClock) {
        // A dated recording's copy keeps its own bytes only, cut or not.
        if (!row.headCut) whole.assign(RecordDump.begin(), RecordDump.begin() + RecordDumpLength);
        RecordStartMinutes = RecordClockMinutes(*row.startClock);
        start = RecordStartMinutes;
    }
    if (row.headCut) whole = CutRecordHead(row.headCut);
    if (row.walk == RecordWalk::Donk52) TakeDonk52Blocks();
    RecordViewerWindow* viewer = ConvertDeviceRecord(0, start);
    if (!viewer) return;
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = row.byteRead.keepsRecordSize ? *row.recordSize : DeviceRecordSize;
    rules.countBytes = row.byteRead.CountReplyBytes();
    rules.periodsOnes = row.byteRead.periodsOnesAfterRead;
    rules.schedule = row.walk == RecordWalk::Donk52;
    rules.extraByte = KeepsCountExtraByte(row);
    rules.startMinutes = row.startClock.has_value();
    rules.blocks = !IsDefectoscopeWalk(row);
    rules.setup = row.byteRead.Has(ByteReplyTarget::Setup);
    HandRecordToViewer(*viewer, rules);
}

}  // namespace

bool ReadDeviceMemory(TSAVEDATSETUP& dialog, std::string& path) {
    const Instrument* model = FindInstrument(DeviceModelName);
    const MemoryRead read = model ? model->memoryRead : MemoryRead::None;
    if (read == MemoryRead::Reader) return ReadInfraredReader(dialog, path);
    if (read == MemoryRead::DepthRecorder) return ReadDepthRecorder(dialog, path);
    const Instrument* row = FindByteMemoryRow(DeviceModelName);
    if (!row) {
        char text[256];
        std::snprintf(text, sizeof text, kNotReadText, DeviceModelName.c_str());
        ShowWarning(&dialog, text);
        return true;
    }
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    RecordDump.assign(*row->memorySize, 0);
    RecordDumpLength = 0;
    if (row->byteRead.recordSizeBeforeRead) DeviceRecordSize = *row->recordSize;
    if (row->byteRead.periodsOnesBeforeRead) RecordPeriodBlock.fill(1);

    ByteReadResult r;
    {
        StatusMirror mirror(dialog);
        const uint8_t handshake = uint8_t(PortUsbAdapter);
        RunWithProgress(&dialog, kReadCaption, [&](ProgressChannel& channel) {
            mirror.Watch(&channel);
            r = ReadByteMemory(*row, RecordDump, handshake, channel);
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
    RecordDumpLength = r.length;

    if (r.calibrationAsked) {
        DeviceCalibrationBlock = r.calibration;
        if (r.calibrationBytes < int(DeviceCalibrationBlock.size())) {
            char text[256];
            std::snprintf(text, sizeof text, kShortCalibrationText, r.calibrationBytes);
            ShowWarning(&dialog, text);
        }
    }
    if (row->byteRead.periodsOnesAfterRead) RecordPeriodBlock[0] = RecordPeriodBlock[1] = 1;

    path = "filenew&" + file;
    if (const RecordWriteResult written = WriteReadRecord(file); !written.ok)
        ShowError(&dialog, written.error);
    if (row->walk == RecordWalk::Donk52) {
        ExcerptIntervalBytes = ExcerptInterval = ExcerptSecond = 0;
        ExcerptIntervalLength = 0xFFFFFFFF;
        ExcerptStartMinutes = 0;
    }
    const bool flowmeter = row->byteRead.Has(ByteReplyTarget::FlowMarker);
    if (flowmeter) FlowmeterTimeTotal = 0;
    SetReadTitle(*row);
    // The records are walked with the record size of the model.
    if (row->recordSize && !row->byteRead.keepsRecordSize) DeviceRecordSize = *row->recordSize;
    const uint32_t length = r.length;
    uint16_t marker = 0;
    if (length + kFlowMarkerOffset + 1 < RecordDump.size())
        marker =
            RecordDump[length + kFlowMarkerOffset] || RecordDump[length + kFlowMarkerOffset + 1];

    bool split = false;
    if (FindSeparator(row->separator, RecordDump, RecordDumpLength, row->separator.start)) {
        if (row->walk == RecordWalk::FelNmAd) {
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

    if (flowmeter)
        WriteFlowmeterCounters(r.flowMarker, marker, r.flowTime, FlowmeterTimeTotal,
                               uint8_t(PortUsbAdapter));
    FreeRecordDump();
    return true;
}
