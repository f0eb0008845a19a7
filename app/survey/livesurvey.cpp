#include "survey/livesurvey.h"

#include <memory>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace {

int Bcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

TREALTIME_SURVEY_TOOL* MakeWindow(SurveyFamily family, long double start) {
    switch (family) {
        case SurveyFamily::Lof3S:
            return CreateLof3SSurveyWindow(kLiveSurveyTitle, start);
        case SurveyFamily::Lof3T:
            return CreateLof3TSurveyWindow(kLiveSurveyTitle, start);
        case SurveyFamily::Veron:
            return CreateVeronSurveyWindow(kLiveSurveyTitle, start);
        case SurveyFamily::Keb6:
            return CreateKeb6SurveyWindow(kLiveSurveyTitle, start);
        case SurveyFamily::Keb7:
            return CreateKeb7SurveyWindow(kLiveSurveyTitle, start);
        case SurveyFamily::Dielectric:
            break;
    }
    return nullptr;
}

void Show(QWidget* w, bool on) {
    w->setEnabled(on);
    w->setVisible(on);
}

}  // namespace

std::time_t SurveyStartTime(SurveyFamily family) {
    std::time_t t = std::time(nullptr);
    if (!SurveyInstrument(family).surveyWindow.toolClock) return t;
    std::vector<uint8_t> c;
    if (ModbusReadRegisters(1, 0x1025, 4, c, ModbusTriesFew) != 0 || c.size() != 8) return t;
    std::tm tm{};
    tm.tm_sec = Bcd(c[0]);
    tm.tm_min = Bcd(c[1]);
    tm.tm_hour = Bcd(c[2]);
    tm.tm_mday = Bcd(c[4]);
    tm.tm_mon = Bcd(c[5]) - 1;
    tm.tm_year = Bcd(c[6]) + 100;
    tm.tm_isdst = -1;
    const std::time_t made = std::mktime(&tm);
    return made == std::time_t(-1) ? t : made;
}

TREALTIME_SURVEY_TOOL* StartLiveSurvey(SurveyFamily family) {
    const Instrument& row = SurveyInstrument(family);
    const bool readAtStart = row.calibration.readAtStart;
    if (row.surveyWindow.toolClock) PortOpenLazily(kLineFormat8E1, 0);
    const std::time_t start = SurveyStartTime(family);
    TREALTIME_SURVEY_TOOL* w = MakeWindow(family, static_cast<long double>(start));
    if (!w) return nullptr;
    if (!readAtStart) w->TIMER_REDRAW_GRAPH_BOX->start();
    Show(w->AddDepthAction, false);
    Show(w->LinkDepthAction, false);
    if (!row.surveyWindow.depthRuns) Show(w->SAVE2LAS, false);
    PortClose();
    const bool klb = HasOption("/klb");
    for (QWidget* c : {static_cast<QWidget*>(w->CalibrArray), static_cast<QWidget*>(w->CALIBRPROG),
                       static_cast<QWidget*>(w->CALIBRREAD)})
        Show(c, klb);
    // A family without a calibration image (the dielectric meter) has a "ЧК"
    // that only says so, which is for a press of the button, not for the
    // opening of the window.
    if (SurveyCalibrationRead && (readAtStart || klb) && row.calibration.image != ImageFamily::None)
        SurveyCalibrationRead(*w);
    w->StartSurveyPolling();
    if (readAtStart) w->TIMER_REDRAW_GRAPH_BOX->start();
    return w;
}

void RunLiveSurvey(SurveyFamily family) {
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(family));
    if (!w) return;
    w->exec();
    // Closing stopped and joined the thread; a window ended some other way
    // is stopped here, before anything of it is deleted. The window forgets
    // itself as the latest one when it is deleted.
    w->FormClose();
    w.reset();
    PortClose();
}
