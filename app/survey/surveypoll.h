#pragma once
// The poll threads of a live survey: once per new second of the clock they
// read the instrument's live registers, convert them and hand one sample to
// the window's thread. They never touch the object tree or a widget: the
// window appends the sample to its series (ApplySurveySample), and ВЕРОН's
// calibration tables reach the thread as a snapshot the window takes.
//
// A thread keeps off the port while SurveyPause is set, leaves its loop when
// its stop token is set or SurveyStop becomes 1, and writes 0 into SurveyStop
// as it leaves. Every wait inside observes the stop and is bounded, so a
// thread asked to stop leaves within about one Modbus try.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/surveyfamily.h"
#include "link/surveyflags.h"

// A calibration table as the thread converts through it: the records of a
// float series (index = code, value = physical value) in index order and the
// series' null value.
struct SurveyTable {
    std::vector<std::pair<float, float>> points;
    float nullValue = std::numeric_limits<float>::quiet_NaN();
    // The value at x, interpolated between neighbours and extrapolated along
    // the first and last pair, as the float series answers in mode 2; the null
    // value outside a table without points or on a segment with a null end.
    float ValueAt(float x) const;
};

// ВЕРОН's calibration tables of one window. A pressure record holds the Tp
// code it applies at and its pressure curve (none when the record holds none).
struct SurveyTables {
    std::optional<SurveyTable> tp, t, gamma, dielectric;
    bool hasPressure = false;
    std::vector<std::pair<float, std::optional<SurveyTable>>> pressure;
    bool Complete() const { return tp && t && gamma && dielectric && hasPressure; }
};

// The pressure through the table of pressure curves at Tp code k and P code
// c; nothing when a record it needs holds no curve (the caller keeps the
// previous pressure then).
std::optional<float> VeronPressure(const SurveyTables& tables, float k, float c);

// Negative or not-a-number pressure becomes 0 unless all is set ("/all").
float ClampPressure(float p, bool all);

// One cycle's outcome: a measurement, or only a notice when the cycle
// measured nothing (no point is added then).
struct SurveySample {
    int64_t time = 0;  // seconds since 1970: the sample's place on the time axis
    // Channel test and value, in the family's order.
    std::vector<std::pair<const char*, float>> values;
    // ВЕРОН: the coil-decay values of this cycle, one a channel.
    std::vector<float> coil;
    // Value-list rows (key, text).
    std::vector<std::pair<std::string, std::string>> rows;
    // What the window should tell in its status line (empty: nothing).
    std::string notice;
};

struct SurveyPollSetup {
    SurveyFamily family = SurveyFamily::Keb6;
    bool all = false;  // "/all": negative pressures are kept
    // Called on the poll thread with each sample; must only queue it.
    std::function<void(SurveySample)> deliver;
    // ВЕРОН: a fresh snapshot of the window's tables, taken on the window's
    // thread; may return null when none came within its own bound.
    std::function<std::shared_ptr<const SurveyTables>(std::stop_token)> tables;
    // Counts the thread's cycles and its turns held by a pause (may be null).
    SurveyTurns* turns = nullptr;
};

// The family routines. Each runs until stop.
void PollLof3S(std::stop_token stop, const SurveyPollSetup& setup);
void PollLof3T(std::stop_token stop, const SurveyPollSetup& setup);
void PollKeb6(std::stop_token stop, const SurveyPollSetup& setup);
void PollKeb7(std::stop_token stop, const SurveyPollSetup& setup);
void PollVeron(std::stop_token stop, const SurveyPollSetup& setup);
// The routine of setup.family.
void PollSurvey(std::stop_token stop, const SurveyPollSetup& setup);

// Bounds of ВЕРОН's status waits on register 0x0600. Settable for tests.
inline std::chrono::milliseconds VeronReadyBound{5000};
inline std::chrono::milliseconds VeronMeasureSleep{600};

// The status line text when ВЕРОН stays busy past the bound.
inline constexpr const char* kVeronBusyNotice = "Прибор не готов к измерению";
// The status line text of a cycle whose reads failed: it adds no point, and
// the next cycle that reads again takes the text away.
inline constexpr const char* kNoLinkNotice = "Нет связи с прибором";

// ВЕРОН's channel tests, in the order a series is classified by its name.
// "ЛМкатушка" names only a multi-channel series.
inline constexpr std::array<const char*, 21> kVeronChannelOrder = {
    "T,ед.ацп",    "Tp,ед.ацп", "P,ед.ацп", "U,В",      "Tp,C",       "T,C",       "P,МПа",
    "Nизм",        "Nоп",       "ГК,ед",    "ГК,мкР/ч", "I,A",        "ЛМкатушка", "Диэлькометр,ед",
    "Диэлькометр", "Время",     "TPKOLIBR", "TKOLIBR",  "DIELKOLIBR", "GKKOLIBR",  "PRESSESKOLIBR"};

// The channel of the time series and the name piece that excludes a series from it.
inline constexpr const char* kTimeChannel = "Время";
inline constexpr const char* kDeviceTimeChannel = "Время прибора";
