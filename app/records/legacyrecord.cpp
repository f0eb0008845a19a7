// Record files of the older fixed-offset layout: the model text in the first
// 128 bytes, the dump length at 128, then the calibration table, the periods,
// eight 32-bit counts, the extra byte and the record size, and the dump at
// 431 (the defectoscopes: the dump right after the length, at 132).
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/globals.h"
#include "grafon/cp1251.h"
#include "records/convertdevicerecord.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordload.h"
#include "records/recordloadrows.h"
#include "records/recordparts.h"

namespace {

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

enum class Legacy { Defectoscope, NoiseMeter, Gk, Donk, Keb, Keb34, Lof, LofI };

struct LegacyRow {
    std::array<std::string_view, 4> texts;
    Legacy kind;
    SeparatorRule separator;
    uint8_t partKind;
};

// clang-format off
constexpr LegacyRow kRows[] = {
    {{"ФЕЛ-А", "ФЕЛ-НМ-АС", "FEL-A", "FEL-NM-AS"}, Legacy::Defectoscope, {24, 24, 8, 7, 0, 0}, kPartFelSetup},
    {{"ШУМОМЕР"}, Legacy::NoiseMeter, {40, 32, 11, 7, 0, 0}, kPartNoiseMeter},
    {{"ГК"}, Legacy::Gk, {4, 4, 4, 3, 0, 0}, kPartGk},
    {{"ДОНК"}, Legacy::Donk, {10, 10, 10, 9, 0, 0}, kPartDonk},
    {{"КЕБ", "KEB"}, Legacy::Keb, {8, 8, 8, 7, 0, 0}, kPartKeb},
    {{"КЕБ-3", "KEB-3", "КЕБ4"}, Legacy::Keb34, {8, 8, 8, 7, 0, 0}, kPartKeb3},
    {{"ЛОФ"}, Legacy::Lof, {8, 8, 8, 7, 0, 0}, kPartLof},
    {{"ЛОФ-И"}, Legacy::LofI, {8, 8, 8, 7, 0, 0}, kPartLofI},
};
// clang-format on

const LegacyRow* FindRow(const std::string& text) {
    for (const LegacyRow& r : kRows)
        for (std::string_view t : r.texts)
            if (!t.empty() && t == text) return &r;
    return nullptr;
}

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool LoadLegacyRecord(RecordHost& host, const std::string& file) {
    DeviceRecord& r = RecordInHand;
    const size_t size = std::min<size_t>(r.RecordDumpLength, r.RecordDump.size());
    const uint8_t* bytes = r.RecordDump.data();
    const void* zero = std::memchr(bytes, 0, std::min(size, kModelBytes));
    if (!zero) return false;
    const std::string text = grafon::FromCp1251(std::string_view(
        reinterpret_cast<const char*>(bytes), size_t(static_cast<const uint8_t*>(zero) - bytes)));
    const LegacyRow* row = FindRow(text);
    if (!row) return false;
    const bool defectoscope = row->kind == Legacy::Defectoscope;
    const size_t dumpAt = defectoscope ? kDefectoscopeDumpAt : kDumpAt;
    if (size < dumpAt) {
        host.Warn("Файл " + file + " повреждён: заголовок записи " + text + " неполон (" +
                  std::to_string(size) + " байт из " + std::to_string(dumpAt) + ")");
        return true;
    }
    const uint32_t declared = U32(bytes + kLengthAt);
    const uint32_t length = uint32_t(std::min<size_t>(declared, size - dumpAt));

    RecordLoadRow load;
    load.model = row->texts[0];
    load.separator = row->separator;
    load.partKind = row->partKind;
    uint32_t recordSize = 0;
    if (defectoscope) {
        r.DeviceCalibrationBlock.fill(0);
    } else {
        std::copy_n(bytes + kCalibrationAt, r.DeviceCalibrationBlock.size(),
                    r.DeviceCalibrationBlock.begin());
        std::copy_n(bytes + kPeriodsAt, r.RecordPeriodBlock.size(), r.RecordPeriodBlock.begin());
        recordSize = uint32_t(bytes[kRecordSizeAt]) | uint32_t(bytes[kRecordSizeAt + 1]) << 8;
        SetRecordSizeInHand(recordSize);
        if (row->kind == Legacy::Gk) {
            // Eight counts of 24 bits and the gamma flags; one second a record.
            for (size_t i = 0; i < 8; ++i)
                std::copy_n(bytes + kCountsAt + 4 * i, 3,
                            r.RecordCountBlock.begin() + ptrdiff_t(3 * i));
            r.RecordCountBlock[24] = bytes[kExtraAt];
            r.RecordPeriodBlock.fill(1);
        } else {
            std::copy_n(bytes + kCountsAt, 24, r.RecordCountBlock.begin());
        }
        if (row->kind == Legacy::Donk) r.RecordCountExtraByte = bytes[kExtraAt];
    }
    std::memmove(r.RecordDump.data(), r.RecordDump.data() + dumpAt, length);
    r.RecordDumpLength = length;

    switch (row->kind) {
        case Legacy::Defectoscope: {
            const bool plain = r.Byte(24) == 0 && r.Byte(176) == 0;
            if (plain) {
                SetModelInHand(text == "ФЕЛ-НМ-АС" || text == "FEL-NM-AS" ? "ФЕЛ-НМ-АС" : "ФЕЛ-А");
                SetRecordSizeInHand(152);
            } else {
                SetModelInHand("ФЕЛ-ОРП");
                SetRecordSizeInHand(170);
                load.partKind = kPartFelOrpBare;
            }
            break;
        }
        case Legacy::Keb34:
            SetModelInHand(text == "КЕБ4" ? "КЕБ4" : "КЕБ3");
            load.partKind = text == "КЕБ4" ? kPartKeb4 : kPartKeb3;
            break;
        default:
            SetModelInHand(std::string(row->texts[0]));
            break;
    }
    // ГК: the records are scanned at the record size.
    if (row->kind == Legacy::Gk && recordSize) load.separator.step = recordSize;

    bool split = false;
    for (std::optional<uint32_t> at =
             FindLoadSeparator(load, r.RecordDump, r.RecordDumpLength, load.separator.start);
         at; at = FindLoadSeparator(load, r.RecordDump, r.RecordDumpLength,
                                    *at + load.separator.step)) {
        split = host.Ask(kSplitQuestion);
        if (split || row->kind != Legacy::Gk) break;
    }
    const std::string cutNote = declared > length
                                    ? "Запись в файле " + file + " обрезана: в нём " +
                                          std::to_string(length) + " байт памяти из " +
                                          std::to_string(declared) + "; показано, что есть"
                                    : std::string();
    if (split) {
        const uint32_t least = defectoscope ? kDefectoscopeLeastRecords * r.RecordSize : 0;
        const uint32_t passed = SplitLoadedRecord(load, host, least);
        if (passed)
            host.Warn("Пропущено частей записи не длиннее " +
                      std::to_string(kDefectoscopeLeastRecords) +
                      " записей прибора: " + std::to_string(passed));
        if (!cutNote.empty()) host.Warn(cutNote);
        return true;
    }
    std::vector<uint8_t> whole;
    if (row->kind == Legacy::LofI) whole = CutRecordHead(r, kLofIHeadBytes);
    ConversionResult c;
    host.Run([&](ProgressChannel& channel) { c = ConvertDeviceRecord(r, {}, channel); });
    c.ApplyTo(r);
    if (!c.message.empty()) host.Warn(c.message);
    if (c.viewer) {
        ViewerCopyRules rules;
        rules.dump = whole.empty() ? nullptr : &whole;
        rules.recordSize = r.RecordSize;
        rules.countBytes = defectoscope ? 0 : row->kind == Legacy::Gk ? 25 : 24;
        rules.periodsOnes = row->kind == Legacy::Gk;
        rules.extraByte = row->kind == Legacy::Donk;
        rules.blocks = !defectoscope;
        rules.setup = defectoscope;
        c.viewer->Record = ViewerCopyOf(r, rules);
    }
    if (!cutNote.empty()) host.Warn(cutNote);
    return true;
}
