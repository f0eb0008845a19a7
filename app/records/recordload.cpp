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
#include "base/instruments.h"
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

void Tell(TSAVEDATSETUP& dialog, const std::string& text) {
    ShowWarning(&dialog, text);
}

void FreeDump() {
    RecordDump.clear();
    RecordDump.shrink_to_fit();
    RecordDumpLength = 0;
}

// The blocks of the file into the record globals (those its layout holds).
void TakeBlocks(const Version2Parse& p) {
    for (Version2Block b : Version2Blocks(p.model->version2)) {
        switch (b) {
            case Version2Block::Calibration:
                DeviceCalibrationBlock = p.head.calibration;
                break;
            case Version2Block::Periods:
                RecordPeriodBlock = p.head.periods;
                break;
            case Version2Block::Counts:
                std::copy_n(p.head.counts.begin(), 24, RecordCountBlock.begin());
                break;
            case Version2Block::CountsWithFlags:
                RecordCountBlock = p.head.counts;
                break;
            case Version2Block::Extra:
                RecordCountExtraByte = p.head.extra;
                break;
            case Version2Block::Setup:
                DefectoscopeSetupBlock = p.head.setup;
                break;
            default:
                break;
        }
    }
}

// The time the first records of a recording take by its schedule.
long double SkippedMinutes(unsigned records) {
    RecordClock clock(RecordPeriodBlock, RecordCountBlock, 60);
    for (unsigned k = 0; k < records; ++k) {
        clock.Count();
        clock.Step();
    }
    return clock.Minutes();
}

void ConvertWhole(const Instrument& row, unsigned excerptStart, float pulseStep) {
    if (row.walk == RecordWalk::DepthRecorder) {
        RecordViewerWindow* viewer = BuildDepthRecorderCurves(pulseStep, kDepthRecorderPeriod);
        if (!viewer) return;
        ViewerRecordCopy c = CopyRecordInHand();
        c.ViewerPulseStep = pulseStep;
        viewer->Record = std::move(c);
        return;
    }
    std::vector<uint8_t> whole;
    long double start = 0;
    const bool felNmAd = row.walk == RecordWalk::FelNmAd;
    if (row.startClock) {
        RecordStartMinutes = RecordClockMinutes(*row.startClock);
        start = RecordStartMinutes;
        // An excerpt's head clock holds the time of its first record, while
        // its schedule goes on from the records before it.
        if (row.excerpt.stampsClock) start -= SkippedMinutes(excerptStart);
    }
    if (row.headCut) whole = CutRecordHead(row.headCut);
    if (row.walk == RecordWalk::Donk52) {
        TakeDonk52Blocks();
        excerptStart = 0;
    }
    if (felNmAd) excerptStart = 0;
    RecordViewerWindow* viewer = ConvertDeviceRecord(excerptStart, start);
    if (!viewer || felNmAd) return;
    const bool gamma = IsGammaWalk(row);
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = DeviceRecordSize;
    rules.countBytes = gamma ? 25 : IsDefectoscopeWalk(row) ? 0 : 24;
    rules.periodsOnes = gamma;
    rules.schedule = row.walk == RecordWalk::Donk52;
    rules.extraByte = row.partKind == kPartDonk;
    rules.startMinutes = row.startClock.has_value();
    rules.blocks = !IsDefectoscopeWalk(row);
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

uint32_t SplitLoadedRecord(const Instrument& row, TSAVEDATSETUP& dialog, uint32_t minPartBytes,
                           const std::function<void()>& beforePart) {
    uint32_t passedOver = 0;
    while (RecordDumpLength != 0) {
        const uint32_t total = RecordDumpLength;
        const uint32_t cut =
            FindLoadSeparator(row, RecordDump, total, row.separator.cutStart).value_or(total);
        RecordDumpLength = cut;
        if (row.startClock) RecordStartMinutes = RecordClockMinutes(*row.startClock);
        if (cut > minPartBytes) {
            if (beforePart) beforePart();
            ShowPartDialog(row.partKind, &dialog);
        } else {
            ++passedOver;
        }
        RecordDumpLength = total - cut;
        std::memmove(RecordDump.data(), RecordDump.data() + cut, total - cut);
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
    const Version2Parse p =
        ParseVersion2Record(std::span<const uint8_t>(RecordDump.data(), RecordDumpLength));
    const Instrument* row =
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
    if (row->walk == RecordWalk::ReaderImage) {
        std::memmove(RecordDump.data(), RecordDump.data() + p.dumpOffset, p.dumpLength);
        RecordDumpLength = uint32_t(p.dumpLength);
        LoadReaderImage(dialog, file);
        return true;
    }
    const bool felNmAd = row->walk == RecordWalk::FelNmAd;
    if (const std::optional<uint32_t> size = LoadRecordSize(*row)) DeviceRecordSize = *size;
    DeviceModelName = p.head.model;
    unsigned excerptStart = 0;
    if (row->walk == RecordWalk::Donk52) {
        ExcerptIntervalBytes = ExcerptInterval = ExcerptSecond = 0;
        ExcerptStartMinutes = 0;
        ExcerptIntervalLength = 0xFFFFFFFF;
        if (const auto& e = p.donk52Excerpt) {
            ExcerptIntervalBytes = e->intervalBytes;
            ExcerptInterval = e->interval;
            ExcerptIntervalLength = e->intervalLength;
            ExcerptSecond = e->second;
            ExcerptStartMinutes = e->startMinutes;
        }
    } else if (!felNmAd) {
        excerptStart = p.excerptStart.value_or(0);
    }
    TakeBlocks(p);
    const bool gamma = IsGammaWalk(*row);
    // The gamma records carry no periods; the walk counts one second a record.
    if (gamma) RecordPeriodBlock.fill(1);
    std::memmove(RecordDump.data(), RecordDump.data() + p.dumpOffset, p.dumpLength);
    RecordDumpLength = uint32_t(p.dumpLength);

    if (const uint8_t byte = row->load.titleByte) {
        RecordTitle = TitleText("Прибор %s №%d", DeviceModelName, RecordByte(byte));
        if (row->load.serial == LoadSerial::TitleByte) RecordSerialNumber = RecordByte(byte);
    }
    if (row->load.serial == LoadSerial::SignedByte)
        RecordSerialNumber = uint32_t(int32_t(int8_t(RecordByte(row->numberOffset))));

    bool split = false;
    if (FindLoadSeparator(*row, RecordDump, RecordDumpLength, row->separator.start)) {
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

std::optional<uint32_t> FindLoadSeparator(const Instrument& row, std::span<const uint8_t> dump,
                                          uint32_t length, uint32_t from) {
    const SeparatorRule& rule = row.separator;
    if (rule.step == 0) return std::nullopt;
    if (!row.load.pairEqualTail) return FindSeparator(rule, dump, length, from);
    const size_t n = std::min<size_t>(length, dump.size());
    auto at = [&](size_t i) { return i < n ? dump[i] : -1; };
    for (size_t i = from; i < n; i += rule.step) {
        bool run = true;
        for (size_t k = 0; k < rule.runLength && run; ++k) run = at(i + k) == 0x11;
        if (run) return uint32_t(i);
        if (at(i) == 0x11 && at(i + 8) == 0x11 && i + 15 < n && dump[i + 7] == dump[i + 15])
            return uint32_t(i);
    }
    return std::nullopt;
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
    DeviceCalibrationBlock[0] = 0;
    RecordTitle = name;
    dialog.PERCENTSAVE->setText(kLoadingText);
    RecordDump.assign(size_t(size), 0);
    in.read(reinterpret_cast<char*>(RecordDump.data()), std::streamsize(size));
    RecordDump.resize(size_t(in.gcount()));
    RecordDumpLength = uint32_t(RecordDump.size());
    dialog.PERCENTSAVE->setText(kLoadedText);

    switch (LoadedFileKindOf(file, RecordDump)) {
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
            if (!RecordDump.empty() && LoadLegacyRecord(dialog, name)) break;
            Tell(dialog, RecordDump.empty()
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
