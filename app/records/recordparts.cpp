#include "records/recordparts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "records/convertdevicerecord.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordmodes.h"
#include "records/savedatsetup.h"

namespace {

// The title a part gets before its conversion; kinds not listed keep theirs.
struct PartTitle {
    uint8_t kind;
    const char* format;
    uint8_t byte;
};
constexpr std::array<PartTitle, 11> kPartTitles = {{
    {kPartLofI, "Прибор ЛОФ-И №%d", 7},
    {kPartLofI2, "Прибор ЛОФ-И2 №%d", 7},
    {kPartKeb3, "Прибор КЕБ3 №%d", 7},
    {kPartFlowmeter, "Расходомер №%d", 5},
    {kPartKeb, "Прибор КЕБ №%d", 7},
    {kPartLof, "Прибор ЛОФ №%d", 7},
    {kPartNoiseMeter, "Шумомер №%d", 7},
    {kPartKeb4, "Прибор КЕБ4 №%d", 7},
    {kPartDonk, "Прибор %s №%d", 9},
    {kPartGk, "Прибор %s №%d", 3},
    {kPartPel32, "Прибор %s №%d", 9},
}};

void SetPartTitle(uint8_t kind) {
    for (const PartTitle& t : kPartTitles) {
        if (t.kind != kind) continue;
        // The ДОНК tools' parts: the byte the model's records are titled with.
        const Instrument* model = FindInstrument(DeviceModelName);
        const uint8_t byte = kind == kPartDonk && model && model->partKind == kPartDonk
                                 ? model->load.titleByte
                                 : t.byte;
        RecordTitle = TitleText(t.format, DeviceModelName, RecordByte(byte));
    }
}

// The record in hand as the part's file holds it: the model's blocks from the
// record globals and the part's bytes.
RecordWriteResult WritePartFile(const std::string& file) {
    const Version2Head head = RecordHeadInHand();
    const size_t length = std::min<size_t>(RecordDumpLength, RecordDump.size());
    return WriteVersion2Record(file, head, std::span(RecordDump.data(), length));
}

}  // namespace

void ShowPartDialog(uint8_t kind, QWidget* parent) {
    DialogMode = kind;
    OuterRecordDialog = SAVEDATSETUP;
    const uint8_t first = DeviceCalibrationBlock[0];
    auto nested = std::make_unique<TSAVEDATSETUP>(kind, parent);
    DeviceCalibrationBlock[0] = first;
    SAVEDATSETUP = nested.get();
    nested->ShowModal();
    TSAVEDATSETUP* outer = OuterRecordDialog;
    nested.reset();
    SAVEDATSETUP = outer;
    OuterRecordDialog = outer;
}

bool SaveRecordPart(TSAVEDATSETUP& dialog, std::string& path) {
    const uint8_t kind = dialog.Mode();
    const std::string model = DeviceModelName;
    if (kind == kPartLofI || kind == kPartLofI2) {
        const std::string own(FindByPartKind(kind)->name);
        if (model != own) {
            char text[512];
            std::snprintf(text, sizeof text, kPartOfOtherModelText, own.c_str(), model.c_str());
            ShowWarning(&dialog, text);
            return true;
        }
    }
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + file;
    if (const RecordWriteResult written = WritePartFile(file); !written.ok)
        ShowError(&dialog, written.error);

    std::vector<uint8_t> whole;
    long double start = 0;
    switch (kind) {
        case kPartLofI:
            whole = CutRecordHead(kLofIHeadBytes);
            break;
        case kPartLofI2:
            whole = CutRecordHead(kLofI2HeadBytes);
            start = RecordStartMinutes;
            break;
        case kPartTevo42:
            RecordStartMinutes = RecordClockMinutes(kTevo42ClockOffset);
            start = RecordStartMinutes;
            break;
        case kPartDonk52:
            TakeDonk52Blocks();
            break;
        default:
            break;
    }
    SetPartTitle(kind);
    RecordViewerWindow* viewer = ConvertDeviceRecord(0, start);
    if (kind == kPartFelNmAd) {
        DeviceRecordSize = 0;
        return true;
    }
    if (!viewer) return true;
    uint32_t viewerSize = DeviceRecordSize;
    switch (kind) {
        case kPartTevo42:
            viewerSize = 22;
            break;
        case kPartFelOrp1:
        case kPartFelOrpBare:
            DeviceRecordSize = viewerSize = 170;
            break;
        case kPartGoz:
            DeviceRecordSize = viewerSize = 3;
            break;
        case kPartDonk52:
            DeviceRecordSize = viewerSize = 0;
            break;
        default:
            break;
    }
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
    HandRecordToViewer(*viewer, rules);
    return true;
}
