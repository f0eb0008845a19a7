// Record files of the older fixed-offset layout: the model text in the first
// 128 bytes, the dump length at 128, then the calibration table, the periods,
// eight 32-bit counts, the extra byte and the record size, and the dump at
// 431 (the defectoscopes: the dump right after the length, at 132).
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/globals.h"
#include "base/instruments.h"
#include "grafon/cp1251.h"
#include "records/convertdevicerecord.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordload.h"
#include "records/recordparts.h"

namespace {

// Each field begins where the one before it ends: the four length bytes at 128 give 132, eight
// period bytes take 388 to 396, eight counts of four bytes take 396 to 428, and the two-byte
// record size at 429 ends at 431.
constexpr size_t kModelBytes = 128;
constexpr size_t kLengthAt = 128;
constexpr size_t kCalibrationAt = 132;
constexpr size_t kPeriodsAt = 388;
constexpr size_t kCountsAt = 396;
constexpr size_t kExtraAt = 428;
constexpr size_t kRecordSizeAt = 429;
constexpr size_t kDumpAt = 431;
constexpr size_t kDefectoscopeDumpAt = 132;
// A defectoscope part of this many records or fewer is not saved.
constexpr uint32_t kDefectoscopeLeastRecords = 4;

constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";

// The row whose older records the model text names.
const Instrument* FindRow(const std::string& text) {
    // An empty text, from a file whose first byte is zero, matches no row.
    if (text.empty()) return nullptr;
    for (const Instrument& i : Instruments()) {
        // A row returned from here has its legacy part set, so the caller dereferences it without
        // a check; the first match in table order wins.
        if (!i.legacy) continue;
        if (i.legacy->byName && Spells(i, text)) return &i;
        for (std::string_view t : i.legacy->spellings)
            if (t == text) return &i;
    }
    return nullptr;
}

// Least significant byte first, put together bytewise so that the host's byte order does not
// matter.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Works in place on RecordInHand. False means the bytes are not of this layout, and the record is
// then still untouched; true means the file was dealt with, even if only by a warning.
bool LoadLegacyRecord(RecordHost& host, const std::string& file) {
    DeviceRecord& r = RecordInHand;
    const size_t size = std::min<size_t>(r.RecordDumpLength, r.RecordDump.size());
    const uint8_t* bytes = r.RecordDump.data();
    // The model text has to end in a zero byte within its 128 bytes, or within a shorter file.
    const void* zero = std::memchr(bytes, 0, std::min(size, kModelBytes));
    if (!zero) return false;
    const std::string text = grafon::FromCp1251(std::string_view(
        reinterpret_cast<const char*>(bytes), size_t(static_cast<const uint8_t*>(zero) - bytes)));
    const Instrument* row = FindRow(text);
    if (!row) return false;
    const LegacyLayout layout = row->legacy->layout;
    const bool defectoscope = layout == LegacyLayout::Defectoscope;
    const size_t dumpAt = defectoscope ? kDefectoscopeDumpAt : kDumpAt;
    // The reads at fixed offsets below, and the subtraction size - dumpAt, rely on this check.
    if (size < dumpAt) {
        host.Warn("Файл " + file + " повреждён: заголовок записи " + text + " неполон (" +
                  std::to_string(size) + " байт из " + std::to_string(dumpAt) + ")");
        return true;
    }
    const uint32_t declared = U32(bytes + kLengthAt);
    // The declared length is cut to what the file holds: 1000 bytes with the dump at 431 and 2000
    // declared give 569.
    const uint32_t length = uint32_t(std::min<size_t>(declared, size - dumpAt));
    if (length == 0) {
        host.Warn(EmptyRecordMessage(file));
        return true;
    }

    // The row as the older layout cuts it: its own separators, no tail check.
    Instrument load = *row;
    // Changed in the copy, so the instrument table keeps its own separators.
    load.separator = row->legacy->separator;
    load.load.pairEqualTail = false;
    uint32_t recordSize = 0;
    if (defectoscope) {
        r.DeviceCalibrationBlock.fill(0);
    } else {
        // The header fields are taken before the dump is moved down, since the move overwrites
        // them in the same buffer.
        std::copy_n(bytes + kCalibrationAt, r.DeviceCalibrationBlock.size(),
                    r.DeviceCalibrationBlock.begin());
        std::copy_n(bytes + kPeriodsAt, r.RecordPeriodBlock.size(), r.RecordPeriodBlock.begin());
        recordSize = uint32_t(bytes[kRecordSizeAt]) | uint32_t(bytes[kRecordSizeAt + 1]) << 8;
        SetRecordSizeInHand(recordSize);
        // The three low bytes of each count are packed without gaps: count 2, at 404 to 406, goes
        // to bytes 6 to 8, and the flags follow at byte 24.
        if (layout == LegacyLayout::CountsWithFlags) {
            // Eight counts of 24 bits and the gamma flags; one second a record.
            for (size_t i = 0; i < 8; ++i)
                std::copy_n(bytes + kCountsAt + 4 * i, 3,
                            r.RecordCountBlock.begin() + ptrdiff_t(3 * i));
            r.RecordCountBlock[24] = bytes[kExtraAt];
            r.RecordPeriodBlock.fill(1);
        } else {
            std::copy_n(bytes + kCountsAt, 24, r.RecordCountBlock.begin());
        }
        if (layout == LegacyLayout::CountsExtra) r.RecordCountExtraByte = bytes[kExtraAt];
    }
    // The two ranges overlap when the dump is longer than its offset, hence memmove. From here on
    // positions count from the dump's own start.
    std::memmove(r.RecordDump.data(), r.RecordDump.data() + dumpAt, length);
    r.RecordDumpLength = length;

    SetModelInHand(std::string(row->name));
    if (defectoscope) {
        // Tested only after the move. Unless both bytes are zero, the record goes under the model
        // legacy->bare, which has to name a known instrument.
        const bool plain = r.Byte(24) == 0 && r.Byte(176) == 0;
        const Instrument& model = plain ? *row : *FindInstrument(row->legacy->bare);
        SetModelInHand(std::string(model.name));
        SetRecordSizeInHand(*LoadRecordSize(model));
        if (!plain) load.partKind = row->legacy->barePartKind;
    }
    // ГК: the records are scanned at the record size.
    const bool gk = layout == LegacyLayout::CountsWithFlags;
    // A record size of zero keeps the row's own step.
    if (gk && recordSize) load.separator.step = recordSize;

    bool split = false;
    // The answer for the first separator found is final, except for ГК: there each refusal moves
    // the search one step past that separator, until one is accepted or none is left.
    for (std::optional<uint32_t> at =
             FindLoadSeparator(load, r.RecordDump, r.RecordDumpLength, load.separator.start);
         at; at = FindLoadSeparator(load, r.RecordDump, r.RecordDumpLength,
                                    *at + load.separator.step)) {
        split = host.Ask(kSplitQuestion);
        if (split || !gk) break;
    }
    const std::string cutNote = declared > length
                                    ? "Запись в файле " + file + " обрезана: в нём " +
                                          std::to_string(length) + " байт памяти из " +
                                          std::to_string(declared) + "; показано, что есть"
                                    : std::string();
    if (split) {
        // A least length in bytes: records of 200 bytes would give 800. Zero sets no such limit
        // for the other layouts.
        const uint32_t least = defectoscope ? kDefectoscopeLeastRecords * r.RecordSize : 0;
        const uint32_t passed = SplitLoadedRecord(load, host, least);
        if (passed)
            host.Warn("Пропущено частей записи не длиннее " +
                      std::to_string(kDefectoscopeLeastRecords) +
                      " записей прибора: " + std::to_string(passed));
        if (!cutNote.empty()) host.Warn(cutNote);
        return true;
    }
    // Stays empty for a row without headCut, and the viewer copy's rules then carry no separate
    // dump.
    std::vector<uint8_t> whole;
    if (row->headCut) whole = CutRecordHead(r, row->headCut);
    ConversionResult c;
    // The callback fills c by reference, and c is read straight after, so Run must not return
    // before the conversion ends.
    host.Run([&](WindowChannel& channel) {
        c = ConvertDeviceRecord(r, {0, 0, host.ConversionArrays()}, channel);
    });
    // Applied before the viewer's copy is made, because that copy is taken from r.
    c.ApplyTo(r);
    if (!c.message.empty()) host.Warn(c.message);
    if (c.viewer) {
        ViewerCopyRules rules;
        rules.dump = whole.empty() ? nullptr : &whole;
        rules.recordSize = r.RecordSize;
        // 25 is the 24 packed count bytes and the flags byte; a defectoscope's header has no
        // counts.
        rules.countBytes = defectoscope ? 0 : gk ? 25 : 24;
        rules.periodsOnes = gk;
        rules.extraByte = layout == LegacyLayout::CountsExtra;
        rules.blocks = !defectoscope;
        rules.setup = defectoscope;
        GiveViewerCopy(host, *c.viewer, [&] { return ViewerCopyOf(r, rules); });
    }
    if (!cutNote.empty()) host.Warn(cutNote);
    return true;
}
