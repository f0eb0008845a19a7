/*
 * Writes and reads the "Version2.0" record by walking one table of blocks per layout.
 * BuildVersion2Record and ParseVersion2Record both take the order from Version2Blocks and reach
 * each fixed block through BlockBytes, so order and sizes are stated once for both directions. The
 * dump is kept out of the head: the writer is given it as a span, and the parser returns its
 * offset and length within the caller's bytes. The instrument table, looked up by model name,
 * picks the layout, so the name has to be known before a block can be handled.
 */
#include "base/recordfile2.h"

#include <cstdio>
#include <cstring>

#include "grafon/cp1251.h"

namespace {

using B = Version2Block;

// These tables are the file order itself. Writer and parser share them, so reordering one still
// round-trips but makes records already on disk unreadable.
constexpr Version2Block kSchedule[] = {B::Time, B::Calibration, B::Periods, B::Counts, B::Dump};
constexpr Version2Block kScheduleExtra[] = {B::Time,   B::Calibration, B::Periods,
                                            B::Counts, B::Extra,       B::Dump};
// Its counts block has 25 bytes against the 24 of kSchedule; both use the same head.counts array.
constexpr Version2Block kCountsWithFlags[] = {B::Time, B::Calibration, B::CountsWithFlags, B::Dump};
constexpr Version2Block kSetup[] = {B::Time, B::Setup, B::Dump};
// Serves DumpOnly and RawTime alike. The missing length word of RawTime is not expressed here: the
// writer and the parser each test for it.
constexpr Version2Block kDumpOnly[] = {B::Time, B::Dump};
constexpr Version2Block kReaderMemory[] = {B::Time, B::ReaderMemory};
constexpr Version2Block kPulseStep[] = {B::Time, B::PulseStep, B::Dump};

// Both ExcerptInfoText functions put this word in front, and the parser finds an excerpt by
// searching for it.
constexpr std::string_view kExcerptWord = "Вырезка=";

void AppendU32(std::vector<uint8_t>& file, uint32_t v) {
    // Shifting gives low byte first on any host: 280 (0x118) goes out as 18 01 00 00.
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
}

void AppendBytes(std::vector<uint8_t>& file, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    file.insert(file.end(), p, p + n);
}

void AppendText(std::vector<uint8_t>& file, const std::string& utf8) {
    // The closing zero is the text's only boundary in the file, so the text must not hold a zero
    // byte itself.
    const std::string cp = grafon::ToCp1251(utf8);
    file.insert(file.end(), cp.begin(), cp.end());
    file.push_back(0);
}

// The block's bytes in the head (not the dump).
std::span<uint8_t> BlockBytes(Version2Head& head, Version2Block block) {
    // The span points into head, so the parser fills the head by writing through it; it must not
    // outlive that head.
    switch (block) {
        case B::Time:
            return {reinterpret_cast<uint8_t*>(&head.time), 4};
        case B::Calibration:
            return head.calibration;
        case B::Periods:
            return head.periods;
        case B::Counts:
            // Leaves out the 25th byte, the flags, which a layout with plain Counts neither writes
            // nor fills.
            return std::span<uint8_t>(head.counts).first(24);
        case B::CountsWithFlags:
            return head.counts;
        case B::Extra:
            return {&head.extra, 1};
        case B::Setup:
            return head.setup;
        case B::PulseStep:
            return {reinterpret_cast<uint8_t*>(&head.pulseStep), 4};
        case B::Dump:
        case B::ReaderMemory:
            break;
    }
    // An empty span means the bytes are not in the head; callers handle the dump and the reader
    // memory before asking.
    return {};
}

uint32_t ReadU32(const uint8_t* p) {
    // Does not check bounds: the caller makes sure four bytes are left. Each byte is widened
    // before its shift, since a byte of 0x80 or more shifted by 24 would not fit an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char* BlockName(Version2Block block) {
    switch (block) {
        case B::Time:
            return "время";
        case B::Calibration:
            return "калибровка";
        case B::Periods:
            return "периоды";
        case B::Counts:
        case B::CountsWithFlags:
            return "количества";
        case B::Extra:
            return "дополнительный байт";
        case B::Setup:
            return "настройка";
        case B::PulseStep:
            return "шаг импульса";
        case B::Dump:
            return "память";
        case B::ReaderMemory:
            return "память считывателя";
    }
    return "";
}

// The text from at up to its zero byte, or nothing when the bytes end first.
std::optional<std::string_view> ZeroEnded(std::span<const uint8_t> file, size_t at) {
    // Keeps the subtraction below from wrapping. A position exactly at the end passes, searches
    // zero bytes and finds nothing.
    if (at > file.size()) return std::nullopt;
    const void* zero = std::memchr(file.data() + at, 0, file.size() - at);
    if (!zero) return std::nullopt;
    const size_t n = size_t(static_cast<const uint8_t*>(zero) - (file.data() + at));
    // The view excludes the zero byte and points into file, so the caller steps on by its size
    // plus one.
    return std::string_view(reinterpret_cast<const char*>(file.data() + at), n);
}

// Starts from a fresh result, so a head that was half read does not reach the caller.
Version2Parse Damaged(std::string reason) {
    Version2Parse r;
    r.status = Version2Parse::Status::Damaged;
    r.error = "Файл повреждён: " + std::move(reason);
    return r;
}

}  // namespace

std::span<const Version2Block> Version2Blocks(Version2Layout layout) {
    switch (layout) {
        case Version2Layout::Schedule:
            return kSchedule;
        case Version2Layout::ScheduleExtra:
            return kScheduleExtra;
        case Version2Layout::CountsWithFlags:
            return kCountsWithFlags;
        case Version2Layout::Setup:
            return kSetup;
        case Version2Layout::DumpOnly:
        case Version2Layout::RawTime:
            return kDumpOnly;
        case Version2Layout::ReaderMemory:
            return kReaderMemory;
        case Version2Layout::PulseStep:
            return kPulseStep;
        case Version2Layout::None:
            break;
    }
    return {};
}

std::optional<uint32_t> Version2BlockSize(Version2Block block) {
    // These two have to be told apart first, as their empty span would otherwise read as a fixed
    // size of 0.
    if (block == B::Dump || block == B::ReaderMemory) return std::nullopt;
    // A scratch head is enough to measure a block: Counts gives 24, Extra 1. The sizes thus follow
    // the fields of Version2Head and need no table of their own.
    Version2Head head;
    return uint32_t(BlockBytes(head, block).size());
}

std::string ExcerptInfoText(uint32_t skippedRecords) {
    return std::string(kExcerptWord) + std::to_string(skippedRecords);
}

std::string ExcerptInfoText(const Donk52Excerpt& e) {
    // Four 32-bit numbers with their blanks take at most 44 characters, and the rest is for the
    // minutes. %f writes six decimals, so 12.5 becomes 12.500000, with the decimal point of the
    // current LC_NUMERIC.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%u %u %u %u %f", e.intervalBytes, e.interval,
                  e.intervalLength, e.second, e.startMinutes);
    return std::string(kExcerptWord) + numbers;
}

std::optional<std::vector<uint8_t>> BuildVersion2Record(const Version2Head& head,
                                                        std::span<const uint8_t> dump) {
    const Instrument* model = FindInstrument(head.model);
    if (!model || model->version2 == Version2Layout::None) return std::nullopt;
    const bool rawTime = model->version2 == Version2Layout::RawTime;
    std::vector<uint8_t> file;
    // The largest layout, ScheduleExtra, needs 328 bytes besides the dump and the two texts, which
    // leaves 184 for those; longer texts only cost a reallocation.
    file.reserve(dump.size() + 512);
    // The added one takes in the literal's own zero byte: 11 bytes in all.
    AppendBytes(file, kRecordSignature2, std::strlen(kRecordSignature2) + 1);
    AppendText(file, head.model);
    AppendText(file, head.info);
    // BlockBytes gives writable spans, so it needs a head that is not const.
    Version2Head copy = head;
    for (Version2Block block : Version2Blocks(model->version2)) {
        if (block == B::Dump || block == B::ReaderMemory) {
            // The dump has its length word in every layout, RawTime included.
            AppendU32(file, uint32_t(dump.size()));
            file.insert(file.end(), dump.begin(), dump.end());
            continue;
        }
        const std::span<uint8_t> bytes = BlockBytes(copy, block);
        // A RawTime time block therefore takes 4 bytes in the file, where the other layouts spend
        // 8.
        if (!(rawTime && block == B::Time)) AppendU32(file, uint32_t(bytes.size()));
        if (block == B::Time || block == B::PulseStep) {
            // Little-endian whatever the host: the value's bits, low byte first.
            uint32_t bits = 0;
            // Copies the bit pattern, not the value, so the float step survives exactly: 1.0 is
            // 0x3F800000 and is written 00 00 80 3F.
            std::memcpy(&bits, bytes.data(), 4);
            AppendU32(file, bits);
        } else {
            AppendBytes(file, bytes.data(), bytes.size());
        }
    }
    return file;
}

RecordWriteResult WriteVersion2Record(const std::filesystem::path& path, const Version2Head& head,
                                      std::span<const uint8_t> dump) {
    const std::optional<std::vector<uint8_t>> bytes = BuildVersion2Record(head, dump);
    if (!bytes) {
        RecordWriteResult r;
        // Names the file as WriteRecordFile would have, so the caller can report it the same way;
        // ok stays false.
        r.file = RecordFilePath(path);
        r.error = "Записи прибора " + head.model + " не сохраняются в файл Version2.0";
        return r;
    }
    return WriteRecordFile(path, *bytes);
}

Version2Parse ParseVersion2Record(std::span<const uint8_t> file) {
    const size_t magic = std::strlen(kRecordSignature2) + 1;
    // The zero byte is compared too, so a longer signature such as "Version2.01" is not accepted.
    // Only this test yields NotVersion2, which lets a caller tell another format from a damaged
    // record.
    if (file.size() < magic || std::memcmp(file.data(), kRecordSignature2, magic) != 0) {
        Version2Parse r;
        r.status = Version2Parse::Status::NotVersion2;
        return r;
    }
    const std::optional<std::string_view> modelText = ZeroEnded(file, magic);
    if (!modelText) return Damaged("имя прибора не закончено");
    Version2Parse r;
    r.head.model = grafon::FromCp1251(*modelText);
    r.model = FindInstrument(r.head.model);
    if (!r.model || r.model->version2 == Version2Layout::None)
        return Damaged("неизвестный прибор «" + r.head.model + "»");
    // With the 11 signature bytes and a model name of 6, the information text starts at 18.
    size_t at = magic + modelText->size() + 1;
    const std::optional<std::string_view> infoText = ZeroEnded(file, at);
    if (!infoText) return Damaged("текст сведений не закончен");
    r.head.info = grafon::FromCp1251(*infoText);
    at += infoText->size() + 1;

    const bool rawTime = r.model->version2 == Version2Layout::RawTime;
    // The search runs on the UTF-8 text, the encoding of kExcerptWord; the word may stand anywhere
    // in it.
    if (const size_t word = r.head.info.find(kExcerptWord); word != std::string::npos) {
        const std::string numbers = r.head.info.substr(word + kExcerptWord.size());
        if (rawTime) {
            // Values the text does not give keep their presets; an interval
            // length of all ones means none.
            Donk52Excerpt e;
            e.intervalLength = 0xFFFFFFFF;
            // sscanf stops at the first value it cannot read: "1 2" sets intervalBytes and
            // interval and leaves the length all ones.
            std::sscanf(numbers.c_str(), "%u %u %u %u %lf", &e.intervalBytes, &e.interval,
                        &e.intervalLength, &e.second, &e.startMinutes);
            r.donk52Excerpt = e;
        } else {
            // When no number follows the word, the start is 0 but still set, so the record counts
            // as an excerpt.
            unsigned skipped = 0;
            std::sscanf(numbers.c_str(), "%u", &skipped);
            r.excerptStart = skipped;
        }
    }

    for (Version2Block block : Version2Blocks(r.model->version2)) {
        const bool noLength = rawTime && block == B::Time;
        // Preset for the time block without a length word, which then passes through the same
        // checks as the others.
        uint32_t length = 4;
        if (!noLength) {
            // at never passes the end of the file, because each advance is checked first; that
            // keeps this subtraction from wrapping.
            if (file.size() - at < 4)
                return Damaged(std::string("нет длины блока «") + BlockName(block) + "»");
            length = ReadU32(file.data() + at);
            at += 4;
        }
        // Compared with what is left rather than by adding length to at, so a huge length cannot
        // overflow the sum.
        if (length > file.size() - at)
            return Damaged(std::string("блок «") + BlockName(block) + "» длиной " +
                           std::to_string(length) + " выходит за конец файла");
        if (const std::optional<uint32_t> size = Version2BlockSize(block)) {
            // The exact match also keeps the copy below within the head's field.
            if (length != *size)
                return Damaged(std::string("блок «") + BlockName(block) + "» длиной " +
                               std::to_string(length) + " вместо " + std::to_string(*size));
            const std::span<uint8_t> bytes = BlockBytes(r.head, block);
            if (block == B::Time || block == B::PulseStep) {
                const uint32_t bits = ReadU32(file.data() + at);
                std::memcpy(bytes.data(), &bits, 4);
            } else {
                std::memcpy(bytes.data(), file.data() + at, length);
            }
        } else {
            // The dump is not copied: the caller must keep the parsed bytes to use the offset. A
            // length of 0 is accepted.
            r.dumpOffset = at;
            r.dumpLength = length;
        }
        at += length;
    }
    // The blocks must use up the file exactly; a single byte over makes the record damaged.
    if (at != file.size())
        return Damaged(std::to_string(file.size() - at) + " лишних байт после записи");
    r.status = Version2Parse::Status::Read;
    return r;
}
