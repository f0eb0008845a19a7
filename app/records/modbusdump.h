#pragma once
// The memory dump of the Modbus pressure-temperature tools (ЛОФ3-С, ЛОФ3-Т,
// КЕБ6, КЕБ7), walked into runs of samples. The dump is a walk of start
// headers and fixed-size data records; every start header opens a recording
// run with its own measurement schedule, which builds the time axis. The
// survey windows that show the runs are made above (survey/dumpconverters.h).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/dumpprogress.h"

enum class DumpFamily { Lof3S, Lof3T, Keb6, Keb7 };

// One data record, decoded; x is minutes since the start of the window.
struct DumpSample {
    float x = 0;
    uint32_t pressureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    float voltage = 0;             // volts
    float pressure = 0;            // MPa, negative values floored to 0 unless kept
    uint16_t temperatureCode = 0;  // not in ЛОФ3-С records
    float temperature = 0;         // not in ЛОФ3-С records
    uint16_t locator = 0;          // КЕБ7 only
};

// One survey window's worth of samples.
struct DumpRun {
    uint16_t deviceNumber = 0;
    long double startSeconds = 0;  // local start time (ЛОФ3 only), 0 otherwise
    bool hasRunTime = false;       // the instrument keeps its run time in minutes
    uint32_t headerRunTime = 0;    // minutes, from the header that opened the run
    long double runTimeEnd = 0;    // minutes after the last sample
    std::string runTimeText;       // runTimeEnd as "%u:%02u:%02u"
    std::vector<DumpSample> samples;
};

struct DumpOptions {
    bool divide = true;                 // every start header opens a new run ("/nodiv" clears it)
    bool keepNegativePressure = false;  // "/all"
};

// Walks the dump. A record is converted only when it lies wholly inside the
// dump; a start header that does not fit ends the walk. Records before the
// first start header go nowhere; without dividing, a dump that does not begin
// with a start header gives no run. progress hears of the bytes walked.
std::vector<DumpRun> ParseDump(DumpFamily family, std::span<const uint8_t> dump,
                               const DumpOptions& options, const DumpProgress& progress = {});

// "%u:%02u:%02u": days, hours and minutes of a count of minutes.
std::string FormatRunTime(uint32_t minutes);
