/*
 * Turns one record's dump into curves in a viewer window. ConvertDeviceRecord prepares the
 * calibration tables, the viewer and a RecordClock, then hands over to the converter that the
 * model's walk selects. The table-based converters in this unit follow one rhythm: walk the dump
 * on the calling thread, copy the tables and find the curves on the window thread, calibrate and
 * prepare the points off it, then return to it to take the points, drop the tables and fit. The
 * calibration tables are shared global objects found by name, so they must be built before a
 * converter runs and may go only after it has read them. The record is never written to here
 * during a conversion; what changed comes back in ConversionResult, and ApplyTo writes it.
 */
#include "records/convertdevicerecord.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/curvefill.h"
#include "records/defectoscopeconvert.h"
#include "records/devreadtables.h"
#include "records/donk52records.h"
#include "records/fitcurve.h"
#include "records/flowrecords.h"
#include "records/gammarecords.h"
#include "records/gaugerecords.h"
#include "records/recordclock.h"
#include "records/tevorecords.h"
#include "records/viewerfills.h"

namespace {

// "Преобразовано %u из %u" of the byte offset, and its percentage of the
// dump when the dump has a hundredth.
class ConversionProgress {
  public:
    // Keeps only a reference to the channel, so the channel must outlive this object.
    ConversionProgress(WindowChannel& channel, uint32_t length)
        : channel_(channel), length_(length) {}

    // For a dump of 2162688 bytes a hundredth is 21626, so offset 1081344 gives position 50 and
    // the full length gives 100. In UTF-8 the text takes at most 53 bytes with two ten-digit
    // numbers, which fits the buffer.
    void Report(size_t offset) {
        char text[64];
        std::snprintf(text, sizeof text, "Преобразовано %u из %u", unsigned(offset), length_);
        channel_.SetText(text);
        // A dump shorter than 100 bytes has a hundredth of 0; the test then skips the division and
        // only the text moves.
        if (const uint32_t hundredth = length_ / 100) channel_.SetPosition(int(offset / hundredth));
    }
    // The walk is over: nothing left to show.
    void Clear() {
        channel_.SetText("");
        channel_.SetPosition(0);
    }
    WindowChannel& Channel() { return channel_; }

  private:
    WindowChannel& channel_;
    uint32_t length_;
};

// The viewer's curves of a conversion, each found once by its full name; a
// curve the viewer did not make is null and gets nothing.
struct GaugeCurves {
    // The curve the others are fitted against. It may be null like the rest, and the others are
    // then fitted without it.
    DATAFLOAT* time;
    DATAFLOAT* locator;
    DATAFLOAT* temperatureCode;
    DATAFLOAT* pressureTemperatureCode;
    DATAFLOAT* pressureCode;
    DATAFLOAT* pressureTemperature;
    DATAFLOAT* temperature;
    DATAFLOAT* pressure;
    DATAFLOAT* voltage;
};

// Curves live among named objects, and the viewer's prefix after "&" tells the same curve of two
// open viewers apart. The name must match character for character, or the result is null. The
// callers here do this lookup on the window thread.
DATAFLOAT* ViewerCurve(const RecordViewerWindow& viewer, const char* name) {
    return FindNamedAs<DATAFLOAT>(std::string(name) + "&" + viewer.ViewPrefix());
}

// Where the records the time curve shows lie in the dump, kept for an excerpt
// of the record when the walk stepped over separators (otherwise each record
// follows the one before it).
void KeepRecordOffsets(RecordViewerWindow& viewer, uint32_t separators,
                       const std::vector<uint32_t>& offsets) {
    // The list is set in both cases, so an empty one tells the viewer that the records follow one
    // another without gaps.
    viewer.SetRecordOffsets(separators > 0 ? offsets : std::vector<uint32_t>{});
}

// The gauges: the walk into plain arrays and the calibrated values off the
// window's thread, then the viewer's curves take their records there; the
// tables go once they are used; the curves are fitted, and a calibrated
// curve that got no point is deleted.
void ConvertGaugeRecord(const DeviceRecord& record, RecordViewerWindow& viewer,
                        const Instrument& model, RecordClock& clock, size_t pressureCount,
                        long double startMinutes, ConversionProgress& progress,
                        ConversionBuffers& buffers) {
    // The samples live in the caller's buffers, not in this function, so their memory can serve
    // the next conversion too. The spans taken below point into them, so nothing may refill the
    // buffers before the curves are prepared.
    GaugeSamples& s = buffers.gauge;
    WalkGaugeDump(
        record.Dump(), record.RecordSize, model, clock,
        [&](size_t offset) { progress.Report(offset); }, s);
    // Declared outside the closure because the window thread fills them and this thread reads them
    // straight after. That depends on OnWindowThread returning only when the closure has run, as
    // does every capture by reference here.
    GaugeTables tables;
    ViewerFills fills;
    progress.Channel().OnWindowThread([&] {
        tables = GaugeTablesOf(kDevReadSuffix, pressureCount);
        KeepRecordOffsets(viewer, s.separators, s.offsets);
        // These are the same nine names that are prepared below; a curve added to one list has to
        // be added to the other.
        fills.Find(viewer, {"ЛМ", "TPАЦП", "TP", "PАЦП", "P", "U", "Время", "TАЦП", "T"});
    });
    GaugeValues& v = buffers.gaugeValues;
    CalibrateGauge(s, tables, v);
    // One time array serves all the channels: index k is the same record in each of them.
    const std::span<const float> m(s.minutes);
    fills.Prepare("ЛМ", m, s.locator);
    fills.Prepare("TPАЦП", m, s.pressureTemperatureCode);
    fills.Prepare("TP", m, v.pressureTemperature);
    fills.Prepare("PАЦП", m, s.pressureCode);
    fills.Prepare("P", m, v.pressure);
    fills.Prepare("U", m, s.voltage);
    // The time curve is time against itself: a record at minute 12.5 has 12.5 as both its time and
    // its value.
    fills.Prepare("Время", m, s.minutes);
    fills.Prepare("TАЦП", m, s.temperatureCode);
    fills.Prepare("T", m, v.temperature);
    progress.Channel().OnWindowThread([&] {
        // The points must be in the curves before the element counts are read below, or calibrated
        // curves with data would look empty and be deleted.
        fills.Take();
        GaugeCurves c{
            ViewerCurve(viewer, "Время"), ViewerCurve(viewer, "ЛМ"),   ViewerCurve(viewer, "TАЦП"),
            ViewerCurve(viewer, "TPАЦП"), ViewerCurve(viewer, "PАЦП"), ViewerCurve(viewer, "TP"),
            ViewerCurve(viewer, "T"),     ViewerCurve(viewer, "P"),    ViewerCurve(viewer, "U")};

        // Calibration finished before this step, and nothing below reads the tables.
        DeleteDevReadTables();
        viewer.RequestRedraw();

        // Label type 2 goes with gauges whose records carry a date, 1 with the others. model.gauge
        // is read without a test, so a row with the Gauge walk has to have it set.
        const char typeDrawA = model.gauge->dated ? 2 : 1;
        // The time curve is fitted first and against nothing, since the others are then fitted
        // against it.
        if (c.time) FitCurveToViewer(viewer, *c.time, nullptr, startMinutes, typeDrawA);
        // The loop goes over the addresses of the fields, not the curves, so that a field can be
        // recognised by its address and set to null after its curve is deleted.
        for (DATAFLOAT** curve :
             {&c.locator, &c.temperatureCode, &c.pressureTemperatureCode, &c.pressureCode,
              &c.pressureTemperature, &c.temperature, &c.pressure, &c.voltage}) {
            if (!*curve) continue;
            const bool calibrated =
                curve == &c.pressureTemperature || curve == &c.temperature || curve == &c.pressure;
            // A count of one still means no point. Only the three calibrated curves are dropped
            // this way; the raw codes, the locator and the voltage are fitted even when empty.
            if (calibrated && (*curve)->NumbElements() <= 1) {
                delete_OBJ(*curve);
                *curve = nullptr;
                continue;
            }
            FitCurveToViewer(viewer, **curve, c.time, startMinutes, typeDrawA);
        }
    });
}

// What the fitting does with a curve that got no point.
enum class WhenEmpty : uint8_t {
    Fit,     // fitted all the same
    Delete,  // deleted from the viewer
    Hide,    // fitted, then hidden: draw type 2 and titles that do not show
};

// An entry with just a name, such as {"ЛМ"}, takes the default and is fitted even when it is
// empty.
struct FitOf {
    const char* name;
    WhenEmpty empty = WhenEmpty::Fit;
};

// A marker value, distinct from the label types 1 and 2 that the converters pass.
constexpr char kKeepTypeDrawA = -1;

// "Время" first, then the others in order against it, each skipped when the
// viewer lacks it. typeDrawA kKeepTypeDrawA leaves the curves' label type.
void FitCurves(RecordViewerWindow& viewer, std::initializer_list<FitOf> curves,
               long double startMinutes, char typeDrawA) {
    DATAFLOAT* time = ViewerCurve(viewer, "Время");
    auto fit = [&](DATAFLOAT& curve, DATAFLOAT* against) {
        // With the marker, the curve's present label type is read and handed back to the fitting,
        // so the fitting gets the value the curve already had.
        const char type = typeDrawA == kKeepTypeDrawA ? curve.LegParam().TYPEDRAWA : typeDrawA;
        FitCurveToViewer(viewer, curve, against, startMinutes, type);
    };
    if (time) fit(*time, nullptr);
    for (const FitOf& f : curves) {
        // Looked up again for each entry, so no pointer is kept to a curve deleted earlier in the
        // loop.
        DATAFLOAT* curve = ViewerCurve(viewer, f.name);
        if (!curve) continue;
        // Taken before the fitting, so that both outcomes depend on what the walk delivered. As
        // for the gauges, a count of one means no point.
        const bool empty = curve->NumbElements() <= 1;
        if (empty && f.empty == WhenEmpty::Delete) {
            delete_OBJ(curve);
            continue;
        }
        fit(*curve, time);
        if (empty && f.empty == WhenEmpty::Hide) {
            // Written after the fitting, so these values stand whatever the fitting sets. A curve
            // without a block still gets the hidden titles.
            if (DrawBlockFlt* block = curve->Block()) block->TYPEDRAW = 2;
            curve->LegParam().TITLEA = "~ ";
            curve->LegParam().TITLEO = "~ ";
        }
    }
}

// ТЕВО-42: the gauge channels and the locator, gamma, resistivity and the
// dielectric ratio, on a calendar time axis.
void ConvertTevoRecord(const DeviceRecord& record, RecordViewerWindow& viewer, RecordClock& clock,
                       size_t pressureCount, long double startMinutes,
                       ConversionProgress& progress) {
    // The samples belong to this call, unlike the gauges', which go into reusable buffers. The
    // gauge channels sit in s.gauge and share their minutes with the gamma, resistivity and
    // dielectric channels.
    const TevoSamples s =
        WalkTevoDump(record.Dump(), clock, [&](size_t offset) { progress.Report(offset); });
    TevoTables tables;
    ViewerFills fills;
    progress.Channel().OnWindowThread([&] {
        tables = TevoTablesOf(kDevReadSuffix, pressureCount);
        KeepRecordOffsets(viewer, s.gauge.separators, s.gauge.offsets);
        fills.Find(viewer, {"ЛМ", "TPАЦП", "TP", "PАЦП", "P", "U", "ГКАЦП", "ГК", "Время", "TАЦП",
                            "T", "РЕЗАЦП", "РЕЗ", "Д1", "Д2", "Д"});
    });
    const TevoValues v = CalibrateTevo(s, tables);
    const std::span<const float> m(s.gauge.minutes);
    fills.Prepare("ЛМ", m, s.locator);
    fills.Prepare("TPАЦП", m, s.gauge.pressureTemperatureCode);
    fills.Prepare("TP", m, v.gauge.pressureTemperature);
    fills.Prepare("PАЦП", m, s.gauge.pressureCode);
    fills.Prepare("P", m, v.gauge.pressure);
    fills.Prepare("U", m, s.gauge.voltage);
    fills.Prepare("ГКАЦП", m, s.gammaCode);
    fills.Prepare("ГК", m, v.gamma);
    fills.Prepare("Время", m, s.gauge.minutes);
    fills.Prepare("TАЦП", m, s.gauge.temperatureCode);
    fills.Prepare("T", m, v.gauge.temperature);
    fills.Prepare("РЕЗАЦП", m, s.resistivityCode);
    fills.Prepare("РЕЗ", m, v.resistivity);
    fills.Prepare("Д1", m, s.dielectric1);
    fills.Prepare("Д2", m, s.dielectric2);
    fills.Prepare("Д", m, v.dielectric);
    progress.Channel().OnWindowThread([&] {
        fills.Take();
        DeleteDevReadTables();
        viewer.RequestRedraw();
        using W = WhenEmpty;
        // When empty, calibrated curves are deleted, the raw gamma and resistivity codes and the
        // two dielectric channels are hidden, and the ordinary gauge channels stay. The last
        // argument, 2, is the same label type that dated gauges get.
        FitCurves(viewer,
                  {{"ЛМ"},
                   {"TАЦП"},
                   {"TPАЦП"},
                   {"PАЦП"},
                   {"TP", W::Delete},
                   {"T", W::Delete},
                   {"P", W::Delete},
                   {"U"},
                   {"Д1", W::Hide},
                   {"Д2", W::Hide},
                   {"Д", W::Delete},
                   {"ГКАЦП", W::Hide},
                   {"ГК", W::Delete},
                   {"РЕЗАЦП", W::Hide},
                   {"РЕЗ", W::Delete}},
                  startMinutes, 2);
    });
}

// ДОНК-5.2: the stream replayed second by second from the excerpt values,
// which the replay leaves cleared as it uses them.
Donk52ReplayStart ConvertDonk52Record(const DeviceRecord& record, RecordViewerWindow& viewer,
                                      size_t pressureCount, long double startMinutes,
                                      WindowChannel& channel) {
    // The replay starts from the record's four excerpt values and its schedule block, and takes no
    // RecordClock. It reports no offsets either, which is why this converter gets the bare
    // channel.
    const Donk52Samples s = WalkDonk52Dump(record.Dump(), record.RecordScheduleBlock,
                                           {record.ExcerptIntervalBytes, record.ExcerptInterval,
                                            record.ExcerptIntervalLength, record.ExcerptSecond});
    GaugeTables tables;
    ViewerFills fills;
    channel.OnWindowThread([&] {
        tables = GaugeTablesOf(kDevReadSuffix, pressureCount);
        fills.Find(viewer, {"TPАЦП", "TP", "PАЦП", "P", "TАЦП", "T", "ЛМ", "U", "Время"});
    });
    const GaugeValues v = CalibrateDonk52(s, tables);
    // Pressure, temperature, locator and voltage each have their own time array here, so each
    // value array must be paired with the minutes of its own channel. Pressure and its temperature
    // share one.
    const std::span<const float> pm(s.pressureMinutes);
    fills.Prepare("TPАЦП", pm, s.pressureTemperatureCode);
    fills.Prepare("TP", pm, v.pressureTemperature);
    fills.Prepare("PАЦП", pm, s.pressureCode);
    fills.Prepare("P", pm, v.pressure);
    fills.Prepare("TАЦП", std::span<const float>(s.temperatureMinutes), s.temperatureCode);
    fills.Prepare("T", std::span<const float>(s.temperatureMinutes), v.temperature);
    fills.Prepare("ЛМ", std::span<const float>(s.locatorMinutes), s.locator);
    fills.Prepare("U", std::span<const float>(s.voltageMinutes), s.voltage);
    fills.Prepare("Время", std::span<const float>(s.minutes), s.minutes);
    channel.OnWindowThread([&] {
        fills.Take();
        DeleteDevReadTables();
        viewer.RequestRedraw();
        using W = WhenEmpty;
        FitCurves(viewer,
                  {{"ЛМ"},
                   {"TАЦП"},
                   {"TPАЦП"},
                   {"PАЦП"},
                   {"TP", W::Delete},
                   {"T", W::Delete},
                   {"P", W::Delete},
                   {"U"}},
                  startMinutes, 1);
    });
    // The excerpt state after the replay; ApplyTo stores it so that the record matches what was
    // used up.
    return s.excerpt;
}

// The gamma tools: one second a record, the absent intervals' time passing.
void ConvertGammaRecord(const DeviceRecord& record, RecordViewerWindow& viewer,
                        const Instrument& model, const RecordClock& clock, long double startMinutes,
                        ConversionProgress& progress) {
    // The count block gives the schedule, but the interval and counter come from the clock, which
    // has already stepped over the skipped records. Without these two assignments an excerpt would
    // not take up the schedule where the skipped records left it.
    GammaSchedule schedule = GammaScheduleOf(record.RecordCountBlock);
    schedule.interval = clock.Interval();
    schedule.counter = clock.Counter();
    const GammaSamples s =
        WalkGammaDump(record.Dump(), record.RecordSize, model.walk == RecordWalk::Gk, schedule,
                      [&](size_t offset) { progress.Report(offset); });
    // Stays empty when no "ГК" calibration series was built. That curve then gets no points and is
    // deleted in the fitting, while the raw code is still shown.
    std::optional<CalibrationPoints> table;
    ViewerFills fills;
    progress.Channel().OnWindowThread([&] {
        KeepRecordOffsets(viewer, s.separators, s.offsets);
        if (DATAFLOAT* series = FindNamedAs<DATAFLOAT>("ГК" + std::string(kDevReadSuffix)))
            table = CalibrationPointsOf(*series);
        fills.Find(viewer, {"U", "ГКАЦП", "ГК", "Время"});
    });
    const std::span<const float> m(s.minutes);
    fills.Prepare("U", m, s.voltage);
    fills.Prepare("ГКАЦП", m, s.code);
    // The closure indexes s.code by the position in the minutes, so the two arrays must have the
    // same length.
    if (table && s.code.size() == m.size())
        fills.PrepareWith("ГК", m, [&](size_t k) {
            // A code the calibration cannot convert becomes NaN, which marks an entry without a
            // value, so it leaves no point instead of a false reading.
            return ConvertByCalibration(*table, float(s.code[k]))
                .value_or(std::numeric_limits<float>::quiet_NaN());
        });
    fills.Prepare("Время", m, s.minutes);
    progress.Channel().OnWindowThread([&] {
        fills.Take();
        DeleteDevReadTables();
        viewer.RequestRedraw();
        FitCurves(viewer, {{"U"}, {"ГКАЦП"}, {"ГК", WhenEmpty::Delete}}, startMinutes, 1);
    });
}

// The flowmeter: codes and fixed scales, no table; the running-time total
// goes on from the record's. Returns the total after this record.
uint32_t ConvertFlowmeterRecord(const DeviceRecord& record, RecordViewerWindow& viewer,
                                RecordClock& clock, long double startMinutes,
                                ConversionProgress& progress) {
    // The total so far goes in as the starting value and the new one comes back in s.timeTotal.
    // The caller has to apply the result before converting the next record for the count to carry
    // on.
    const FlowSamples s =
        WalkFlowmeterDump(record.Dump(), record.RecordPeriodBlock, clock, record.FlowmeterTimeTotal,
                          [&](size_t offset) { progress.Report(offset); });
    ViewerFills fills;
    progress.Channel().OnWindowThread([&] {
        KeepRecordOffsets(viewer, s.separators, s.offsets);
        fills.Find(viewer, {"U", "Локатор", "Вертушка", "Время"});
    });
    const std::span<const float> m(s.minutes);
    fills.Prepare("U", m, s.voltage);
    fills.Prepare("Локатор", m, s.locator);
    fills.Prepare("Вертушка", m, s.spinner);
    fills.Prepare("Время", m, s.minutes);
    progress.Channel().OnWindowThread([&] {
        fills.Take();
        viewer.RequestRedraw();
        // The marker keeps the label type each curve already has, where the other table of label
        // types passes 1 or 2.
        FitCurves(viewer, {{"U"}, {"Локатор"}, {"Вертушка"}}, startMinutes, kKeepTypeDrawA);
    });
    return s.timeTotal;
}

// The noise meter: shown before its curves are fitted.
void ConvertNoiseRecord(const DeviceRecord& record, RecordViewerWindow& viewer, RecordClock& clock,
                        long double startMinutes, ConversionProgress& progress) {
    const NoiseSamples s =
        WalkNoiseDump(record.Dump(), clock, [&](size_t offset) { progress.Report(offset); });
    ViewerFills fills;
    // The order must match the order of s.bands: band 2 of the samples goes to "F1000".
    const char* bands[] = {"F200", "F600", "F1000", "F2000"};
    progress.Channel().OnWindowThread([&] {
        KeepRecordOffsets(viewer, s.separators, s.offsets);
        fills.Find(viewer, {"U", "Локатор", bands[0], bands[1], bands[2], bands[3], "Время"});
    });
    const std::span<const float> m(s.minutes);
    fills.Prepare("U", m, s.voltage);
    fills.Prepare("Локатор", m, s.locator);
    for (size_t b = 0; b < 4; ++b) fills.Prepare(bands[b], m, s.bands[b]);
    fills.Prepare("Время", m, s.minutes);
    progress.Channel().OnWindowThread([&] {
        fills.Take();
        viewer.ShowRecord();
        viewer.RequestRedraw();
        FitCurves(viewer, {{"U"}, {"Локатор"}, {"F200"}, {"F600"}, {"F1000"}, {"F2000"}},
                  startMinutes, kKeepTypeDrawA);
    });
}

}  // namespace

// A model without a row opens in the DeviceData family. An empty result can therefore come only
// from a row that has no family of its own.
std::optional<ViewerFamily> ViewerFamilyOf(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    return row ? row->viewerFamily : ViewerFamily::DeviceData;
}

// Byte 7 is used for a model without a row. The offset is checked against both the stated dump
// length and the bytes actually held, so a stated length larger than the buffer does not lead to a
// read past its end.
unsigned RecordInstrumentNumber(const DeviceRecord& record) {
    const Instrument* row = FindInstrument(record.ModelName);
    const size_t offset = row ? row->numberOffset : 7;
    if (offset >= record.RecordDumpLength || offset >= record.RecordDump.size()) return 0;
    return record.RecordDump[offset];
}

// Only values that were set are copied, so a conversion that ended early leaves the record as it
// was. The excerpt's interval length is not among the values changed.
void ConversionResult::ApplyTo(DeviceRecord& record) const {
    if (startMinutes) record.RecordStartMinutes = *startMinutes;
    if (excerpt) {
        record.ExcerptIntervalBytes = excerpt->intervalBytes;
        record.ExcerptInterval = excerpt->interval;
        record.ExcerptSecond = excerpt->second;
    }
    if (flowmeterTimeTotal) record.FlowmeterTimeTotal = *flowmeterTimeTotal;
}

std::string ExcerptStartRefusal(const DeviceRecord& record, uint32_t skipRecords) {
    // An excerpt starts after the records skipped, which its instrument's
    // memory held.
    const Instrument* row = FindInstrument(record.ModelName);
    // A model with no known memory size gets the largest of the dump buffers as its limit.
    const uint64_t memory = row && row->memorySize ? *row->memorySize : kByteMemoryBufferC;
    // The product is taken in 64 bits, where two 32-bit factors cannot overflow, and a record size
    // of 0 counts as 1. With the limit at 35651584 bytes and records of 12 bytes, 2900000 skipped
    // records (34800000 bytes) pass and 3000000 (36000000 bytes) are refused.
    if (uint64_t(skipRecords) * std::max<uint32_t>(record.RecordSize, 1) <= memory) return {};
    return "Запись не преобразована: вырезка начинается после " + std::to_string(skipRecords) +
           " записей прибора, больше, чем вмещает его память";
}

// The viewer in the result stays null on each early return: a refused excerpt start, a family with
// no viewer, and the ФЕЛ-НМ-АД path. The message tells the first two apart from success.
ConversionResult ConvertDeviceRecord(const DeviceRecord& record, const ConversionOptions& options,
                                     WindowChannel& channel) {
    ConversionResult result;
    const std::string& model = record.ModelName;
    const unsigned number = RecordInstrumentNumber(record);
    size_t pressureCount = 0;
    // Comes before the tables are touched, so a refused record leaves the previous state alone and
    // the clock never has to step through the skipped records.
    result.message = ExcerptStartRefusal(record, options.skipRecords);
    if (!result.message.empty()) return result;
    // ФЕЛ-НМ-АД's records open a viewer per scenario, which its converter
    // makes; the tables built here are left to it.
    const std::optional<ViewerFamily> family = ViewerFamilyOf(model);
    RecordViewerWindow* viewer = nullptr;
    channel.OnWindowThread([&] {
        // The old tables go before the new ones are built, since they are found by name and
        // leftovers could be taken for this record's. The flag is reset here too, so that a value
        // from an earlier conversion does not carry over.
        DeleteDevReadTables();
        KlbRawTemperatureFlag = 0;
        pressureCount = BuildDevReadTables(record, number);
        if (!family) return;
        viewer = MakeRecordViewer(*family, record);
        if (!viewer) {
            // No converter will run to drop the tables just built, so they go here.
            DeleteDevReadTables();
            char text[256];
            std::snprintf(text, sizeof text, kNoViewerText, ViewerFamilyName(*family));
            result.message = text;
            return;
        }
        // The number is one dump byte or 0, so the narrowing loses nothing.
        viewer->SetViewerDeviceNumber(uint16_t(number));
    });
    const Instrument* row = FindInstrument(model);
    // This must precede the viewer test below, because this path has no viewer yet and would
    // otherwise return without converting.
    if (!family && row && row->walk == RecordWalk::FelNmAd) {
        result.message = ConvertFelNmAdRecord(record, pressureCount, options.startMinutes, channel);
        return result;
    }
    if (!viewer) return result;

    // Periods in tenths of a second go 600 to the minute, whole seconds 60: a period of 5 is half
    // a second in the first case and five seconds in the second.
    const bool tenths = row && row->gauge && row->gauge->periodTenths;
    RecordClock clock(record.RecordPeriodBlock, record.RecordCountBlock, tenths ? 600 : 60);
    // Moves the clock itself as well as returning the shifted start, so it has to run before a
    // converter receives the clock.
    const long double start = clock.SkipRecords(options.skipRecords, options.startMinutes);
    // A start of 0 means the record carries no date. The result is then left unset, and ApplyTo
    // does not write a start into the record.
    if (options.startMinutes != 0) result.startMinutes = start;

    ConversionProgress progress(channel, record.RecordDumpLength);
    const RecordWalk walk = row ? row->walk : RecordWalk::None;
    if (walk == RecordWalk::Gauge) {
        // Used only when the caller gave no buffers; it lasts until the end of this branch, after
        // the curves have taken their points.
        ConversionBuffers own;
        ConvertGaugeRecord(record, *viewer, *row, clock, pressureCount, start, progress,
                           options.buffers ? *options.buffers : own);
    } else if (walk == RecordWalk::Flowmeter) {
        result.flowmeterTimeTotal = ConvertFlowmeterRecord(record, *viewer, clock, start, progress);
    } else if (walk == RecordWalk::NoiseMeter) {
        ConvertNoiseRecord(record, *viewer, clock, start, progress);
    } else if (walk == RecordWalk::Tevo42) {
        ConvertTevoRecord(record, *viewer, clock, pressureCount, start, progress);
    } else if (row && IsGammaWalk(*row)) {
        // A test on the row rather than one walk value, because more than one walk goes to this
        // converter, which tells them apart by RecordWalk::Gk.
        ConvertGammaRecord(record, *viewer, *row, clock, start, progress);
    } else if (walk == RecordWalk::Donk52) {
        result.excerpt = ConvertDonk52Record(record, *viewer, pressureCount, start, channel);
    } else if (walk == RecordWalk::Defectoscope) {
        // Gets the number of skipped records and the shifted start instead of the clock.
        ConvertDefectoscopeRecord(record, *viewer, row->defectoscope, options.skipRecords,
                                  pressureCount, start, channel,
                                  [&](size_t offset) { progress.Report(offset); });
    }
    // Reached for every walk, also for a model with none, whose viewer is shown without converted
    // curves.
    progress.Clear();

    channel.OnWindowThread([&] {
        viewer->RequestRedraw();
        viewer->ShowRecord();
    });
    // Set only now, so a caller that finds a viewer here knows the conversion ran to its end.
    result.viewer = viewer;
    return result;
}
