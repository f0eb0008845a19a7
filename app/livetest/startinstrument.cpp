#include "livetest/startinstrument.h"

#include <QTimer>
#include <string>

#include "base/clearmemoryyesno.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/statusline.h"
#include "base/toolsetupwindows.h"
#include "base/userio.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "records/bytememoryread.h"
#include "records/memoryreadout.h"

namespace {

constexpr uint8_t kClearCommand = 2;
constexpr int kStatusShownMs = 2000;

}  // namespace

ClearTiming ClearTimingOf(std::string_view model, ClearTiming timing) {
    const Instrument* row = FindInstrument(model);
    if (!row) return timing;
    if (row->memoryRead == MemoryRead::Bytes)
        timing.confirm = ClearConfirm{kByteStreamCommand, row->byteRead.lengthFourBigEndian ? 4 : 3,
                                      row->byteRead.lengthFourBigEndian};
    else if (row->memoryRead == MemoryRead::Reader)
        timing.confirm = ClearConfirm{kReaderStreamCommand, 3};
    else if (row->readout.kind == ReadoutKind::DielectricStream)
        timing.confirm = ClearConfirm{kDielectricStreamCommand, 3};
    timing.dropAnswered = row->ident[0].length > 0;
    return timing;
}

bool OpenLiveTestCommandPort() {
    PortLock lock = LockPort();
    if (PortHandle.IsOpen()) return true;
    if (!PortOpen()) return false;
    PortDcbText = LineFormatText(kLineFormat8N1, PortBaud);
    ComSetup(PortDcbText, 1);
    return true;
}

void ClearMemoryAndShowSchedule(int finalMs) {
    if (!DeviceModelName.empty()) {
        std::string result = kMemoryNotCleared;
        if (AskClearMemory()) {
            result = "Нет связи с прибором";
            if (OpenLiveTestCommandPort()) {
                const char* clearing = "Очистка памяти... ";
                ShowStatusLine(clearing);
                ClearOutcome outcome = ClearOutcome::Unanswered;
                RunWithProgress(nullptr, "Проверка и калибровка прибора", [&](ProgressChannel& p) {
                    p.SetText(clearing);
                    outcome =
                        ClearMemoryExchange(kClearCommand,
                                            ClearTimingOf(DeviceModelName,
                                                          DefectoscopeClearTiming(finalMs)),
                                            &p);
                });
                result = ClearOutcomeText(outcome, kDefectoscopeClearTexts);
                PortClose();
            }
        }
        ShowStatusLine(result);
        QTimer::singleShot(kStatusShownMs, [] { ShowStatusLine(std::string(30, ' ')); });
        // The schedule window opens next and covers the status line: a clear
        // that did not end in "cleared" is told in a box the engineer closes
        // before programming the instrument. A declined clear was the
        // engineer's own choice and stays on the status line.
        if (result != kMemoryNotCleared && result != kDefectoscopeClearTexts.cleared)
            ShowWarning(nullptr, result);
    }
    SetupWindows().schedule();
}
