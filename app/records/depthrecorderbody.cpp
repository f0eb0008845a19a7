// "Чтение из прибора" of the depth recorders: the memory read with its pulse
// step, the record file, and the depth-and-speed viewer with its copy of the
// record.
#include <cstdio>
#include <ctime>
#include <span>

#include "base/globals.h"
#include "base/numberdialog.h"
#include "base/progressform.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "link/comport.h"
#include "records/depthrecordercurves.h"
#include "records/depthrecorderread.h"
#include "records/memoryreadframe.h"
#include "records/recordglobals.h"
#include "records/recordmodes.h"
#include "records/viewerregistry.h"

namespace {

constexpr const char* kReadCaption = "Чтение данных";
constexpr const char* kStepCaption = "Шаг квантования привязчика, (см)";
constexpr const char* kStepNotReadText =
    "Привязчик не сообщил шаг квантования. Без шага глубины не вычислить: введите шаг, "
    "с которым он записывал";
constexpr const char* kNoStepText = "Шаг квантования не задан: запись не сохранена";
constexpr float kPeriodSeconds = 2.0f;

// The step of the last recorder read or told, proposed when one does not say.
float lastPulseStep = 1.0f;

std::optional<float> AskStep(TSAVEDATSETUP& dialog) {
    ShowWarning(&dialog, kStepNotReadText);
    char proposal[32];
    std::snprintf(proposal, sizeof proposal, "%.1f", lastPulseStep);
    const std::optional<float> step = AskNumber(&dialog, kStepCaption, proposal);
    if (!step || *step <= 0) return std::nullopt;
    return step;
}

}  // namespace

bool ReadDepthRecorder(TSAVEDATSETUP& dialog, std::string& path) {
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    RecordInHand.RecordDump.assign(kDepthRecorderMemoryBytes, 0);
    RecordInHand.RecordDumpLength = 0;

    DepthReadResult r;
    {
        StatusMirror mirror(dialog);
        const uint8_t handshake = uint8_t(PortUsbAdapter);
        RunWithProgress(&dialog, kReadCaption, [&](ProgressChannel& channel) {
            mirror.Watch(&channel);
            r = ReadDepthRecorderMemory(RecordInHand.RecordDump, handshake, channel);
        });
        mirror.Stop();
    }
    dialog.PBSAVEBASE->setValue(0);
    // The last status stays in the dialog.
    dialog.PERCENTSAVE->setText(QString::fromStdString(r.status));
    if (const std::string message = DepthReadMessage(r); !message.empty())
        ShowWarning(&dialog, message);
    if (r.stage != DepthReadStage::Complete) {
        FreeRecordDump();
        return true;
    }
    RecordInHand.RecordDumpLength = r.length;

    std::optional<float> step;
    if (r.stepByte)
        step = float(*r.stepByte) * 0.1f;
    else
        step = AskStep(dialog);
    if (!step) {
        ShowWarning(&dialog, kNoStepText);
        FreeRecordDump();
        return true;
    }
    lastPulseStep = *step;

    path = "filenew&" + file;
    Version2Head head;
    head.model = DeviceModelName;
    head.time = uint32_t(std::time(nullptr));
    head.pulseStep = *step;
    if (const RecordWriteResult written = WriteVersion2Record(
            file, head, std::span(RecordInHand.RecordDump.data(), RecordInHand.RecordDumpLength));
        !written.ok)
        ShowError(&dialog, written.error);
    RecordInHand.RecordTitle = "Блок импульсов глубины";
    if (RecordViewerWindow* viewer = BuildDepthRecorderCurves(*step, kPeriodSeconds)) {
        DeviceRecord c;
        c.RecordArea = RecordInHand.RecordArea;
        c.RecordBorehole = RecordInHand.RecordBorehole;
        c.RecordName = RecordInHand.RecordName;
        c.ModelName = DeviceModelName;
        c.RecordSize = uint16_t(DeviceRecordSize);
        c.PulseStep = *step;
        c.RecordDump.assign(RecordInHand.RecordDump.begin(),
                            RecordInHand.RecordDump.begin() + RecordInHand.RecordDumpLength);
        c.RecordDumpLength = RecordInHand.RecordDumpLength;
        viewer->Record = std::move(c);
    }
    FreeRecordDump();
    return true;
}
