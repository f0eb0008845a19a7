#include "programming/scheduledialog.h"

#include <cstdio>

#include "base/globals.h"
#include "base/instruments.h"
#include "programming/setupdevice.h"

namespace {

void ShowFreeRecords(TSETUPDEVICE& dialog) {
    char text[64] = "Ошибка";
    if (dialog.FreeRecords() >= 0)
        std::snprintf(text, sizeof text, "Свободно %llu",
                      static_cast<unsigned long long>(dialog.FreeRecords()));
    dialog.NUMB->setText(QString::fromUtf8(text));
}

}  // namespace

std::optional<ScheduleDialogSetup> ScheduleDialogSetupOf(std::string_view model) {
    using Recalc = ScheduleDialogSetup::Recalc;
    ScheduleDialogSetup s;
    s.memorySize = kLiveTestMemorySize;
    s.reads = 2;
    s.recalc = Recalc::BeforeReads;
    const Instrument* row = FindInstrument(model);
    switch (row ? row->schedule : ScheduleKind::None) {
        case ScheduleKind::Gauge:
            s.recordSize = 8;
            break;
        case ScheduleKind::Donk:
            s.recordSize = 10;
            s.showSwitches = true;
            s.switchHead = "ЛМ";
            s.countAllIntervals = 1;
            break;
        case ScheduleKind::Donk52:
            s.recordSize = 1;
            s.showChannelPeriods = true;
            break;
        case ScheduleKind::Goz:
            s.recordSize = 3;
            s.periodHead = "Период, x0.1 сек";
            s.periodUnitsPerSecond = 10;
            break;
        case ScheduleKind::Flowmeter:
            s.recordSize = 6;
            break;
        case ScheduleKind::Tevo42:
            s.recordSize = 22;
            s.periodsDisabled = true;
            break;
        case ScheduleKind::Gamma:
            s.recordSize = 5;
            s.periodsDisabled = true;
            s.showSwitches = true;
            s.reads = 3;
            s.recalc = Recalc::AfterReads;
            break;
        case ScheduleKind::Modbus:
            s = ScheduleDialogSetup{};
            break;
        case ScheduleKind::None:
        case ScheduleKind::PollingPeriod:
            return std::nullopt;
    }
    return s;
}

bool ShowScheduleDialog() {
    const std::optional<ScheduleDialogSetup> setup = ScheduleDialogSetupOf(DeviceModelName);
    if (!setup) return false;
    const ScheduleDialogSetup& s = *setup;
    if (s.memorySize) DeviceMemorySize = *s.memorySize;
    if (s.recordSize) DeviceRecordSize = *s.recordSize;

    TSETUPDEVICE dialog(nullptr);
    SETUPDEVICE = &dialog;
    if (s.showSwitches) {
        for (QCheckBox* box : dialog.GKCHECK) box->show();
        dialog.GKLAB->setText(QString::fromUtf8(s.switchHead));
        dialog.GKLAB->show();
    }
    dialog.SetCountAllIntervals(s.countAllIntervals);
    if (s.showChannelPeriods) {
        for (int i = 0; i < kScheduleIntervals; ++i)
            for (QComboBox* box : {dialog.T[i], dialog.TT[i], dialog.TLM[i], dialog.TU[i]})
                box->show();
        for (QLabel* head : {dialog.Label_P, dialog.Label_T, dialog.Label_LM, dialog.Label_U})
            head->show();
    }
    if (s.periodsDisabled)
        for (QComboBox* box : dialog.T) box->setEnabled(false);
    if (s.periodHead) dialog.Label1->setText(QString::fromUtf8(s.periodHead));
    dialog.SetPeriodUnitsPerSecond(s.periodUnitsPerSecond);

    using Recalc = ScheduleDialogSetup::Recalc;
    if (s.recalc == Recalc::BeforeReads) {
        RecalcSchedule();
        ShowFreeRecords(dialog);
    }
    for (int r = 0; r < s.reads; ++r) dialog.READSETUPClick();
    if (s.recalc == Recalc::AfterReads) {
        RecalcSchedule();
        ShowFreeRecords(dialog);
    }
    dialog.ShowModal();
    return true;
}
