// The file-load body of the record dialog and its "Version2.0" reader: the
// blocks into the record globals, the title, the question about several
// recordings, and the parts or the whole conversion.
#include "records/recordload.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/globals.h"
#include "base/recordfile2.h"
#include "base/recordfile3.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "records/convertdevicerecord.h"
#include "records/depthrecordercurves.h"
#include "records/lasload.h"
#include "records/recordclock.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordloadrows.h"
#include "records/recordmodes.h"
#include "records/recordparts.h"
#include "records/savedatsetup.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoadingText = "Загрузка файла  . . .";
constexpr const char* kLoadedText = "Файл загружен";
constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";
constexpr const char* kSplitNotice = "В приборе обнаружено более одной записи.";
// The depth recorders sample every two seconds.
constexpr float kDepthRecorderPeriod = 2.0f;

bool Is(const RecordLoadRow& row, std::string_view model) {
    return row.model == model;
}

void Tell(TSAVEDATSETUP& dialog, const std::string& text) {
    ShowWarning(&dialog, text);
}

void FreeDump() {
    RecordInHand.RecordDump.clear();
    RecordInHand.RecordDump.shrink_to_fit();
    RecordInHand.RecordDumpLength = 0;
}

// The blocks of the file into the record globals (those its layout holds).
void TakeBlocks(const Version2Parse& p) {
    for (Version2Block b : Version2Blocks(p.model->version2)) {
        switch (b) {
            case Version2Block::Calibration:
                RecordInHand.DeviceCalibrationBlock = p.head.calibration;
                break;
            case Version2Block::Periods:
                RecordInHand.RecordPeriodBlock = p.head.periods;
                break;
            case Version2Block::Counts:
                std::copy_n(p.head.counts.begin(), 24, RecordInHand.RecordCountBlock.begin());
                break;
            case Version2Block::CountsWithFlags:
                RecordInHand.RecordCountBlock = p.head.counts;
                break;
            case Version2Block::Extra:
                RecordInHand.RecordCountExtraByte = p.head.extra;
                break;
            case Version2Block::Setup:
                RecordInHand.DefectoscopeSetupBlock = p.head.setup;
                break;
            default:
                break;
        }
    }
}

// The time the first records of a recording take by its schedule.
long double SkippedMinutes(unsigned records) {
    RecordClock clock(RecordInHand.RecordPeriodBlock, RecordInHand.RecordCountBlock, 60);
    for (unsigned k = 0; k < records; ++k) {
        clock.Count();
        clock.Step();
    }
    return clock.Minutes();
}

void ConvertWhole(const RecordLoadRow& row, unsigned excerptStart, float pulseStep) {
    if (row.kind == LoadedKind::DepthRecorder) {
        RecordViewerWindow* viewer = BuildDepthRecorderCurves(pulseStep, kDepthRecorderPeriod);
        if (!viewer) return;
        DeviceRecord c = CopyRecordInHand();
        c.PulseStep = pulseStep;
        viewer->Record = std::move(c);
        return;
    }
    std::vector<uint8_t> whole;
    long double start = 0;
    const bool felNmAd = Is(row, "ФЕЛ-НМ-АД");
    if (Is(row, "ТЕВО-42")) {
        RecordInHand.RecordStartMinutes = RecordClockMinutes(kTevo42ClockOffset);
        start = RecordInHand.RecordStartMinutes;
    } else if (Is(row, "ЛОФ-И2")) {
        RecordInHand.RecordStartMinutes = RecordClockMinutes(kLofI2ClockOffset);
        // An excerpt's head clock holds the time of its first record, while
        // its schedule goes on from the records before it.
        start = RecordInHand.RecordStartMinutes - SkippedMinutes(excerptStart);
        whole = CutRecordHead(kLofI2HeadBytes);
    } else if (Is(row, "ЛОФ-И")) {
        whole = CutRecordHead(kLofIHeadBytes);
    } else if (Is(row, "ДОНК-5.2")) {
        TakeDonk52Blocks();
        excerptStart = 0;
    }
    if (felNmAd) excerptStart = 0;
    RecordViewerWindow* viewer = ConvertDeviceRecord(excerptStart, start);
    if (!viewer || felNmAd) return;
    const bool gamma = Is(row, "ГК") || Is(row, "ПЕЛ-32") || Is(row, "ПЕЛ-32М");
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = DeviceRecordSize;
    rules.countBytes = gamma ? 25 : row.model.starts_with("ФЕЛ") ? 0 : 24;
    rules.periodsOnes = gamma;
    rules.schedule = Is(row, "ДОНК-5.2");
    rules.extraByte = row.partKind == kPartDonk;
    rules.startMinutes = Is(row, "ТЕВО-42") || Is(row, "ЛОФ-И2");
    rules.blocks = !row.model.starts_with("ФЕЛ");
    rules.setup = row.partKind == kPartFelSetup;
    HandRecordToViewer(*viewer, rules);
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

bool BeginsWith(std::span<const uint8_t> bytes, const char* signature) {
    const size_t n = std::strlen(signature) + 1;
    return bytes.size() >= n && std::memcmp(bytes.data(), signature, n) == 0;
}

}  // namespace

uint32_t SplitLoadedRecord(const RecordLoadRow& row, TSAVEDATSETUP& dialog, uint32_t minPartBytes,
                           const std::function<void()>& beforePart) {
    const bool tevo = Is(row, "ТЕВО-42");
    const bool lofI2 = Is(row, "ЛОФ-И2");
    uint32_t passedOver = 0;
    while (RecordInHand.RecordDumpLength != 0) {
        const uint32_t total = RecordInHand.RecordDumpLength;
        const uint32_t cut =
            FindLoadSeparator(row, RecordInHand.RecordDump, total, row.separator.cutStart)
                .value_or(total);
        RecordInHand.RecordDumpLength = cut;
        if (tevo) RecordInHand.RecordStartMinutes = RecordClockMinutes(kTevo42ClockOffset);
        if (lofI2) RecordInHand.RecordStartMinutes = RecordClockMinutes(kLofI2ClockOffset);
        if (cut > minPartBytes) {
            if (beforePart) beforePart();
            ShowPartDialog(row.partKind, &dialog);
        } else {
            ++passedOver;
        }
        RecordInHand.RecordDumpLength = total - cut;
        std::memmove(RecordInHand.RecordDump.data(), RecordInHand.RecordDump.data() + cut,
                     total - cut);
    }
    return passedOver;
}

LoadedFileKind LoadedFileKindOf(const fs::path& file, std::span<const uint8_t> bytes) {
    const std::string name = file.filename().string();
    if (Contains(name, ".dat") || (Contains(name, ".DAT") && !bytes.empty()))
        return LoadedFileKind::Dat;
    if (Contains(name, ".bih")) return LoadedFileKind::DepthText;
    if (Contains(name, ".las") || Contains(name, ".LAS")) return LoadedFileKind::Las;
    if (BeginsWith(bytes, kRecordSignature2)) return LoadedFileKind::Version2;
    if (BeginsWith(bytes, kRecordSignature3)) return LoadedFileKind::Version3;
    return LoadedFileKind::Older;
}

bool LoadVersion2Record(TSAVEDATSETUP& dialog, const std::string& file) {
    const Version2Parse p = ParseVersion2Record(
        std::span<const uint8_t>(RecordInHand.RecordDump.data(), RecordInHand.RecordDumpLength));
    const RecordLoadRow* row =
        p.status == Version2Parse::Status::Read ? FindRecordLoadRow(p.head.model) : nullptr;
    if (p.status != Version2Parse::Status::Read) {
        const std::string damaged = "Файл повреждён: ";
        std::string reason = p.error;
        if (reason.starts_with(damaged)) reason.erase(0, damaged.size());
        const bool unknown = p.model == nullptr && reason.starts_with("неизвестный прибор");
        Tell(dialog, "Файл " + file + (unknown ? " не загружен: " : " повреждён: ") + reason);
        return false;
    }
    if (!row) {
        Tell(dialog, "Файл " + file + " не загружен: записи прибора " + p.head.model +
                         " из файла не читаются");
        return false;
    }
    if (row->kind == LoadedKind::ReaderImage) {
        std::memmove(RecordInHand.RecordDump.data(), RecordInHand.RecordDump.data() + p.dumpOffset,
                     p.dumpLength);
        RecordInHand.RecordDumpLength = uint32_t(p.dumpLength);
        LoadReaderImage(dialog, file);
        return true;
    }
    const bool felNmAd = Is(*row, "ФЕЛ-НМ-АД");
    if (row->recordSize) DeviceRecordSize = *row->recordSize;
    DeviceModelName = p.head.model;
    unsigned excerptStart = 0;
    if (Is(*row, "ДОНК-5.2")) {
        RecordInHand.ExcerptIntervalBytes = RecordInHand.ExcerptInterval =
            RecordInHand.ExcerptSecond = 0;
        RecordInHand.ExcerptStartMinutes = 0;
        RecordInHand.ExcerptIntervalLength = 0xFFFFFFFF;
        if (const auto& e = p.donk52Excerpt) {
            RecordInHand.ExcerptIntervalBytes = e->intervalBytes;
            RecordInHand.ExcerptInterval = e->interval;
            RecordInHand.ExcerptIntervalLength = e->intervalLength;
            RecordInHand.ExcerptSecond = e->second;
            RecordInHand.ExcerptStartMinutes = e->startMinutes;
        }
    } else if (!felNmAd) {
        excerptStart = p.excerptStart.value_or(0);
    }
    TakeBlocks(p);
    const bool gamma = Is(*row, "ГК") || Is(*row, "ПЕЛ-32") || Is(*row, "ПЕЛ-32М");
    // The gamma records carry no periods; the walk counts one second a record.
    if (gamma) RecordInHand.RecordPeriodBlock.fill(1);
    std::memmove(RecordInHand.RecordDump.data(), RecordInHand.RecordDump.data() + p.dumpOffset,
                 p.dumpLength);
    RecordInHand.RecordDumpLength = uint32_t(p.dumpLength);

    if (row->numberByte) {
        RecordInHand.RecordTitle =
            TitleText("Прибор %s №%d", DeviceModelName, RecordByte(*row->numberByte));
        if (gamma) RecordInHand.RecordSerialNumber = RecordByte(*row->numberByte);
    }
    if (felNmAd) RecordInHand.RecordSerialNumber = uint32_t(int32_t(int8_t(RecordByte(8))));

    bool split = false;
    if (FindLoadSeparator(*row, RecordInHand.RecordDump, RecordInHand.RecordDumpLength,
                          row->separator.start)) {
        if (felNmAd) {
            Io().message(&dialog, "Предупреждение", kSplitNotice, MessageKind::Warning);
            split = true;
        } else {
            split = Io().askYesNo(&dialog, "Предупреждение", kSplitQuestion);
        }
    }
    if (split)
        SplitLoadedRecord(*row, dialog);
    else
        ConvertWhole(*row, excerptStart, p.head.pulseStep);
    return true;
}

bool LoadRecordFile(TSAVEDATSETUP& dialog, std::string& path) {
    fs::path file = path;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) && fs::is_regular_file(WithRecordExtension(path), ec))
        file = WithRecordExtension(path);
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    const uintmax_t size = fs::file_size(file, ec);
    if (!in || ec || !fs::is_regular_file(file, ec)) {
        Tell(dialog, "Файл " + name + " не открывается");
        return false;
    }
    if (size > kLoadFileMaxBytes) {
        Tell(dialog, "Файл " + name + " не загружен: он больше, чем бывают записи приборов");
        return false;
    }
    RecordInHand.DeviceCalibrationBlock[0] = 0;
    RecordInHand.RecordTitle = name;
    dialog.PERCENTSAVE->setText(kLoadingText);
    RecordInHand.RecordDump.assign(size_t(size), 0);
    in.read(reinterpret_cast<char*>(RecordInHand.RecordDump.data()), std::streamsize(size));
    RecordInHand.RecordDump.resize(size_t(in.gcount()));
    RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    dialog.PERCENTSAVE->setText(kLoadedText);

    switch (LoadedFileKindOf(file, RecordInHand.RecordDump)) {
        case LoadedFileKind::Dat:
            Tell(dialog, "Файл " + name + " не загружен: файлы DAT пока не читаются");
            break;
        case LoadedFileKind::DepthText:
            if (!LoadDepthTextFile(dialog))
                Tell(dialog, "Файл " + name + " не загружен: нет окна просмотра глубины");
            break;
        case LoadedFileKind::Las:
            if (!LoadLasFile(dialog))
                Tell(dialog, "Файл " + name + " не загружен: нет окна просмотра кривых");
            break;
        case LoadedFileKind::Version2:
            LoadVersion2Record(dialog, name);
            break;
        case LoadedFileKind::Version3:
            break;  // the main window opens it once the dialog is closed
        case LoadedFileKind::Older:
            if (!RecordInHand.RecordDump.empty() && LoadLegacyRecord(dialog, name)) break;
            Tell(dialog, RecordInHand.RecordDump.empty()
                             ? "Файл " + name + " пуст"
                             : "Файл " + name +
                                   " не загружен: это не запись прибора, не файл LAS и не файл "
                                   "глубины .bih");
            break;
    }
    FreeDump();
    path = "filestat&" + name;
    return true;
}
