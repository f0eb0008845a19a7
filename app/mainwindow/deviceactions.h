#pragma once
// "Прибор": the one service action of the current device type: the branch
// column of the instrument table (a Latin spelling takes its twin's branch);
// a type with no branch does nothing.
//
// The procedures ask their questions on the caller's thread; exchanges that
// can take longer than about a second run on a worker under a progress window.
// Each leaves the port closed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instrumentcolumns.h"  // DeviceBranch: a column of the instrument table
#include "mainwindow/deviceactionwindows.h"

class QWidget;

// The branch of a device type.
DeviceBranch ChooseDeviceBranch(std::string_view model);

// Where a procedure shows its outcome and whom its windows belong to.
struct DeviceActionContext {
    QWidget* parent = nullptr;
    // The main window's status bar.
    std::function<void(const std::string&)> status = [](const std::string&) {};
};

// Runs the branch of model.
void RunDeviceAction(const DeviceActionContext& ctx, std::string_view model);

// The controls of "Проверка и калибровка прибора" hidden and shown for a
// gauge type.
GaugeControls GaugeLiveTestControls(std::string_view model);

// Memory clear of the simple recorders with a command byte, after "Предупреждение".
// The clears take model's own facts (ClearTimingOf): a final 0 is confirmed
// by its memory length read, where it has one.
void ClearSimpleRecorder(const DeviceActionContext& ctx, std::string_view model, uint8_t command);
// Memory clear of the defectoscopes after "Очистка памяти": the outcome, also
// shown in the status bar; nothing when the user did not answer "Да" (the
// status bar then says kMemoryNotCleared, as after "Нет" to the question of
// the simple recorders).
std::optional<std::string> ClearDefectoscope(const DeviceActionContext& ctx,
                                             std::string_view model);
// The same for the types whose set-up window opens next (ФЕЛ-А, ФЕЛ-НМ-АД),
// with the outcome, a declined clear's too, also in a message box, since
// that window covers the status bar.
void ClearDefectoscopeBeforeItsWindow(const DeviceActionContext& ctx, std::string_view model);
// How a set of the older gauges' clock is judged.
enum class GaugeClockCheck {
    // By the byte the gauge answers: 0 took the time, another refused it
    // (ЛОФ-И2).
    Acknowledgement,
    // By the clock read back (ТЕВО-42, whose answer byte means nothing).
    ReadBack,
};
// The older gauges' clock in "Время"; false when the gauge refused the new
// time by its answer, so the live test must not follow.
bool SetGaugeClock(const DeviceActionContext& ctx, GaugeClockCheck check);
// The depth recorder: depth and quantisation step, or only a memory clear.
void SetUpDepthRecorder(const DeviceActionContext& ctx);
// The dielectric meter's number in "Введите число"; false when the port
// could not be opened.
bool ProgramDielectricNumber(const DeviceActionContext& ctx);
// The live survey of a family: for the ЛОФ3 tools the clock dialog first.
void RunSurvey(const DeviceActionContext& ctx, SurveyFamily family);
