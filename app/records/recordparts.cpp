/*
 * Saves one recording as a record file of its own, then titles it, converts it and hands the
 * viewer a copy. The steps share one working record, taken from the part and returned in the
 * result, so each sees what the earlier ones changed. The file is written first and so keeps the
 * part's own title, start and head; later changes reach only the returned record and the viewer.
 */
#include "records/recordparts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "records/convertdevicerecord.h"
#include "records/recordhandover.h"

namespace {

// The title a part gets before its conversion; kinds not listed keep theirs.
// The name in it is the record's model, or that of the part kind's own row.
struct PartTitle {
    uint8_t kind;
    const char* format;
    // Index of the record byte that gives the number in the title: with index 3 and a byte value
    // of 12, the title ends in "№12".
    uint8_t byte;
    bool kindName = false;
};
constexpr std::array<PartTitle, 11> kPartTitles = {{
    {kPartLofI, "Прибор %s №%d", 7, true},
    {kPartLofI2, "Прибор %s №%d", 7, true},
    {kPartKeb3, "Прибор %s №%d", 7, true},
    {kPartFlowmeter, "Расходомер №%d", 5},
    {kPartKeb, "Прибор %s №%d", 7, true},
    {kPartLof, "Прибор %s №%d", 7, true},
    {kPartNoiseMeter, "Шумомер №%d", 7},
    {kPartKeb4, "Прибор %s №%d", 7, true},
    {kPartDonk, "Прибор %s №%d", 9},
    {kPartGk, "Прибор %s №%d", 3},
    {kPartPel32, "Прибор %s №%d", 9},
}};

void SetPartTitle(DeviceRecord& r, uint8_t kind) {
    for (const PartTitle& t : kPartTitles) {
        if (t.kind != kind) continue;
        // The ДОНК tools' parts: the byte the model's records are titled with.
        const Instrument* model = FindInstrument(r.ModelName);
        // The table's 9 serves a kPartDonk part only when its model is not found or belongs to
        // another part kind; otherwise the model's own titleByte decides.
        const uint8_t byte = kind == kPartDonk && model && model->partKind == kPartDonk
                                 ? model->load.titleByte
                                 : t.byte;
        const std::string name =
            t.kindName ? std::string(FindByPartKind(kind)->name) : r.ModelName;
        r.RecordTitle = TitleText(t.format, name, r.Byte(byte));
    }
}

}  // namespace

PartSaveResult SaveRecordPart(const DeviceRecord& part, const PartSaveOptions& options,
                              RecordHost& host) {
    const uint8_t kind = options.kind;
    PartSaveResult result;
    result.path = options.path;
    DeviceRecord& r = result.record;
    r = part.Stretch();
    const std::string model = r.ModelName;
    // Checked before anything is written, so a refusal leaves no file behind and returns the
    // chosen path without the "filenew&" prefix.
    if (kind == kPartLofI || kind == kPartLofI2) {
        const std::string own(FindByPartKind(kind)->name);
        if (model != own) {
            char text[512];
            std::snprintf(text, sizeof text, kPartOfOtherModelText, own.c_str(), model.c_str());
            host.Warn(text);
            return result;
        }
    }
    const std::string file = WithRecordExtension(options.path);
    result.path = "filenew&" + file;
    if (const RecordWriteResult written = WriteVersion2Record(file, Version2HeadOf(r), r.Dump());
        !written.ok)
        host.Fail(written.error);

    // Filled only for the two kinds whose head is cut. The viewer rules below point at it, so it
    // has to live until SetRecord has returned.
    std::vector<uint8_t> whole;
    long double start = 0;
    switch (kind) {
        case kPartLofI:
            whole = CutRecordHead(r, kLofIHeadBytes);
            break;
        case kPartLofI2:
            whole = CutRecordHead(r, kLofI2HeadBytes);
            start = r.RecordStartMinutes;
            break;
        case kPartTevo42:
            r.RecordStartMinutes = RecordClockMinutes(r, kTevo42ClockOffset);
            start = r.RecordStartMinutes;
            break;
        case kPartDonk52:
            TakeDonk52Blocks(r);
            break;
        default:
            break;
    }
    // Runs after the switch, so the title bytes are read from the record as it stands once its
    // head is cut or its blocks are taken.
    SetPartTitle(r, kind);
    ConversionResult c;
    // The lambda fills c by reference and c is read on the next line, so Run has to be finished
    // with the lambda when it returns.
    host.Run([&](WindowChannel& channel) {
        c = ConvertDeviceRecord(r, {0, start, host.ConversionArrays()}, channel);
    });
    c.ApplyTo(r);
    if (!c.message.empty()) host.Warn(c.message);
    // This kind ends with record size 0 and hands no record to a viewer, even if the conversion
    // made one.
    if (kind == kPartFelNmAd) {
        r.RecordSize = 0;
        return result;
    }
    if (!c.viewer) return result;
    // Starts as the converted record's size. For kPartTevo42 only the viewer's size becomes 22 and
    // the record keeps its own; the other cases set both alike.
    uint32_t viewerSize = r.RecordSize;
    switch (kind) {
        case kPartTevo42:
            viewerSize = 22;
            break;
        case kPartFelOrp1:
        case kPartFelOrpBare:
            r.RecordSize = viewerSize = 170;
            break;
        case kPartGoz:
            r.RecordSize = viewerSize = 3;
            break;
        case kPartDonk52:
            r.RecordSize = viewerSize = 0;
            break;
        default:
            break;
    }
    // Several rules can apply to one kind: kPartFelOrpBare gets size 170 and 24 count bytes, with
    // setup on and blocks off.
    ViewerCopyRules rules;
    rules.dump = whole.empty() ? nullptr : &whole;
    rules.recordSize = viewerSize;
    rules.countBytes = kind == kPartGk || kind == kPartPel32 ? 25 : 24;
    rules.periodsOnes = kind == kPartGk || kind == kPartPel32;
    rules.schedule = kind == kPartDonk52;
    rules.extraByte = kind == kPartDonk;
    rules.startMinutes = kind == kPartLofI2 || kind == kPartTevo42;
    rules.blocks = kind != kPartFelSetup && kind != kPartFelOrp1 && kind != kPartFelOrpBare;
    rules.setup = kind == kPartFelSetup || kind == kPartFelOrpBare;
    c.viewer->SetRecord(ViewerCopyOf(r, rules));
    return result;
}
