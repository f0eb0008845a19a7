// The memory read over the single-byte protocol: the read behind the
// progress window, the record file, the title, the question about several
// recordings, and the parts or the whole conversion.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "link/comport.h"
#include "records/bytememoryread.h"
#include "records/convertdevicerecord.h"
#include "records/memoryreads.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"

namespace {

constexpr const char* kReadCaption = "Чтение данных";
constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";
constexpr const char* kSplitNotice = "В приборе обнаружено более одной записи.";
constexpr const char* kShortCalibrationText =
    "Калибровка прибора прочитана не полностью: %d байт из 256; остальные байты таблицы нулевые";
// Blank status: the width of the longest status text.
constexpr const char* kStatusCleared = "                               ";

// The flowmeter's marker bytes: the two bytes after the data, as the
// instrument leaves them past the length. Nothing is ever written there by a
// read, so the marker stays 0 and the counters are never written back.
constexpr uint32_t kFlowMarkerOffset = 9;

void TakeBlocks(DeviceRecord& record, const Instrument& row, const ByteReadResult& r) {
    if (r.periodsRead) record.RecordPeriodBlock = r.periods;
    if (r.countsRead) {
        const size_t n = row.byteRead.CountReplyBytes();
        std::copy_n(r.counts.begin(), n, record.RecordCountBlock.begin());
        if (KeepsCountExtraByte(row)) record.RecordCountExtraByte = r.counts[24];
    }
    if (r.setupRead) record.DefectoscopeSetupBlock = r.setup;
}

void SetReadTitle(DeviceRecord& record, const Instrument& row) {
    if (row.byteRead.title == ByteTitle::ModelAndByte)
        record.RecordTitle =
            TitleText("Прибор %s №%d", DeviceModelName, record.Byte(row.byteRead.titleByte));
}

}  // namespace

void SplitIntoParts(const Instrument& row, RecordHost& host,
                    const std::function<void()>& beforePart) {
    DeviceRecord& r = RecordInHand;
    // The memory left to split, from its first byte; the record in hand
    // holds one part at a time, as its nested dialog leaves it.
    const std::vector<uint8_t> memory = std::move(r.RecordDump);
    size_t from = 0;
    uint32_t total = uint32_t(std::min<size_t>(r.RecordDumpLength, memory.size()));
    const bool tevo = row.byteRead.dropsLeadingRecord;
    auto left = [&] { return std::span<const uint8_t>(memory.data() + from, total); };
    while (total != 0) {
        std::optional<uint32_t> at =
            FindSeparator(row.separator, left(), total, row.separator.cutStart);
        // ТЕВО-42: a separator right after the first record drops that record.
        while (tevo && at == row.separator.cutStart && total > *at) {
            from += *at;
            total -= *at;
            at = FindSeparator(row.separator, left(), total, row.separator.cutStart);
        }
        const uint32_t cut = at.value_or(total);
        // The clock is read from the memory left, as far as it reaches.
        if (row.startClock) r.RecordStartMinutes = RecordClockMinutes(left(), *row.startClock);
        r.RecordDump.assign(memory.begin() + ptrdiff_t(from),
                            memory.begin() + ptrdiff_t(from + cut));
        r.RecordDumpLength = cut;
        if (beforePart) beforePart();
        host.SavePart(row.partKind);
        from += cut;
        total -= cut;
    }
    r.FreeDump();
}

namespace {

// The whole memory as one record.
void ConvertWhole(const Instrument& row, RecordHost& host) {
    DeviceRecord& r = RecordInHand;
    std::vector<uint8_t> whole;
    long double start = 0;
    if (row.byteRead.title == ByteTitle::WholeOnly)
        r.RecordTitle =
            TitleText("Прибор %s №%d", std::string(row.name), r.Byte(row.byteRead.titleByte));
    if (row.startClock) {
        // A dated recording's copy keeps its own bytes only, cut or not.
        if (!row.headCut) {
            const std::span<const uint8_t> dump = r.Dump();
            whole.assign(dump.begin(), dump.end());
        }
        r.RecordStartMinutes = RecordClockMinutes(r, *row.startClock);
        start = r.RecordStartMinutes;
    }
    if (row.headCut) whole = CutRecordHead(r, row.headCut);
    if (row.walk == RecordWalk::Donk52) TakeDonk52Blocks(r);
    ConversionResult c;
    host.Run([&](WindowChannel& channel) {
        c = ConvertDeviceRecord(r, {0, start, host.ConversionArrays()}, channel);
    });
    c.ApplyTo(r);
    if (!c.message.empty()) host.Warn(c.message);
    if (!c.viewer) return;
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = row.byteRead.keepsRecordSize ? *row.recordSize : r.RecordSize;
    rules.countBytes = row.byteRead.CountReplyBytes();
    rules.periodsOnes = row.byteRead.periodsOnesAfterRead;
    rules.schedule = row.walk == RecordWalk::Donk52;
    rules.extraByte = KeepsCountExtraByte(row);
    rules.startMinutes = row.startClock.has_value();
    rules.blocks = !IsDefectoscopeWalk(row);
    rules.setup = row.byteRead.Has(ByteReplyTarget::Setup);
    GiveViewerCopy(host, *c.viewer, [&] { return ViewerCopyOf(r, rules); });
}

}  // namespace

bool ReadDeviceMemory(RecordHost& host, std::string& path, DeviceMemoryRead* given) {
    DeviceMemoryRead own;
    if (!given) {
        const std::string model = DeviceModelName;
        own.model = model;
        // A type whose memory is not read is told without an exchange.
        if (const Instrument* row = FindInstrument(model);
            row && row->memoryRead != MemoryRead::None) {
            const uint8_t handshake = uint8_t(PortUsbAdapter);
            host.Exchange(kReadCaption, [&](ProgressChannel& channel) {
                own = ReadMemoryOfDevice(model, handshake, channel);
            });
        }
    }
    DeviceMemoryRead& read = given ? *given : own;
    if (read.kind == MemoryRead::Reader) return ReadInfraredReader(host, path, read);
    if (read.kind == MemoryRead::DepthRecorder) return ReadDepthRecorder(host, path, read);
    const Instrument* row = FindByteMemoryRow(read.model);
    if (!row) {
        host.Warn(read.Message());
        return true;
    }
    DeviceRecord& rec = RecordInHand;
    rec.ModelName = read.model;
    rec.RecordSize = DeviceRecordSize;
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    rec.RecordDump = std::move(read.memory);
    rec.RecordDumpLength = 0;
    if (row->byteRead.recordSizeBeforeRead) SetRecordSizeInHand(*row->recordSize);
    if (row->byteRead.periodsOnesBeforeRead) rec.RecordPeriodBlock.fill(1);

    const ByteReadResult& r = read.bytes;
    host.ShowPosition(0);
    host.ShowStatus(r.status);
    TakeBlocks(rec, *row, r);
    if (const std::string message = read.Message(); !message.empty()) host.Warn(message);
    if (!read.Keepable()) {
        host.Linger(ByteReadStatusShowMs);
        host.ShowStatus(kStatusCleared);
        rec.FreeDump();
        return true;
    }
    host.ShowStatus(kStatusCleared);
    rec.RecordDumpLength = r.length;

    if (r.calibrationAsked) {
        rec.DeviceCalibrationBlock = r.calibration;
        if (r.calibrationBytes < int(rec.DeviceCalibrationBlock.size())) {
            char text[256];
            std::snprintf(text, sizeof text, kShortCalibrationText, r.calibrationBytes);
            host.Warn(text);
        }
    }
    if (row->byteRead.periodsOnesAfterRead) rec.RecordPeriodBlock[0] = rec.RecordPeriodBlock[1] = 1;

    path = "filenew&" + file;
    if (const RecordWriteResult written =
            WriteVersion2Record(file, Version2HeadOf(rec), rec.Dump());
        !written.ok)
        host.Fail(written.error);
    if (row->walk == RecordWalk::Donk52) {
        rec.ExcerptIntervalBytes = rec.ExcerptInterval = rec.ExcerptSecond = 0;
        rec.ExcerptIntervalLength = 0xFFFFFFFF;
        rec.ExcerptStartMinutes = 0;
    }
    const bool flowmeter = row->byteRead.Has(ByteReplyTarget::FlowMarker);
    if (flowmeter) rec.FlowmeterTimeTotal = 0;
    SetReadTitle(rec, *row);
    // The records are walked with the record size of the model.
    if (row->recordSize && !row->byteRead.keepsRecordSize) SetRecordSizeInHand(*row->recordSize);
    const uint32_t length = r.length;
    uint16_t marker = 0;
    if (length + kFlowMarkerOffset + 1 < rec.RecordDump.size())
        marker = rec.RecordDump[length + kFlowMarkerOffset] ||
                 rec.RecordDump[length + kFlowMarkerOffset + 1];

    bool split = false;
    if (FindSeparator(row->separator, rec.RecordDump, rec.RecordDumpLength, row->separator.start)) {
        if (row->walk == RecordWalk::FelNmAd) {
            host.Warn(kSplitNotice);
            split = true;
        } else {
            split = host.Ask(kSplitQuestion);
        }
    }
    if (split)
        SplitIntoParts(*row, host);
    else
        ConvertWhole(*row, host);

    if (flowmeter)
        WriteFlowmeterCounters(r.flowMarker, marker, r.flowTime, rec.FlowmeterTimeTotal,
                               uint8_t(PortUsbAdapter));
    rec.FreeDump();
    return true;
}
