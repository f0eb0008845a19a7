#pragma once
// The windows that the device actions open: the live-test windows, the
// defectoscopes' set-up and scenario windows and the live survey. Each is
// reached through one named entry here. The program's live-survey entry opens
// the survey window; its other entries open nothing. Tests replace entries to
// see which window an action opened.

#include <functional>
#include <string>
#include <vector>

// The Modbus-generation families surveyed live (all but Dielectric).
#include "base/surveyfamily.h"
#include "livetest/gaugecontrols.h"

struct DeviceActionWindows {
    // "Проверка и калибровка прибора" with the named controls hidden and
    // shown; modal.
    std::function<void(const GaugeControls& controls)> gaugeLiveTest;
    // The flowmeter's and the ТЕВО-42's live-test windows; modal.
    std::function<void()> flowmeterLiveTest;
    std::function<void()> tevo42LiveTest;
    // The gamma live-test window, its photomultiplier buttons shown or hidden.
    std::function<void(bool photomultiplierButtons)> gammaLiveTest;
    // "Настройка прибора" of the ФЕЛ-А, after its set-up was read twice.
    std::function<void()> felaSetup;
    // "Сценарий работы прибора" of the ФЕЛ-НМ-АД, after its program was read.
    std::function<void()> scenarioEditor;
    // The live survey "Опрос прибора в реальном времени" of a family, from its
    // start time to the end of its poll thread.
    std::function<void(SurveyFamily family)> liveSurvey;
};

// The app-wide entries.
DeviceActionWindows& ActionWindows();
// Puts the program's own entries back.
void ResetActionWindows();
