/*
 * Carries out the service action of a device type: the type's table row gives a branch, and the
 * branch picks a memory clear, a clock or number setting, a depth set-up, or a window to open
 * through ActionWindows. The exchanges here follow one path: ask the user, open the port afresh,
 * talk to the instrument on a worker under the progress window, close the port, then tell the
 * outcome in the status bar or a message box. Port, line settings and device sizes are shared
 * program state, so the port is closed before another window opens that may use it.
 */
#include "mainwindow/deviceactions.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

#include "base/clearmemoryyesno.h"
#include "base/deviceinput.h"
#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/timedev.h"
#include "base/userio.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "livetest/startinstrument.h"
#include "programming/settimetool.h"
#include "viewers/setdepth.h"

namespace {

// Command bytes of the memory clears.
constexpr uint8_t kInfraredClear = 'E';
// Sent by the defectoscope clears and by the dielectric meter's clear alike; the texts and timings
// are what differ between the two.
constexpr uint8_t kTwoStepClear = 2;

constexpr const char* kNoLink = "Нет связи с прибором";
constexpr const char* kClockNotSet = "Нет связи с прибором: время прибора не установлено";
// Used when the write was answered but the read back was not: the clock may have taken the time,
// so the text must not say it is unset.
constexpr const char* kClockNotChecked = "Нет связи с прибором: время прибора не проверено";
constexpr const char* kClearing = "Очистка памяти . . .";
constexpr const char* kRecorderClearing = "Очистка памяти . . . ";
constexpr const char* kExchangeCaption = "Обмен с прибором";

// The length is passed, so nothing is measured again, and the bytes are read as UTF-8 because the
// messages are Russian.
QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The single-byte protocol's port: opened afresh with its line format and
// handshake. A port still open from elsewhere is closed first, never just
// forgotten, so the action neither leaks it nor talks with stale settings.
bool OpenCommandPort(const char* lineFormat, uint8_t handshake) {
    // Held until return, so closing, opening and setting the line form one step for whoever else
    // takes the lock. False means the port did not open and no line settings were applied.
    auto lock = LockPort();
    PortClose();
    if (!PortOpen()) return false;
    PortDcbText = LineFormatText(lineFormat, PortBaud);
    ComSetup(PortDcbText, handshake);
    return true;
}

// "Нет" is the default answer, so a careless Enter does not erase the data. A refusal is put in
// the status bar here, and callers just return on false.
bool ConfirmMemoryClear(const DeviceActionContext& ctx) {
    if (Io().askYesNo(ctx.parent, "Предупреждение",
                      "Память будет очищена, данные потеряны. Продолжить ?", YesNoDefault::No))
        return true;
    ctx.status(kMemoryNotCleared);
    return false;
}

// Runs an exchange on a worker under the progress window.
template <class Work>
void Exchange(const DeviceActionContext& ctx, const std::string& text, Work&& work) {
    // The work runs on the worker with references to the caller's locals, and callers read their
    // results on the next line. This holds only while RunWithProgress returns after the work has
    // ended.
    RunWithProgress(ctx.parent, kExchangeCaption, [&](ProgressChannel& p) {
        p.SetText(text);
        work(p);
    });
}

std::string Decimal(int v) {
    return std::to_string(v);
}

// localtime_r fills the caller's own structure. That matters because this runs on the window's
// thread and on the exchange worker too.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// Takes calendar values, with the month from 1 and the full year, so callers holding a std::tm add
// 1 and 1900 first.
std::string ClockText(int hour, int minute, int second, int day, int month, int year) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d", hour, minute, second, day,
                  month, year);
    return text;
}

// Whether a clock read back readBackAfter after set was written shows that
// time; otherwise what it shows against what was set.
std::optional<std::string> ClockDiffers(const GaugeClock& shown, const std::tm& set,
                                        std::chrono::steady_clock::duration readBackAfter) {
    // Both times go through mktime to be compared as seconds, which keeps a step over midnight or
    // a month's end from looking like a large difference. The daylight flag is -1 on both sides,
    // so the same rule is applied to each.
    std::tm a{};
    a.tm_hour = shown.hour;
    a.tm_min = shown.minute;
    a.tm_sec = shown.second;
    a.tm_mday = shown.day;
    a.tm_mon = shown.month - 1;
    a.tm_year = shown.year - 1900;
    a.tm_isdst = -1;
    std::tm b = set;
    b.tm_isdst = -1;
    const std::time_t shownAt = std::mktime(&a);
    const std::time_t setAt = std::mktime(&b);
    // A clock that runs shows the time set plus the seconds gone since; one
    // that stands while it is read shows the time set. A second either way
    // is the seconds' rounding.
    const double after = std::chrono::duration<double>(readBackAfter).count();
    // With 12:00:00 set and the read back finished 0.7 s later, ahead may run from -1 to 1.7:
    // 11:59:59, 12:00:00 and 12:00:01 pass, 12:00:02 does not. The -1 test rejects a reading
    // mktime could not convert.
    const double ahead = std::difftime(shownAt, setAt);
    if (shownAt != std::time_t(-1) && ahead >= -1 && ahead <= after + 1) return std::nullopt;
    return "Время прибора не установлено: прибор показывает " +
           ClockText(shown.hour, shown.minute, shown.second, shown.day, shown.month, shown.year) +
           ", установлено " +
           ClockText(set.tm_hour, set.tm_min, set.tm_sec, set.tm_mday, set.tm_mon + 1,
                     set.tm_year + 1900);
}

}  // namespace

// An unknown type and a known one without an action both give None, so callers that see any other
// branch may rely on the table row being there.
DeviceBranch ChooseDeviceBranch(std::string_view model) {
    const Instrument* row = FindInstrument(model);
    return row ? row->branch : DeviceBranch::None;
}

// The first list is hidden, the second shown. A missing pressure is tested first and wins over a
// locator, since its list hides the locator's row as well. A type without a live test changes
// nothing.
GaugeControls GaugeLiveTestControls(std::string_view model) {
    const Instrument* row = FindInstrument(model);
    if (!row || !row->liveTest) return {};
    // Without the pressure: its controls and the locator's row go.
    if (!row->liveTest->pressure)
        return {{"MIDVALP", "MIDVALTP", "VALP", "VALTP", "VALLM", "PHVALP", "PHVALTP", "ADDP",
                 "ADDTP", "PHP", "PHTP", "StaticText2", "StaticText3", "Label1"},
                {}};
    // The locator's row, hidden at design.
    if (row->liveTest->locator) return {{}, {"VALLM", "Label1"}};
    return {};
}

void ClearSimpleRecorder(const DeviceActionContext& ctx, std::string_view model,
                         uint8_t command) {
    if (!ConfirmMemoryClear(ctx)) return;
    if (!OpenCommandPort(kLineFormat8N1, 1)) {
        PortClose();
        ctx.status(kNoLink);
        return;
    }
    ctx.status(kClearing);
    // Stays Unanswered unless the exchange sets it, so the text after it has a defined outcome to
    // report.
    ClearOutcome outcome = ClearOutcome::Unanswered;
    Exchange(ctx, kClearing, [&](ProgressChannel& p) {
        outcome = ClearMemoryExchange(command, ClearTimingOf(model, SimpleClearTiming()), &p);
    });
    PortClose();
    ctx.status(ClearOutcomeText(outcome, kSimpleClearTexts));
}

// Nothing returned means the user declined; a port that did not open returns the no-link text. The
// caller needs the two apart, because only the second is a failure.
std::optional<std::string> ClearDefectoscope(const DeviceActionContext& ctx,
                                             std::string_view model) {
    if (!AskClearMemory()) {
        ctx.status(kMemoryNotCleared);
        return std::nullopt;
    }

    std::string result = kNoLink;
    if (OpenCommandPort(kLineFormat8N1, 1)) {
        ctx.status("Очистка памяти... ");
        ClearOutcome outcome = ClearOutcome::Unanswered;
        Exchange(ctx, "Очистка памяти... ", [&](ProgressChannel& p) {
            outcome = ClearMemoryExchange(
                kTwoStepClear, ClearTimingOf(model, DefectoscopeClearTiming()), &p);
        });
        result = ClearOutcomeText(outcome, kDefectoscopeClearTexts);
        PortClose();
    }
    ctx.status(result);
    return result;
}

void ClearDefectoscopeBeforeItsWindow(const DeviceActionContext& ctx, std::string_view model) {
    // A declined clear counts as information, like a successful one; every other outcome is a
    // warning. Success is recognised by comparing the text, so ClearDefectoscope must go on
    // returning the cleared text unchanged.
    const std::optional<std::string> result = ClearDefectoscope(ctx, model);
    // The window that opens next covers the status bar: the outcome is
    // told where the user is looking before it opens.
    if (!result || *result == kDefectoscopeClearTexts.cleared)
        Io().message(ctx.parent, "Сообщение", result.value_or(kMemoryNotCleared),
                     MessageKind::Information);
    else
        ShowWarning(ctx.parent, *result);
}

// Two separate port sessions: one reads the clock for the dialog, the other writes after OK, so
// the port is not held while the user thinks. Cancelling returns true and the live test still
// follows; so does a missing answer, after a warning. Only a non-zero answer byte under
// Acknowledgement gives false.
bool SetGaugeClock(const DeviceActionContext& ctx, GaugeClockCheck check) {
    auto* dialog = new TTIMEDEV(nullptr);
    std::unique_ptr<TTIMEDEV> owner(dialog);

    bool opened = false;
    std::optional<GaugeClock> device;
    Exchange(ctx, "Чтение времени прибора", [&](ProgressChannel&) {
        // The gauge needs a moment after the port settles before it answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(ActionTimeouts().clockSettleMs));
        opened = OpenCommandPort(kLineFormat8N1, 1);
        if (opened) device = ReadGaugeClock();
        PortClose();
    });
    if (!opened) ctx.status(kNoLink);
    // Said where the user looks: the instrument's row stays empty.
    if (!device) dialog->DeviceStatus->setText(Q(kNoLink));
    if (device) {
        dialog->DH->setText(Q(Decimal(device->hour)));
        dialog->DM->setText(Q(Decimal(device->minute)));
        dialog->DS->setText(Q(Decimal(device->second)));
        dialog->DD->setText(Q(Decimal(device->day)));
        dialog->DMO->setText(Q(Decimal(device->month)));
        dialog->DY->setText(Q(Decimal(device->year)));
    }
    // The computer's time is shown for comparison only; it is taken again at the moment of
    // writing.
    const std::tm now = LocalNow();
    dialog->CH->setText(Q(Decimal(now.tm_hour)));
    dialog->CM->setText(Q(Decimal(now.tm_min)));
    dialog->CS->setText(Q(Decimal(now.tm_sec)));
    dialog->CD->setText(Q(Decimal(now.tm_mday)));
    dialog->CMO->setText(Q(Decimal(now.tm_mon + 1)));
    dialog->CY->setText(Q(Decimal(now.tm_year + 1900)));

    if (dialog->ShowModal() != kModalOk) return true;
    std::optional<uint8_t> ack;
    std::optional<GaugeClock> shown;
    std::tm set{};
    std::chrono::steady_clock::duration readBackAfter{};
    if (OpenCommandPort(kLineFormat8N1, 1)) {
        Exchange(ctx, "Установка времени прибора", [&](ProgressChannel&) {
            // The instrument is set from the computer's clock at this moment,
            // not from the fields the user may have edited.
            set = LocalNow();
            // Taken before the write, so the measured span covers the write and the read together
            // and is never shorter than the time the instrument's clock had to run.
            const auto start = std::chrono::steady_clock::now();
            ack = WriteGaugeClock(set);
            if (check == GaugeClockCheck::ReadBack) {
                shown = ReadGaugeClock();
                readBackAfter = std::chrono::steady_clock::now() - start;
            }
        });
    }
    PortClose();
    // The live test opens over the main window next, so a clock left unset
    // is told in a message as well as in the status bar.
    const auto warn = [&](const std::string& status, const std::string& message) {
        ctx.status(status);
        ShowWarning(ctx.parent, message);
    };
    // If the port did not open, both ack and shown are still empty and the first test below
    // reports the clock as not set.
    if (check == GaugeClockCheck::ReadBack) {
        // What the instrument answers to the write says nothing; the clock
        // read back says whether it took the time.
        if (!shown) {
            warn(kNoLink, ack ? kClockNotChecked : kClockNotSet);
            return true;
        }
        if (const std::optional<std::string> differs = ClockDiffers(*shown, set, readBackAfter)) {
            warn(*differs, *differs);
            return true;
        }
        ctx.status("Время прибора установлено");
        return true;
    }
    if (!ack) {
        warn(kNoLink, kClockNotSet);
        return true;
    }
    // A refusal keeps the live test from following.
    if (*ack != 0) {
        ctx.status("Ошибка установки времени прибора");
        return false;
    }
    ctx.status("Время прибора установлено");
    return true;
}

void SetUpDepthRecorder(const DeviceActionContext& ctx) {
    if (!ConfirmMemoryClear(ctx)) return;
    if (!OpenCommandPort(kLineFormat8N1, 1)) {
        PortClose();
        ctx.status(kNoLink);
        return;
    }
    // Also the outcome when the quantisation step is not accepted: the depth and the clear are
    // then skipped and the status bar tells of no link.
    DepthClearOutcome outcome = DepthClearOutcome::NoAnswer;
    if (Io().askYesNo(ctx.parent, "Сообщение", "Установить глубину ?", YesNoDefault::Yes)) {
        // The step travels as one byte in tenths of a centimetre: 50 is shown as 5.0, and 255
        // gives the upper limit of 25.5. Without an answer the field keeps what the dialog put
        // there.
        const std::optional<uint8_t> step = ReadQuantisationStep();
        auto dialog = std::make_unique<TSETDEPTH>(nullptr);
        if (step) {
            char text[32];
            std::snprintf(text, sizeof text, "%5.1f", *step * 0.1);
            dialog->SENS->setText(text);
        }
        dialog->ShowModal();
        // The texts are copied out before the dialog is destroyed on the next lines.
        const std::string depthText = dialog->DEPTH->text().left(127).toStdString();
        const std::string stepText = dialog->SENS->text().left(127).toStdString();
        dialog.reset();
        const std::optional<DepthSetting> setting = ParseDepthSetting(depthText, stepText);
        // Unusable input ends the procedure before anything is written: the memory stays as it
        // was, and the port must be closed here because the common close below is not reached.
        if (!setting) {
            PortClose();
            ShowWarning(ctx.parent,
                        "Глубина должна быть числом метров не меньше 0, шаг квантования - "
                        "числом сантиметров от 0.1 до 25.5");
            return;
        }
        // The step goes first and the depth follows as a count of steps, after a pause spent on
        // the worker so that the window does not freeze.
        if (SendQuantisationStep(setting->stepTenths)) {
            ctx.status(kRecorderClearing);
            Exchange(ctx, kRecorderClearing, [&](ProgressChannel& p) {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(ActionTimeouts().depthRecorderPauseMs));
                outcome = SendDepthAndClear(setting->steps, &p);
            });
        }
    } else {
        ctx.status(kRecorderClearing);
        Exchange(ctx, kRecorderClearing,
                 [&](ProgressChannel& p) { outcome = ClearDepthRecorder(&p); });
    }
    PortClose();
    switch (outcome) {
        case DepthClearOutcome::Cleared:
            ctx.status("Память очищена");
            break;
        case DepthClearOutcome::Failed:
            ctx.status("Ошибка очистки памяти");
            break;
        case DepthClearOutcome::NoAnswer:
            ctx.status(kNoLink);
            break;
    }
}

// The port stays open through the whole dialog loop. Each write is checked by reading the number
// back: if 17 was typed and 12 comes back, the dialog returns showing 12, until the numbers agree
// or the user cancels. Cancelling still returns true.
bool ProgramDielectricNumber(const DeviceActionContext& ctx) {
    if (!OpenCommandPort(kLineFormat8E1, uint8_t(PortUsbAdapter))) {
        PortClose();
        ctx.status(kNoLink);
        return false;
    }
    auto dialog = std::make_unique<TInputNumber>(nullptr);
    InputNumber = dialog.get();
    uint8_t current = ReadDielectricNumber(kDielectricFirstReadMs);
    for (;;) {
        dialog->NUMBER->setText(QString::number(current));
        if (dialog->ShowModal() != kModalOk) break;
        const std::optional<uint8_t> typed =
            ParseDielectricNumber(dialog->NUMBER->text().left(127).toStdString());
        if (!typed) {
            ShowWarning(ctx.parent, "Номер прибора - целое число от 0 до 255");
            continue;
        }
        WriteDielectricNumber(*typed);
        current = ReadDielectricNumber(kDielectricCheckReadMs);
        if (current == *typed) break;
    }
    PortClose();
    return true;
}

void RunSurvey(const DeviceActionContext&, SurveyFamily family) {
    if (SurveyInstrument(family).surveyWindow.toolClock) ShowToolClockDialog();
    ActionWindows().liveSurvey(family);
}

void RunDeviceAction(const DeviceActionContext& ctx, std::string_view model) {
    DeviceActionWindows& windows = ActionWindows();
    // Null only for an unknown type, which takes the None branch; the other cases use the row
    // without testing it.
    const Instrument* row = FindInstrument(model);
    switch (ChooseDeviceBranch(model)) {
        case DeviceBranch::None:
            break;
        case DeviceBranch::InfraredReader:
            ClearSimpleRecorder(ctx, model, kInfraredClear);
            break;
        case DeviceBranch::Gauge:
            // Only a type whose live test has a clock is asked to set it, and a refused time ends
            // the action here.
            if (row->liveTest && row->liveTest->clock &&
                !SetGaugeClock(ctx, GaugeClockCheck::Acknowledgement))
                break;
            windows.gaugeLiveTest(GaugeLiveTestControls(model));
            break;
        case DeviceBranch::DepthRecorder:
            SetUpDepthRecorder(ctx);
            break;
        case DeviceBranch::Flowmeter:
            windows.flowmeterLiveTest();
            break;
        case DeviceBranch::Tevo42:
            // The result is dropped because the ReadBack check returns true on every path; the
            // live test opens even after a warning.
            SetGaugeClock(ctx, GaugeClockCheck::ReadBack);
            windows.tevo42LiveTest();
            break;
        case DeviceBranch::FelA:
            ClearDefectoscopeBeforeItsWindow(ctx, model);
            // The set-up window computes the free memory from it.
            DeviceMemorySize = *row->memorySize;
            DeviceRecordSize = 0;
            windows.felaSetup();
            break;
        case DeviceBranch::FelNmAd:
            ClearDefectoscopeBeforeItsWindow(ctx, model);
            // Both sizes are set before the editor opens. The row must hold a memory size, as it
            // is read without a test.
            DeviceMemorySize = *row->memorySize;
            DeviceRecordSize = 0;
            windows.scenarioEditor();
            break;
        case DeviceBranch::Defectoscope:
            ClearDefectoscope(ctx, model);
            break;
        case DeviceBranch::Gamma:
            // Needs both the type's own flag and the command-line option; either one alone leaves
            // the buttons off.
            windows.gammaLiveTest(row->photomultiplier && HasOption("/pel32m-feu"));
            break;
        case DeviceBranch::Lof3T:
            RunSurvey(ctx, SurveyFamily::Lof3T);
            break;
        case DeviceBranch::Lof3S:
            RunSurvey(ctx, SurveyFamily::Lof3S);
            break;
        case DeviceBranch::Veron:
            RunSurvey(ctx, SurveyFamily::Veron);
            break;
        case DeviceBranch::DielectricMeter:
            // Only a port that would not open skips the clear. The clear then opens the port
            // again, as its line format differs from the one used for the number.
            if (HasOption("/pnd") && !ProgramDielectricNumber(ctx)) break;
            ClearSimpleRecorder(ctx, model, kTwoStepClear);
            break;
        case DeviceBranch::Keb6:
            RunSurvey(ctx, SurveyFamily::Keb6);
            break;
        case DeviceBranch::Keb7:
            RunSurvey(ctx, SurveyFamily::Keb7);
            break;
    }
}
