#include "survey/preparetool.h"

#include <thread>
#include <vector>

#include "base/clearmemoryyesno.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/statusline.h"
#include "base/toolsetupwindows.h"
#include "base/userio.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/surveyflags.h"
#include "survey/surveyclosing.h"
#include "survey/surveysession.h"
#include "survey/surveywindowparts.h"

namespace {

constexpr uint8_t kSlave = 1;
constexpr uint16_t kCommandRegister = 0x0600;
constexpr uint8_t kBusyMask = 0x05;
constexpr uint8_t kFailedBit = 0x08;
constexpr uint8_t kClearCommand[2] = {0x00, 0x01};
constexpr auto kStatusPollPause = std::chrono::milliseconds(20);

constexpr const char* kClearing = "Очистка памяти прибора . . . ";
constexpr const char* kCleared = "Память очищена";
constexpr const char* kClearFailed = "Ошибка очистки памяти";
constexpr const char* kNotReady = "Прибор не готов: память не очищена";

bool Broken(ProgressChannel* p) {
    return p && p->BreakRequested();
}

// The status byte of one read (3 tries), or -1.
int ReadStatus() {
    std::vector<uint8_t> data;
    if (ModbusReadRegisters(kSlave, kCommandRegister, 1, data, ModbusTriesFew) != 0 ||
        data.size() != 2)
        return -1;
    return data[1];
}

bool WaitReady(ProgressChannel* progress) {
    const auto deadline = std::chrono::steady_clock::now() + ToolReadyBound;
    for (;;) {
        const int status = ReadStatus();
        if (status >= 0 && (status & kBusyMask) == 0) return true;
        if (Broken(progress) || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kStatusPollPause);
    }
}

}  // namespace

ToolClearOutcome ClearToolMemory(ProgressChannel* progress) {
    auto lock = LockPort();
    if (!WaitReady(progress)) return ToolClearOutcome::NotReady;
    // Its own acknowledgement is not what counts: the status read after it is.
    for (int i = 0; i < ModbusTriesMany && !Broken(progress); ++i)
        if (ModbusWriteRegisters(kSlave, kCommandRegister, 1, kClearCommand, 1) == 0) break;
    if (!WaitReady(progress)) return ToolClearOutcome::NotReady;
    const int status = ReadStatus();
    if (status < 0 || (status & kFailedBit) != 0) return ToolClearOutcome::Failed;
    return ToolClearOutcome::Cleared;
}

void PrepareToolForRun(SurveyWindowParts& w) {
    // The preparation ends with the window closed: samples not saved are
    // asked about before anything stops, and "Нет" leaves the survey running.
    if (!AgreeToCloseSurvey(w)) return;
    SurveyStop = 1;
    w.Widget()->hide();
    // Nobody touches the command register before the poll thread has gone.
    if (SurveyPollSession* session = w.PollSession()) session->Stop();

    if (!AskClearMemory()) {
        ShowStatusLine(kMemoryNotCleared);
    } else {
        // A port the survey left open is used as it is.
        PortOpenLazily(kLineFormat8E1, 0);
        ShowStatusLine(kClearing);
        ToolClearOutcome outcome = ToolClearOutcome::NotReady;
        RunWithProgress(nullptr, kClearing, [&](ProgressChannel& p) {
            p.SetText(kClearing);
            outcome = ClearToolMemory(&p);
        });
        if (outcome == ToolClearOutcome::Cleared) {
            ShowStatusLine(kCleared);
        } else {
            ShowStatusLine(kClearFailed);
            if (outcome == ToolClearOutcome::NotReady) ShowWarning(nullptr, kNotReady);
        }
    }

    const Instrument* model = FindInstrument(DeviceModelName);
    const ScheduleKind schedule = model ? model->schedule : ScheduleKind::None;
    if (schedule == ScheduleKind::PollingPeriod)
        SetupWindows().pollingPeriod();
    else if (schedule == ScheduleKind::Modbus)
        SetupWindows().schedule();
    w.Widget()->close();
}
