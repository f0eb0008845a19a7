// "Чтение из прибора" of the depth recorders: the memory read with its pulse
// step, the record file, and the depth-and-speed viewer with its copy of the
// record.
#include <cstdio>
#include <ctime>
#include <span>

#include "base/globals.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "records/depthrecordercurves.h"
#include "records/depthrecorderread.h"
#include "records/memoryreads.h"
#include "records/recordglobals.h"
#include "records/viewerregistry.h"

namespace {

constexpr const char* kStepCaption = "Шаг квантования привязчика, (см)";
constexpr const char* kStepNotReadText =
    "Привязчик не сообщил шаг квантования. Без шага глубины не вычислить: введите шаг, "
    "с которым он записывал";
constexpr const char* kNoStepText = "Шаг квантования не задан: запись не сохранена";
constexpr float kPeriodSeconds = 2.0f;

// The step of the last recorder read or told, proposed when one does not say.
float lastPulseStep = 1.0f;

std::optional<float> AskStep(RecordHost& host) {
    host.Warn(kStepNotReadText);
    char proposal[32];
    std::snprintf(proposal, sizeof proposal, "%.1f", lastPulseStep);
    const std::optional<float> step = host.AskNumber(kStepCaption, proposal);
    if (!step || *step <= 0) return std::nullopt;
    return step;
}

}  // namespace

bool ReadDepthRecorder(RecordHost& host, std::string& path, DeviceMemoryRead& read) {
    DeviceRecord& rec = RecordInHand;
    rec.ModelName = read.model;
    rec.RecordSize = DeviceRecordSize;
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    rec.RecordDump = std::move(read.memory);
    rec.RecordDumpLength = 0;

    const DepthReadResult& r = read.depth;
    host.ShowPosition(0);
    // The last status stays in the dialog.
    host.ShowStatus(r.status);
    // An erased memory is told as well: no record of it and no window
    // without a sample.
    if (const std::string message = read.Message(); !message.empty()) host.Warn(message);
    if (!read.Keepable()) {
        rec.FreeDump();
        return true;
    }
    rec.RecordDumpLength = r.length;

    std::optional<float> step;
    if (r.stepByte)
        step = float(*r.stepByte) * 0.1f;
    else
        step = AskStep(host);
    if (!step) {
        host.Warn(kNoStepText);
        rec.FreeDump();
        return true;
    }
    lastPulseStep = *step;

    path = "filenew&" + file;
    Version2Head head;
    head.model = rec.ModelName;
    head.time = uint32_t(std::time(nullptr));
    head.pulseStep = *step;
    if (const RecordWriteResult written = WriteVersion2Record(file, head, rec.Dump()); !written.ok)
        host.Fail(written.error);
    rec.RecordTitle = "Блок импульсов глубины";
    rec.PulseStep = *step;
    if (RecordViewerWindow* viewer = BuildDepthRecorderCurves(rec, *step, kPeriodSeconds)) {
        DeviceRecord c;
        c.RecordArea = rec.RecordArea;
        c.RecordBorehole = rec.RecordBorehole;
        c.RecordName = rec.RecordName;
        c.ModelName = rec.ModelName;
        c.RecordSize = uint16_t(rec.RecordSize);
        c.PulseStep = *step;
        const std::span<const uint8_t> dump = rec.Dump();
        c.RecordDump.assign(dump.begin(), dump.end());
        c.RecordDumpLength = uint32_t(dump.size());
        viewer->SetRecord(std::move(c));
    }
    rec.FreeDump();
    return true;
}
