// The file load of the record dialog and its "Version2.0" reader: the blocks
// into the record in hand, the title, the question about several
// recordings, and the parts or the whole conversion.
#include "records/recordload.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/mappedfile.h"
#include "base/recordfile2.h"
#include "base/recordfile3.h"
#include "base/recordnames.h"
#include "records/convertdevicerecord.h"
#include "records/datload.h"
#include "records/depthrecordercurves.h"
#include "records/lasload.h"
#include "records/recordclock.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordparts.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoadingText = "Загрузка файла  . . .";
constexpr const char* kLoadedText = "Файл загружен";
constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";
constexpr const char* kSplitNotice = "В приборе обнаружено более одной записи.";
// The depth recorders sample every two seconds.
constexpr float kDepthRecorderPeriod = 2.0f;

// The blocks of the file into the record in hand (those its layout holds).
void TakeBlocks(const Version2Parse& p) {
    // The layout comes from p.model, so this may run only after a parse that succeeded. Blocks the
    // layout does not list keep what the record in hand held before.
    for (Version2Block b : Version2Blocks(p.model->version2)) {
        switch (b) {
            case Version2Block::Calibration:
                RecordInHand.DeviceCalibrationBlock = p.head.calibration;
                break;
            case Version2Block::Periods:
                RecordInHand.RecordPeriodBlock = p.head.periods;
                break;
            case Version2Block::Counts:
                // Only the first 24 bytes are replaced, so the flags byte after them stays as it
                // was; the next case takes the whole block.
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
    // The clock runs on the periods and counts already in the record in hand, so TakeBlocks must
    // have come first. It steps once per record, so the time spent grows with the number passed
    // in.
    RecordClock clock(RecordInHand.RecordPeriodBlock, RecordInHand.RecordCountBlock, 60);
    for (unsigned k = 0; k < records; ++k) {
        clock.Count();
        clock.Step();
    }
    return clock.Minutes();
}

// Converts the dump in hand as one recording and gives its viewer a copy. The order matters: the
// clock is read from the uncut dump, then the head is cut, then the conversion runs on the worker,
// and its result reaches the record only afterwards. Depth recorders leave early by their own
// path, with no clock, cut or worker conversion.
void ConvertWhole(const Instrument& row, unsigned excerptStart, float pulseStep, RecordHost& host) {
    DeviceRecord& r = RecordInHand;
    if (row.walk == RecordWalk::DepthRecorder) {
        r.PulseStep = pulseStep;
        RecordViewerWindow* viewer = BuildDepthRecorderCurves(r, pulseStep, kDepthRecorderPeriod);
        if (!viewer) return;
        GiveViewerCopy(host, *viewer, [&] {
            DeviceRecord c = ViewerCopyOf(r);
            c.PulseStep = pulseStep;
            return c;
        });
        return;
    }
    std::vector<uint8_t> whole;
    long double start = 0;
    const bool felNmAd = row.walk == RecordWalk::FelNmAd;
    // A start no memory of the instrument reaches is refused before the
    // clock below steps through the records before it.
    if (const std::string refusal = ExcerptStartRefusal(r, excerptStart); !refusal.empty()) {
        host.Warn(refusal);
        return;
    }
    if (row.startClock) {
        r.RecordStartMinutes = RecordClockMinutes(r, *row.startClock);
        // RecordStartMinutes keeps the clock as stored; only start moves back. If the head clock
        // says 1000 minutes and the skipped records took 40, the record keeps 1000 while the
        // conversion gets 960 together with excerptStart.
        start = r.RecordStartMinutes;
        // An excerpt's head clock holds the time of its first record, while
        // its schedule goes on from the records before it.
        if (row.excerpt.stampsClock) start -= SkippedMinutes(excerptStart);
    }
    // The uncut dump is kept for the viewer's copy. Without a cut whole stays empty, and the rules
    // below then carry no dump.
    if (row.headCut) whole = CutRecordHead(r, row.headCut);
    if (row.walk == RecordWalk::Donk52) {
        TakeDonk52Blocks(r);
        excerptStart = 0;
    }
    if (felNmAd) excerptStart = 0;
    ConversionResult c;
    // c is filled on the worker and read right after this call, so Run must not return before the
    // work is done. The message waits until then too, because work inside Run asks the user
    // nothing.
    host.Run([&](WindowChannel& channel) {
        c = ConvertDeviceRecord(r, {excerptStart, start, host.ConversionArrays()}, channel);
    });
    c.ApplyTo(r);
    if (!c.message.empty()) host.Warn(c.message);
    if (!c.viewer || felNmAd) return;
    const bool gamma = IsGammaWalk(row);
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = r.RecordSize;
    // Gamma records need the 25th byte with the flags; defectoscopes have no counts, which goes
    // with blocks being false for them below.
    rules.countBytes = gamma ? 25 : IsDefectoscopeWalk(row) ? 0 : 24;
    rules.periodsOnes = gamma;
    rules.schedule = row.walk == RecordWalk::Donk52;
    rules.extraByte = row.partKind == kPartDonk;
    rules.startMinutes = row.startClock.has_value();
    rules.blocks = !IsDefectoscopeWalk(row);
    rules.setup = row.partKind == kPartFelSetup;
    // The lambda reaches rules and whole by reference, and both are locals, so the copy has to be
    // finished before GiveViewerCopy returns.
    GiveViewerCopy(host, *c.viewer, [&] { return ViewerCopyOf(r, rules); });
}

// The length includes the terminating zero, so the file must hold a zero byte right after the
// signature: "Version2.0" needs 10 + 1 = 11 bytes. A shorter file fails the size test before
// memcmp could read past its end.
bool BeginsWith(std::span<const uint8_t> bytes, const char* signature) {
    const size_t n = std::strlen(signature) + 1;
    return bytes.size() >= n && std::memcmp(bytes.data(), signature, n) == 0;
}

}  // namespace

// Each round searches the bytes still left, and a separator stays at the head of the part it
// opens. With 48 bytes, a cutting start of 8 and a separator at 24, the first part is bytes 0 to
// 23 and the second search begins at byte 32, past that separator. A row that is scanned needs a
// cutting start above 0: a cut of 0 would leave total unchanged and the loop would not end.
uint32_t SplitLoadedRecord(const Instrument& row, RecordHost& host, uint32_t minPartBytes) {
    DeviceRecord& r = RecordInHand;
    // The dump left to split, from its first byte; the record in hand holds
    // one part at a time, as its nested dialog leaves it.
    const std::vector<uint8_t> dump = std::move(r.RecordDump);
    size_t from = 0;
    // The smaller length wins, so a RecordDumpLength beyond the vector cannot carry the span past
    // its end.
    uint32_t total = uint32_t(std::min<size_t>(r.RecordDumpLength, dump.size()));
    uint32_t passedOver = 0;
    while (total != 0) {
        const std::span<const uint8_t> left(dump.data() + from, total);
        const uint32_t cut =
            FindLoadSeparator(row, left, total, row.separator.cutStart).value_or(total);
        r.RecordDump.assign(left.begin(), left.begin() + cut);
        r.RecordDumpLength = cut;
        // The start is read from this part's own bytes, so it has to follow the new dump and come
        // before the save.
        if (row.startClock) r.RecordStartMinutes = RecordClockMinutes(r, *row.startClock);
        if (cut > minPartBytes)
            host.SavePart(row.partKind);
        else
            ++passedOver;
        from += cut;
        total -= cut;
    }
    r.FreeDump();
    return passedOver;
}

LoadedFileKind LoadedFileKindOf(const fs::path& file, std::span<const uint8_t> bytes) {
    // The name decides before the content does: a .las file that begins with a record signature is
    // still read as LAS.
    const std::string name = file.filename().string();
    // ".dat" is always a DAT file; another letter case of it only when the
    // file is not empty (an empty one goes on to the record loaders).
    if (Contains(name, ".dat") || (ContainsNoCase(name, ".dat") && !bytes.empty()))
        return LoadedFileKind::Dat;
    // Letter case counts here, unlike for .las, so a name in ".BIH" goes on to the signature
    // tests.
    if (Contains(name, ".bih")) return LoadedFileKind::DepthText;
    if (ContainsNoCase(name, ".las")) return LoadedFileKind::Las;
    if (BeginsWith(bytes, kRecordSignature2)) return LoadedFileKind::Version2;
    if (BeginsWith(bytes, kRecordSignature3)) return LoadedFileKind::Version3;
    return LoadedFileKind::Older;
}

std::string EmptyRecordMessage(const std::string& file) {
    return "Файл " + file + " не загружен: в записи нет ни одного измерения";
}

// The refusals come first, before the record in hand is changed. After them the blocks are taken,
// the dump is moved to the front of the vector, the title and serial number are read from it, and
// the record is split or converted whole. The title and number offsets count from the start of the
// moved dump, so they cannot be read earlier.
bool LoadVersion2Record(RecordHost& host, const std::string& file) {
    DeviceRecord& r = RecordInHand;
    const Version2Parse p = ParseVersion2Record(r.Dump());
    const Instrument* row =
        p.status == Version2Parse::Status::Read ? FindRecordLoadRow(p.head.model) : nullptr;
    // row is null after a failed parse as well, so this test must precede the one for a missing
    // row, or a damaged file would be reported as an unreadable model.
    if (p.status != Version2Parse::Status::Read) {
        const std::string damaged = "Файл повреждён: ";
        std::string reason = p.error;
        // The parser's prefix is dropped because the message already says "повреждён" after the
        // file name.
        if (reason.starts_with(damaged)) reason.erase(0, damaged.size());
        const bool unknown = p.model == nullptr && reason.starts_with("неизвестный прибор");
        host.Warn("Файл " + file + (unknown ? " не загружен: " : " повреждён: ") + reason);
        return false;
    }
    if (!row) {
        host.Warn("Файл " + file + " не загружен: записи прибора " + p.head.model +
                  " из файла не читаются");
        return false;
    }
    if (p.dumpLength == 0) {
        host.Warn(EmptyRecordMessage(file));
        return false;
    }
    // A reader image holds several tools, so the loader leaves here without setting a model or
    // taking any blocks.
    if (row->walk == RecordWalk::ReaderImage) {
        std::memmove(r.RecordDump.data(), r.RecordDump.data() + p.dumpOffset, p.dumpLength);
        r.RecordDumpLength = uint32_t(p.dumpLength);
        LoadReaderImage(host, file);
        return true;
    }
    const bool felNmAd = row->walk == RecordWalk::FelNmAd;
    if (const std::optional<uint32_t> size = LoadRecordSize(*row)) SetRecordSizeInHand(*size);
    SetModelInHand(p.head.model);
    unsigned excerptStart = 0;
    if (row->walk == RecordWalk::Donk52) {
        // Reset first, so that a file without an excerpt does not keep the values of a record
        // loaded earlier.
        r.ExcerptIntervalBytes = r.ExcerptInterval = r.ExcerptSecond = 0;
        r.ExcerptStartMinutes = 0;
        r.ExcerptIntervalLength = 0xFFFFFFFF;
        if (const auto& e = p.donk52Excerpt) {
            r.ExcerptIntervalBytes = e->intervalBytes;
            r.ExcerptInterval = e->interval;
            r.ExcerptIntervalLength = e->intervalLength;
            r.ExcerptSecond = e->second;
            r.ExcerptStartMinutes = e->startMinutes;
        }
    } else if (!felNmAd) {
        excerptStart = p.excerptStart.value_or(0);
    }
    TakeBlocks(p);
    const bool gamma = IsGammaWalk(*row);
    // The gamma records carry no periods; the walk counts one second a record.
    if (gamma) r.RecordPeriodBlock.fill(1);
    // Tens of megabytes moved and searched for a separator: off the
    // window's thread.
    bool separated = false;
    host.Run([&](WindowChannel&) {
        // The ranges may overlap, hence memmove. The vector keeps its size: with 1000 bytes, an
        // offset of 200 and a length of 800, the last 200 bytes are leftovers, so later code must
        // go by RecordDumpLength.
        std::memmove(r.RecordDump.data(), r.RecordDump.data() + p.dumpOffset, p.dumpLength);
        r.RecordDumpLength = uint32_t(p.dumpLength);
        separated = FindLoadSeparator(*row, r.RecordDump, r.RecordDumpLength, row->separator.start)
                        .has_value();
    });

    // A titleByte of 0 means the row has none, and the title stays the file name that
    // LoadRecordFile set.
    if (const uint8_t byte = row->load.titleByte) {
        r.RecordTitle = TitleText("Прибор %s №%d", DeviceModelName, r.Byte(byte));
        if (row->load.serial == LoadSerial::TitleByte) r.RecordSerialNumber = r.Byte(byte);
    }
    // The byte is widened with its sign: 200 is read as -56 and stored as 4294967240.
    if (row->load.serial == LoadSerial::SignedByte)
        r.RecordSerialNumber = uint32_t(int32_t(int8_t(r.Byte(row->numberOffset))));

    bool split = false;
    if (separated) {
        // This walk is split without a choice. For the others "Нет" converts the whole dump with
        // its separators still in it.
        if (felNmAd) {
            host.Warn(kSplitNotice);
            split = true;
        } else {
            split = host.Ask(kSplitQuestion);
        }
    }
    if (split)
        SplitLoadedRecord(*row, host);
    else
        ConvertWhole(*row, excerptStart, p.head.pulseStep, host);
    return true;
}

std::optional<uint32_t> FindLoadSeparator(const Instrument& row, std::span<const uint8_t> dump,
                                          uint32_t length, uint32_t from) {
    const SeparatorRule& rule = row.separator;
    // A step of 0 marks a dump that is not scanned; in the loop below it would never advance.
    if (rule.step == 0) return std::nullopt;
    if (!row.load.pairEqualTail) return FindSeparator(rule, dump, length, from);
    const size_t n = std::min<size_t>(length, dump.size());
    // Past the end this gives -1, which equals no byte, so a run of 0x11 cut off by the end of the
    // dump does not count.
    auto at = [&](size_t i) { return i < n ? dump[i] : -1; };
    for (size_t i = from; i < n; i += rule.step) {
        bool run = true;
        for (size_t k = 0; k < rule.runLength && run; ++k) run = at(i + k) == 0x11;
        if (run) return uint32_t(i);
        // Two 0x11 bytes eight apart can be ordinary data, so the last bytes of both records must
        // agree too. For i = 8 that compares bytes 8 and 16 with 0x11 and byte 15 with byte 23,
        // which takes a dump of at least 24 bytes.
        if (at(i) == 0x11 && at(i + 8) == 0x11 && i + 15 < n && dump[i + 7] == dump[i + 15])
            return uint32_t(i);
    }
    return std::nullopt;
}

bool LoadRecordFile(RecordHost& host, std::string& path) {
    DeviceRecord& r = RecordInHand;
    r.ModelName = DeviceModelName;
    r.RecordSize = DeviceRecordSize;
    fs::path file = path;
    std::error_code ec;
    // The exact path wins over its ".dev" twin. From here on name is the file really opened, in
    // messages, title and result alike.
    if (!fs::is_regular_file(file, ec) && fs::is_regular_file(WithRecordExtension(path), ec))
        file = WithRecordExtension(path);
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    const uintmax_t size = fs::file_size(file, ec);
    if (!in || ec || !fs::is_regular_file(file, ec)) {
        host.Warn("Файл " + name + " не открывается");
        return false;
    }
    // Checked before the vector grows, so an oversized file costs no memory.
    if (size > kLoadFileMaxBytes) {
        host.Warn("Файл " + name + " не загружен: он больше, чем бывают записи приборов");
        return false;
    }
    r.DeviceCalibrationBlock[0] = 0;
    r.RecordTitle = name;
    host.ShowStatus(kLoadingText);
    // A file of a gigabyte takes a while to read: off the window's thread.
    host.Run([&](WindowChannel&) {
        // The vector is sized in full and then shortened to what was read, so a short read shows
        // as a difference from size: 600 bytes out of 1000 end the load below.
        r.RecordDump.assign(size_t(size), 0);
        r.RecordDump.resize(
            ReadInChunks(in, reinterpret_cast<char*>(r.RecordDump.data()), size_t(size)));
    });
    r.RecordDumpLength = uint32_t(r.RecordDump.size());
    // A read that stopped short (a failing disk, a file cut while it was
    // read) is no record to convert.
    if (r.RecordDump.size() != size) {
        host.ShowStatus("");
        host.Warn("Файл " + name + " не читается");
        return false;
    }
    host.ShowStatus(kLoadedText);

    switch (LoadedFileKindOf(file, r.RecordDump)) {
        case LoadedFileKind::Dat: {
            std::string told;
            host.Run([&](WindowChannel& channel) { told = LoadDatFile(r, channel); });
            if (!told.empty()) host.Warn(told);
            break;
        }
        case LoadedFileKind::DepthText: {
            bool shown = false;
            host.Run([&](WindowChannel& channel) { shown = LoadDepthTextFile(r, channel); });
            if (!shown) host.Warn("Файл " + name + " не загружен: нет окна просмотра глубины");
            break;
        }
        case LoadedFileKind::Las: {
            bool shown = false;
            host.Run([&](WindowChannel& channel) { shown = LoadLasFile(r, channel); });
            if (!shown) host.Warn("Файл " + name + " не загружен: нет окна просмотра кривых");
            break;
        }
        case LoadedFileKind::Version2:
            // The result is not needed: each false has already been told to the user.
            LoadVersion2Record(host, name);
            break;
        case LoadedFileKind::Version3:
            break;  // the main window opens it once the dialog is closed
        case LoadedFileKind::Older:
            // An empty dump never reaches the older loader, and the message then says the file is
            // empty.
            if (!r.RecordDump.empty() && LoadLegacyRecord(host, name)) break;
            host.Warn(r.RecordDump.empty()
                          ? "Файл " + name + " пуст"
                          : "Файл " + name +
                                " не загружен: это не запись прибора, не файл LAS и не файл "
                                "глубины .bih");
            break;
    }
    // A dump of a gigabyte takes a while to give back too.
    host.Run([&](ProgressChannel&) { r.FreeDump(); });
    path = "filestat&" + name;
    return true;
}
