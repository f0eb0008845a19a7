#include "mainwindow/dumpconverters.h"

#include <QApplication>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/bigendian.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "mainwindow/dielectricdump.h"
#include "mainwindow/memoryreadout.h"
#include "mainwindow/verondump.h"
#include "mainwindow/zultmain.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace {

// Where a tool keeps its header fields. Inside a header the bytes at
// multiples of the record size are not part of any field, so some fields are
// split around them: every field is a list of byte offsets, most significant
// first.
struct Layout {
    size_t record;       // data record size
    size_t header;       // start header size
    size_t marker;       // leading 0x11 bytes of a start header
    size_t device;       // u16 device number
    bool periodLowOnly;  // only the second byte of each period field counts
    std::array<std::array<int, 2>, 8> periods;
    std::array<std::array<int, 4>, 8> counts;
    std::array<int, 6> bcd;  // seconds, minutes, hours, day, month, year; -1 when none
    int runTime;             // u32 minutes, -1 when none
};

const Layout& LayoutOf(DumpFamily family) {
    static const Layout lof3s{
        10,
        80,
        8,
        8,
        false,
        {{{11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 21}, {22, 23}, {24, 25}, {26, 27}}},
        {{{28, 29, 31, 32},
          {33, 34, 35, 36},
          {37, 38, 39, 41},
          {42, 43, 44, 45},
          {46, 47, 48, 49},
          {51, 52, 53, 54},
          {55, 56, 57, 58},
          {59, 61, 62, 63}}},
        {71, 72, 73, 75, 76, 77},
        -1};
    static const Layout lof3t{
        16,
        80,
        14,
        14,
        false,
        {{{17, 18}, {19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 33}}},
        {{{34, 35, 36, 37},
          {38, 39, 40, 41},
          {42, 43, 44, 45},
          {46, 47, 49, 50},
          {51, 52, 53, 54},
          {55, 56, 57, 58},
          {59, 60, 61, 62},
          {63, 65, 66, 67}}},
        {69, 70, 71, 73, 74, 75},
        76};
    static const Layout keb6 = [] {
        Layout l = lof3t;
        l.periodLowOnly = true;
        l.bcd = {-1, -1, -1, -1, -1, -1};
        return l;
    }();
    static const Layout keb7{
        18,
        90,
        16,
        16,
        true,
        {{{19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}, {33, 34}}},
        {{{35, 37, 38, 39},
          {40, 41, 42, 43},
          {44, 45, 46, 47},
          {48, 49, 50, 51},
          {52, 53, 55, 56},
          {57, 58, 59, 60},
          {61, 62, 63, 64},
          {65, 66, 67, 68}}},
        {-1, -1, -1, -1, -1, -1},
        86};
    switch (family) {
        case DumpFamily::Lof3S:
            return lof3s;
        case DumpFamily::Lof3T:
            return lof3t;
        case DumpFamily::Keb6:
            return keb6;
        case DumpFamily::Keb7:
            break;
    }
    return keb7;
}

unsigned Bcd(uint8_t b) {
    return unsigned(b >> 4) * 10 + (b & 0x0F);
}

bool IsStartHeader(const uint8_t* p, size_t available, size_t marker) {
    if (available < marker) return false;
    for (size_t i = 0; i < marker; ++i)
        if (p[i] != 0x11) return false;
    return true;
}

// Local time of the header's BCD date, seconds since 1970.
long double StartSeconds(const uint8_t* h, const Layout& l) {
    if (l.bcd[0] < 0) return 0;
    std::tm tm{};
    tm.tm_sec = int(Bcd(h[l.bcd[0]]));
    tm.tm_min = int(Bcd(h[l.bcd[1]]));
    tm.tm_hour = int(Bcd(h[l.bcd[2]]));
    tm.tm_mday = int(Bcd(h[l.bcd[3]]));
    tm.tm_mon = int(Bcd(h[l.bcd[4]])) - 1;
    tm.tm_year = int(Bcd(h[l.bcd[5]])) + 100;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == std::time_t(-1) ? 0 : static_cast<long double>(t);
}

struct Schedule {
    std::array<uint32_t, 8> periods{};
    std::array<uint32_t, 8> counts{};
};

Schedule ReadSchedule(const uint8_t* h, const Layout& l) {
    Schedule s;
    for (int i = 0; i < 8; ++i) {
        const auto& f = l.periods[size_t(i)];
        s.periods[size_t(i)] = l.periodLowOnly ? h[f[1]] : (uint32_t(h[f[0]]) << 8) | h[f[1]];
        uint32_t c = 0;
        for (int b : l.counts[size_t(i)]) c = (c << 8) | h[b];
        s.counts[size_t(i)] = c;
    }
    return s;
}

}  // namespace

std::string FormatRunTime(uint32_t minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", minutes / 1440, (minutes / 60) % 24,
                  minutes % 60);
    return text;
}

std::vector<DumpRun> ParseDump(DumpFamily family, const uint8_t* dump, size_t length,
                               const DumpOptions& options, const DumpProgress& progress) {
    const Layout& l = LayoutOf(family);
    std::vector<DumpRun> runs;
    if (!dump) return runs;
    DumpRun* run = nullptr;
    Schedule schedule;  // all periods 0 before the first header: such records do not move x
    size_t interval = 0;
    uint32_t taken = 0;
    float x = 0;
    uint32_t runTime = 0;
    bool firstHeaderSeen = false;
    uint16_t firstDevice = 0;
    size_t p = 0;
    DumpProgressMeter meter(progress, length);
    while (p < length) {
        meter.At(p);
        const size_t available = length - p;
        const uint8_t* at = dump + p;
        if (IsStartHeader(at, available, l.marker)) {
            // A header cut off by the end of the dump carries no usable
            // schedule; nothing after it can be a whole record either.
            if (available < l.header) break;
            const uint16_t device = uint16_t(BigEndian(at + l.device, 2));
            if (!firstHeaderSeen) firstDevice = device, firstHeaderSeen = true;
            runTime = l.runTime >= 0 ? BigEndian(at + l.runTime, 4) : 0;
            if (p == 0 || options.divide) {
                runs.emplace_back();
                run = &runs.back();
                x = 0;
                run->deviceNumber = family == DumpFamily::Lof3S ? firstDevice : device;
                run->startSeconds = StartSeconds(at, l);
                run->hasRunTime = l.runTime >= 0;
                run->headerRunTime = runTime;
                run->runTimeEnd = runTime;
            }
            schedule = ReadSchedule(at, l);
            interval = 0;
            taken = 0;  // a new run starts its first interval afresh
            p += l.header;
            continue;
        }
        if (available < l.record) break;  // a partial tail is never read
        if (taken >= schedule.counts[interval] && interval < 7) ++interval, taken = 0;
        if (run) {
            DumpSample s;
            s.x = x;
            s.pressureCode = BigEndian(at, 3);
            s.pressureTemperatureCode = uint16_t(BigEndian(at + 3, 2));
            s.voltage = float(at[5]) * 0.1f;
            s.pressure = BigEndianFloat(at + 6);
            if (s.pressure < 0 && !options.keepNegativePressure) s.pressure = 0;
            if (l.record >= 16) {
                s.temperatureCode = uint16_t(BigEndian(at + 10, 2));
                s.temperature = BigEndianFloat(at + 12);
            }
            if (l.record >= 18) s.locator = uint16_t(BigEndian(at + 16, 2));
            run->samples.push_back(s);
        }
        x += float(schedule.periods[interval]) / 60.0f;
        if (run && run->hasRunTime) run->runTimeEnd = static_cast<long double>(runTime) + x;
        ++taken;
        p += l.record;
    }
    for (DumpRun& r : runs)
        if (r.hasRunTime)
            r.runTimeText = FormatRunTime(
                r.runTimeEnd > 0 && r.runTimeEnd < 4294967295.0L ? uint32_t(r.runTimeEnd) : 0);
    if (progress) progress(length, length);
    return runs;
}

namespace {

using Preset = TREALTIME_SURVEY_TOOL* (*)(const std::string&, long double);

void FinishWindow(TREALTIME_SURVEY_TOOL* w, std::vector<DATA*>& series) {
    DeleteEmptySeries(series);
    w->show();
    w->Paint();
    QApplication::processEvents();
    w->Plot().Command(PlotCommand::FitIndexCommon);
    w->Paint();
    QApplication::processEvents();
}

void Fill(DumpFamily family, const DumpRun& run, const std::vector<DATA*>& series) {
    const bool lof3 = family == DumpFamily::Lof3S || family == DumpFamily::Lof3T;
    const char* temperature = family == DumpFamily::Lof3T ? "T,C" : "\u0422,\u0421";
    for (DATA* s : series) {
        const std::string name = s->Name();
        auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
        const bool time = has("Время") && !(lof3 && has("Время прибора"));
        const bool pCode = has("P,ед.ацп"), tpCode = has("Tp,ед.ацп"), u = has("U,В"),
                   p = has("P,МПа");
        const bool tCode = family != DumpFamily::Lof3S && has("T,ед.ацп");
        const bool t = family != DumpFamily::Lof3S && has(temperature);
        const bool lm = family == DumpFamily::Keb7 && has("ЛМ");
        for (const DumpSample& d : run.samples) {
            auto put = [&](float v) { s->SetData(&v, d.x); };
            if (pCode) put(float(d.pressureCode));
            if (tpCode) put(float(d.pressureTemperatureCode));
            if (u) put(d.voltage);
            if (p) put(d.pressure);
            if (tCode) put(float(d.temperatureCode));
            if (t) put(d.temperature);
            if (lm) put(float(d.locator));
            if (time) put(d.x);
        }
    }
}

void Convert(TZULTMAIN* main, DumpFamily family, Preset preset, const uint8_t* dump,
             uint32_t length, const std::string& caption) {
    DumpOptions options;
    options.divide = !HasOption("/nodiv");
    options.keepNegativePressure = HasOption("/all");
    std::vector<DumpRun> runs;
    RunConversion(main, [&](ProgressChannel& channel) {
        runs = ParseDump(family, dump, length, options, ChannelDumpProgress(channel));
    });
    const bool keb = family == DumpFamily::Keb6 || family == DumpFamily::Keb7;
    uint8_t counter = 0;
    TREALTIME_SURVEY_TOOL* previous = nullptr;
    std::vector<DATA*> previousSeries;
    for (const DumpRun& run : runs) {
        if (previous) FinishWindow(previous, previousSeries);
        ++counter;
        char title[16];
        std::snprintf(title, sizeof title, " (%u)", unsigned(counter));
        TREALTIME_SURVEY_TOOL* w = preset(caption + title, run.startSeconds);
        // Nobody waits for the window: it is the user's, and closing deletes it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        SetSurveyRow(w, "Номер прибора", std::to_string(run.deviceNumber));
        w->SetWindowDeviceNumber(run.deviceNumber);
        if (run.hasRunTime) SetSurveyRow(w, "Время наработки прибора", run.runTimeText);
        SetUpViewerWindow(w, keb);
        previousSeries = PlanSeriesOf(w->PlotPlanName(), DATAFLOAT::kClassName, 2);
        Fill(family, run, previousSeries);
        previous = w;
    }
    if (previous) FinishWindow(previous, previousSeries);
    if (runs.empty()) TellNoRuns(main);
}

}  // namespace

void ConvertLof3SDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Lof3S, CreateLof3SSurveyWindow, dump, length, caption);
}
void ConvertLof3TDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Lof3T, CreateLof3TSurveyWindow, dump, length, caption);
}
void ConvertKeb6Dump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                     const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Keb6, CreateKeb6SurveyWindow, dump, length, caption);
}
void ConvertKeb7Dump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                     const std::string& caption, uint16_t) {
    Convert(main, DumpFamily::Keb7, CreateKeb7SurveyWindow, dump, length, caption);
}

namespace {

// A converter of the walked tools as the read-out calls it.
ReadoutConverter DumpConverter(void (*convert)(TZULTMAIN*, const uint8_t*, uint32_t,
                                               const std::string&, uint16_t)) {
    return [convert](const ConvertRequest& r) {
        if (!r.dump) return;
        const uint32_t length = std::min<uint32_t>(r.length, uint32_t(r.dump->size()));
        convert(ZULTMAIN, r.dump->data(), length, r.recordPath.string(), r.deviceNumber);
    };
}

// The function behind each converter the instrument table names.
ReadoutConverter ConverterOf(RecordConverter converter) {
    switch (converter) {
        case RecordConverter::None:
            return {};
        case RecordConverter::Lof3SDump:
            return DumpConverter(ConvertLof3SDump);
        case RecordConverter::Lof3TDump:
            return DumpConverter(ConvertLof3TDump);
        case RecordConverter::Keb6Dump:
            return DumpConverter(ConvertKeb6Dump);
        case RecordConverter::Keb7Dump:
            return DumpConverter(ConvertKeb7Dump);
        case RecordConverter::DielectricDump:
            return DumpConverter(ConvertDielectricDump);
        case RecordConverter::VeronDump:
            return [](const ConvertRequest& r) {
                if (!r.dump) return;
                const uint32_t length = std::min<uint32_t>(r.length, uint32_t(r.dump->size()));
                const uint8_t* image = r.calibration ? r.calibration->data() : nullptr;
                const size_t imageLength = r.calibration ? r.calibration->size() : 0;
                ConvertVeronDump(ZULTMAIN, r.dump->data(), length, r.recordPath.string(),
                                 r.deviceNumber, image, imageLength);
            };
    }
    return {};
}

}  // namespace

void RegisterDumpConverters() {
    for (const Instrument& model : Instruments())
        if (ReadoutConverter converter = ConverterOf(model.converter))
            SetReadoutConverter(model.name, std::move(converter));
}
