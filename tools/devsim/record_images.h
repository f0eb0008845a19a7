#pragma once
// Memory images of the instruments of the single-byte protocol, built from a
// stated signal so that a test puts in the codes it then expects in the
// converted curves: gauge dumps (a header record with the instrument number,
// measurement records of known codes, separators where the tool began a new
// recording, the ЛОФ-И and ЛОФ-И2 heads), the memories of ТЕВО-42, the
// flowmeter, the noise meter, ДОНК-5.2 and the gamma tools, a plain signal
// for the defectoscopes, and the 256-byte calibration table the older
// instruments keep, built from a list of its records.
//
// The layouts are written out here from the instruments' side, independently
// of the program's decoders. Records hold big-endian codes (the noise meter's
// little-endian ones); the table holds little-endian numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "devsim/memory_images.h"

namespace devsim {

// One measurement of a gauge.
struct GaugeSample {
    uint32_t pressureCode = 0;  // 24 bits
    uint16_t temperatureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    uint8_t voltage = 0;
    uint16_t locator = 0;  // the ДОНК models
};

// How a gauge lays out its memory.
enum class GaugeLayout {
    Keb,   // 8-byte records: P24, T16, TP16, U8 (КЕБ, ЛОФ models)
    Donk,  // 10-byte records: the same and the locator L16 (ДОНК models)
    Goz,   // 3-byte records: U8, T16
};

// A separator: a record of 0x11 bytes before sample beforeSample, followed by
// the skipped block of the model (ЛОФ-И 336 bytes, ЛОФ-И2 344, КЕБ3-150 8,
// ДОНК and ДОНК-5 one record, ДОНК-3 20, others none). The block is filler
// unless given: a ЛОФ-И2 recording's head after its first record (bytes 8 to
// 351 of LofHead, with the recording's own start), or for ГОЗ the rest of
// the new recording's header (GozHeader from byte 3).
struct GaugeSeparator {
    size_t beforeSample = 0;
    size_t skippedBytes = 0;
    std::vector<uint8_t> block{};  // when not empty, the block itself (skippedBytes unused)
};

struct GaugeImage {
    GaugeLayout layout = GaugeLayout::Keb;
    uint8_t number = 0;
    size_t numberOffset = 7;    // where the number lies (ГОЗ: 5, the last header byte)
    size_t headerExtra = 0;     // bytes between the header record and the first record
    std::vector<uint8_t> head;  // when not empty, replaces header record and extra (ЛОФ-И, ГОЗ)
    std::vector<GaugeSample> samples;
    std::vector<GaugeSeparator> separators;
};

// ГОЗ's header, which begins every recording: five 0x11 and the number. Its
// first record follows at byte 6.
std::vector<uint8_t> GozHeader(uint8_t number);

size_t GaugeRecordBytes(GaugeLayout layout);
// One record as the gauge stores it.
std::vector<uint8_t> GaugeRecord(GaugeLayout layout, const GaugeSample& sample);

// The dump: the header (or head), the records with their separators, and one
// record more at the end, as a memory read ends (the conversion does not take
// the last whole record).
std::vector<uint8_t> GaugeDump(const GaugeImage& image);

// Two well surveys as an autonomous gauge records them in one recording,
// switched on at the surface of the first well and off after the second:
// down to 2000 m with a stop every 500 m, three hours at the bottom while
// the pressure builds up, back up with the same stops; half an hour at the
// surface; down to 1200 m with a stop every 400 m, two hours at the bottom,
// back up. The temperatures follow the depth with a lag, the battery sags,
// the locator kicks at every casing joint passed. The codes are those the
// gauges' own calibration table (DefaultCalibrationTable) turns into the
// stated values, inside its points.
struct GaugeSurveyPoint {
    float minute = 0;
    float depth = 0;                // m
    float pressure = 0;             // MPa
    float temperature = 0;          // °C
    float pressureTemperature = 0;  // °C, the pressure sensor's
};

struct GaugeSurvey {
    // The schedule the records were taken by (after a few quicker ones, one
    // every 20 s) as the instrument answers it: the period bytes and the 24
    // count bytes.
    std::array<uint8_t, 8> periods{};
    std::array<uint8_t, 24> counts{};
    std::vector<GaugeSample> samples;
    std::vector<GaugeSurveyPoint> stated;  // what each sample measured
};

// tenths: the periods count tenths of a second (ГОЗ).
const GaugeSurvey& GaugeSurveys(bool tenths = false);
// The sample the surveys hold at minute: the last one taken by then.
const GaugeSample& GaugeSurveySampleAt(float minute);

// The codes of the gauges' calibration table: temperature codes 1000 to 2000
// for 0 to 100 °C; pressure codes 10000 to 30000 for 0 to 20 MPa at 0 °C and
// 0 to 40 MPa at 100 °C of the pressure sensor, straight lines between.
uint16_t GaugeTemperatureCode(double celsius);
uint32_t GaugePressureCode(double mpa, double sensorCelsius);

// The head of a ЛОФ-И (344 bytes) or ЛОФ-И2 (352 bytes) recording: 8-byte
// records whose first byte is not used, holding the periods, the counts, the
// calibration table, the model flag at 344 (not 0 for ЛОФ-И) and, for ЛОФ-И2,
// the BCD start time at 345..351 (seconds, minutes, hours, unused, day,
// month, year). The number lies at byte 7.
std::vector<uint8_t> LofHead(bool lofI2, uint8_t number, const std::array<uint8_t, 8>& periods,
                             const std::array<uint8_t, 24>& counts,
                             const std::array<uint8_t, 256>& calibration,
                             const std::array<uint8_t, 7>& bcdStart = {});

// The seven start bytes the dated tools write: seconds, minutes, hours, an
// unused byte, day, month and the year's last two digits, each in BCD.
std::array<uint8_t, 7> StartBytes(const BcdTime& start);

// ТЕВО-42: 22-byte records, big-endian codes. Every recording begins with a
// header record: bytes 0..3 0x11 (so a new recording reads as a separator at
// a record position), the BCD start at 12..18, the instrument number at 21.
struct TevoSample {
    uint32_t pressureCode = 0;  // 24 bits
    uint16_t temperatureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    int16_t locator = 0;
    uint32_t dielectric1 = 0;  // 24 bits, the reference channel
    uint32_t dielectric2 = 0;  // 24 bits, the measuring channel
    uint32_t gammaCode = 0;    // 24 bits
    uint16_t resistivityCode = 0;
    uint8_t voltage = 0;  // tenths of a volt
};

// A further recording starting before sample beforeSample: its header record.
struct TevoStart {
    size_t beforeSample = 0;
    std::array<uint8_t, 7> start{};
    uint8_t number = 0;
};

struct TevoImage {
    uint8_t number = 0;
    std::array<uint8_t, 7> start{};  // StartBytes of the first recording
    std::vector<TevoSample> samples;
    std::vector<TevoStart> starts;
};

std::vector<uint8_t> TevoRecord(const TevoSample& sample);
std::vector<uint8_t> TevoHeader(const std::array<uint8_t, 7>& start, uint8_t number);
// The header, the records and the further recordings' headers; every record
// is converted, the last one too.
std::vector<uint8_t> TevoDump(const TevoImage& image);

// A well survey as ТЕВО-42 records it, a record a second (its periods are
// all 1 s): five minutes at the surface, down to 1500 m at 40 m/min with a
// five-minute stop every 500 m, an hour at the bottom while the pressure
// builds up, back up with the same stops, five minutes at the surface. The
// pressure and the temperatures follow the depth as in the gauges' surveys;
// gamma rises in the shale beds passed; the well holds oil above 600 m and
// water below, which the resistivity and the dielectric ratio tell apart;
// the locator kicks at every casing joint passed; the battery sags. Every
// code lies inside the points of the tool's table (TevoSurveyTable,
// models_bytememory.h), which turns it into the stated value.
struct TevoSurveyPoint : GaugeSurveyPoint {
    float gamma = 0;         // µR/h
    float resistivity = 0;   // ohm·m
    float permittivity = 0;  // the dielectric table's value of the ratio
};

struct TevoSurvey {
    std::array<uint8_t, 24> counts{};  // the 24 count bytes: every record in the first interval
    std::vector<TevoSample> samples;
    std::vector<TevoSurveyPoint> stated;  // what each sample measured
};

const TevoSurvey& TevoWellSurvey();

// The codes of that table besides the gauges' (GaugeTemperatureCode,
// GaugePressureCode): gamma 1000 a µR/h from 0 to 60000, resistivity 100 +
// 40 an ohm·m from 100 to 4100, and the dielectric ratio from 1 (2) to 3
// (80).
uint32_t TevoGammaCode(double microRoentgenPerHour);
uint16_t TevoResistivityCode(double ohmMetres);
double TevoPermittivity(double ratio);

// The flowmeter: a 24-byte header (0x11 at 0, 6, 12 and 18, so a new
// recording reads as a separator; the number at 5, the byte the title of a
// whole read takes at 7), then 6-byte big-endian records.
struct FlowSample {
    uint16_t voltage = 0;  // hundredths of a volt
    uint16_t locator = 0;
    int16_t spinner = 0;  // spinner count of the period
};

struct FlowImage {
    uint8_t number = 0;       // header byte 5
    uint8_t titleNumber = 0;  // header byte 7
    std::vector<FlowSample> samples;
    std::vector<size_t> starts;  // a further recording's header before these samples
};

// A flowmeter's log past five stations, one record every 10 s: the tool
// stands six minutes at 1000, 1020, 1040, 1060 and 1080 m, moves 20 m down
// at 10 m/min between them, and is pulled back up to 1000 m at 20 m/min.
// Standing, the spinner turns with the flow left at that depth (less the
// deeper, past the inflows); moving, the cable speed adds or takes away.
// The depth recorder logged the same run, a sample every 2 s from the same
// start, so that the stops show on the loaded depth curve.
struct FlowStation {
    float depth = 0;  // m
    float fromMinute = 0, toMinute = 0;
    float rpm = 0;  // the spinner while standing, revolutions per minute
};

struct FlowSurvey {
    std::array<uint8_t, 8> periods{};
    std::array<uint8_t, 24> counts{};
    std::vector<FlowSample> samples;
    std::vector<FlowStation> stations;
    std::vector<double> depthEveryTwoSeconds;  // m
};

const FlowSurvey& FlowmeterSurvey();

std::vector<uint8_t> FlowRecord(const FlowSample& sample);
std::vector<uint8_t> FlowDump(const FlowImage& image);

// The noise meter: a 40-byte header (the number at 7), then 11-byte
// little-endian records. A further recording begins with a record whose
// first 7 bytes are 0x11 and 21 bytes the conversion does not read.
struct NoiseSample {
    uint8_t voltage = 0;  // 0.04 V units
    uint16_t locator = 0;
    std::array<uint16_t, 4> bands{};  // 200, 600, 1000 and 2000 Hz levels
};

struct NoiseImage {
    uint8_t number = 0;
    std::vector<NoiseSample> samples;
    std::vector<size_t> starts;
};

std::vector<uint8_t> NoiseRecord(const NoiseSample& sample);
std::vector<uint8_t> NoiseDump(const NoiseImage& image);

// ДОНК-5.2 writes a stream, each channel at its own period, following a
// schedule of eight intervals. Every start writes the marker (eight 0x11)
// and a 313-byte header: the number, the schedule (8 entries of 7 bytes:
// duration in seconds as u24 big-endian, then the periods of the pressure,
// temperature, locator and voltage samples, 0 = not recorded) and the
// 256-byte calibration table; in the first recording these lie at dump
// offsets 8, 9 and 65. In second s of an interval (from 0 to its duration)
// every channel whose period divides s writes its sample, in the order
// pressure (P24 and the pressure-sensor temperature T16), temperature (16),
// locator (16), voltage (8), big-endian. After every seven 0x11 or seven 0xFF
// in a row of the header and the stream the tool writes a 0x00, so that data
// never looks like a marker.
struct Donk52Interval {
    uint32_t duration = 0;  // seconds, 24 bits
    uint8_t pressurePeriod = 0;
    uint8_t temperaturePeriod = 0;
    uint8_t locatorPeriod = 0;
    uint8_t voltagePeriod = 0;
};

using Donk52Schedule = std::array<Donk52Interval, 8>;

// The values the channels measure at second k of a recording, counted over
// all its intervals from 0 (pressureCode, temperatureCode,
// pressureTemperatureCode, voltage and locator of the sample).
using Donk52Signal = std::function<GaugeSample(uint32_t second)>;

struct Donk52Recording {
    uint8_t number = 0;
    Donk52Schedule schedule{};
    std::array<uint8_t, 256> calibration{};
    Donk52Signal signal;
    // The recording stops after this many seconds (the tool was switched off
    // or started anew), wherever the schedule stands.
    uint32_t seconds = UINT32_MAX;
};

// The schedule as the header holds it (56 bytes).
std::array<uint8_t, 56> Donk52ScheduleBytes(const Donk52Schedule& schedule);
// The byte length of an interval: 5 (D / pP) + 2 (D / pT) + 2 (D / pL) +
// D / pU, a term 0 when its period is 0.
uint32_t Donk52IntervalBytes(const Donk52Interval& interval);
// The bytes after the marker, unstuffed: header and stream of one recording.
std::vector<uint8_t> Donk52Recorded(const Donk52Recording& recording);
// The memory: each recording's marker, then its bytes stuffed.
std::vector<uint8_t> Donk52Dump(const std::vector<Donk52Recording>& recordings);
// The tool's stuffing of data bytes: a 0x00 after every seven 0x11 or seven
// 0xFF in a row.
std::vector<uint8_t> Donk52Stuffed(const std::vector<uint8_t>& data);

// The gamma tools. ПЕЛ-32 and ПЕЛ-32М: a 10-byte header (0x11 at 0 and 5,
// the number at 4, the byte the title of a whole read takes at 9), then
// 5-byte records: an unused byte, the count code u24 big-endian, the voltage
// in tenths of a volt. ГК: a 4-byte header (0x11 at 0, 1 and 2, the number at
// 3), then 4-byte records: the code, the voltage. A further recording begins
// with a header of the same form, which the conversion steps over as a
// separator. The memory holds records of the intervals whose bit in the
// flags byte is set only; the counts and flags go with the read's count
// block.
struct GammaSample {
    uint32_t code = 0;  // 24 bits
    uint8_t voltage = 0;
};

struct GammaImage {
    bool gk = false;  // ГК's layout, else ПЕЛ-32's
    uint8_t number = 0;
    uint8_t titleNumber = 0;  // ПЕЛ-32: header byte 9
    std::vector<GammaSample> samples;
    std::vector<size_t> starts;
};

std::vector<uint8_t> GammaHeader(bool gk, uint8_t number, uint8_t titleNumber);
std::vector<uint8_t> GammaRecord(bool gk, const GammaSample& sample);
std::vector<uint8_t> GammaDump(const GammaImage& image);
// The 25 bytes command 9 answers: eight counts u24 little-endian and the
// flags byte (bit i: interval i records gamma).
std::array<uint8_t, 25> GammaCountBlock(const std::array<uint32_t, 8>& counts, uint8_t flags);

// The defectoscopes' memory as a plain signal: bytes that never hold a run
// of 0x11, the number at numberOffset, and runs of 0x11 of the given length
// where a further recording begins.
struct SeparatorRun {
    size_t at = 0;
    size_t length = 0;
};

struct SignalImage {
    size_t bytes = 0;
    uint8_t number = 0;
    size_t numberOffset = 7;  // ФЕЛ-НМ-АД: 8
    std::vector<SeparatorRun> separators;
};

// Byte k of the signal (without number and separators): a pattern that runs
// through every byte value but 0x11.
uint8_t SignalByte(size_t k);
std::vector<uint8_t> SignalDump(const SignalImage& image);

// The magnetic defectoscopes' frames. Every number little-endian: P u24 at
// 1, T u16 at 4, TP u16 at 6, then the probe values as signed 24-bit
// numbers. ФЕЛ-А and ФЕЛ-НМ-АС (152 bytes) hold two half-samples of 16 (or
// 15 and H as u24) big-probe and 8 small-probe values at 8 and 80; ФЕЛ-ОРП
// and ФЕЛ-ОРП1 (170 bytes) one of 27 and 27 at 8 and 89.
enum class FelLayout { FelA, FelNmAs, Orp };

struct FelHalfSample {
    std::vector<int32_t> big;  // as many as the layout holds; missing ones 0
    std::vector<int32_t> small;
    uint32_t h = 0;  // ФЕЛ-НМ-АС
};

struct FelFrame {
    uint32_t pressureCode = 0;  // 24 bits
    uint16_t temperatureCode = 0;
    uint16_t pressureTemperatureCode = 0;
    std::array<FelHalfSample, 2> halves{};  // the ОРП models: the first only
};

// The tool's setup as ФЕЛ-А keeps it at byte 8 of the dump's header: delay
// 1, work time 1 (u24 seconds), channels 1, delay 2, work time 2, channels 2.
struct FelSetup {
    uint32_t delay1 = 0;
    uint32_t work1 = 0;
    uint8_t channels1 = 7;
    uint32_t delay2 = 0;
    uint32_t work2 = 0;
    uint8_t channels2 = 0;
};

// Seven 0x11 at byte offset of what would be frame beforeFrame's place: the
// bytes before it are filler, the frames go on 24 bytes after its first 0x11.
struct FelSeparator {
    size_t beforeFrame = 0;
    size_t offset = 0;
};

struct FelImage {
    FelLayout layout = FelLayout::FelA;
    uint8_t number = 0;
    FelSetup setup{};  // written for every layout; the program reads it for ФЕЛ-А
    std::vector<FelFrame> frames;
    std::vector<FelSeparator> separators;
};

size_t FelFrameBytes(FelLayout layout);
std::vector<uint8_t> FelFrameImage(FelLayout layout, const FelFrame& frame);
// The 24-byte header, four frames of zeros the conversion does not take, the
// frames with their separators, and one frame of zeros more at the end (the
// conversion stops before the last whole frame).
std::vector<uint8_t> FelDump(const FelImage& image);
// The byte the dump of FelDump holds frame k at (no separators before it).
size_t FelFrameOffset(FelLayout layout, size_t k);

// ФЕЛ-НМ-АД: a program of 4 tasks × 74 bytes (a 6-byte header with the
// delay and the cycle count as u24 big-endian, then four 17-byte scenarios:
// flags, the big coil's and the small coil's settings: mode, pump ms, first
// and last point, the observation offset as s32 little-endian).
struct FelNmAdCoil {
    uint8_t mode = 0;  // low nibble: maximum current; high nibble: maximum gain
    uint8_t pumpMs = 0;
    uint8_t first = 1;
    uint8_t last = 1;
    int32_t offset = 0;  // µs
};

struct FelNmAdScenario {
    uint8_t flags = 0;  // bit 0 big coil, bit 1 small coil, bit 2 temperature and pressure
    FelNmAdCoil big{};
    FelNmAdCoil small{};
};

struct FelNmAdTask {
    uint32_t delay = 0;
    uint32_t cycles = 0;
    std::array<FelNmAdScenario, 4> scenarios{};
};

using FelNmAdProgram = std::array<FelNmAdTask, 4>;

// What one scenario of one cycle measures: the values of the programmed
// points (first to last, a value for each), the currents and H, the codes.
struct FelNmAdSample {
    std::vector<int32_t> big;  // missing ones 0
    uint16_t ib = 0;
    uint16_t h = 0;
    std::vector<int32_t> small;
    uint16_t is = 0;
    uint32_t pressureCode = 0;  // 24 bits
    uint16_t pressureTemperatureCode = 0;
    uint16_t temperatureCode = 0;
};

using FelNmAdSignal = std::function<FelNmAdSample(size_t task, uint32_t cycle, size_t scenario)>;

struct FelNmAdImage {
    uint8_t number = 0;
    FelNmAdProgram program{};
    FelNmAdSignal signal;
    // The stream is cut after this many of its bytes (unstuffed), as when the
    // memory ended inside a cycle.
    std::optional<size_t> streamBytes;
};

// A plain signal: frame k's probes decay from 100000 + 1000 k over their
// channels, the codes rise with k.
FelFrame FelSignalFrame(size_t k);
// One task of cycles cycles of scenario 1, both coils on all their points and
// the codes; the values decay from 100000 + cycle over the points.
FelNmAdImage FelNmAdSignalImage(uint8_t number, uint32_t cycles);

// A run past a few defects, for trying the viewer: what a coil reads in
// channel channel (of channels) at place at of a run of length places. The
// reading decays over the channels and drifts slowly along the run; around
// a few places it rises or falls, in some channels of one coil or of both,
// as a collar, a hole or a patch of metal loss would make it.
int32_t DefectReading(bool big, size_t channel, size_t channels, size_t at, size_t length);
// Frame k of frames of such a run (both half-samples read the same place).
FelFrame FelDefectFrame(size_t k, size_t frames);
// FelNmAdSignalImage's program, its cycles reading such a run.
FelNmAdImage FelNmAdDefectImage(uint8_t number, uint32_t cycles);

std::array<uint8_t, 296> FelNmAdProgramBytes(const FelNmAdProgram& program);
// The stream as the program produces it, unstuffed: per task, cycle and
// scenario with a flag set, the big coil (values s24, IB u16, H u16), the
// small coil (values, IS u16), the codes (P u24, TP u16, T u16).
std::vector<uint8_t> FelNmAdStream(const FelNmAdImage& image);
// The memory: 8 header bytes, the number at 8, the program at 9, the stream
// stuffed from 305.
std::vector<uint8_t> FelNmAdDump(const FelNmAdImage& image);

// Records of the in-device calibration table.
// Kind 7: the pressure keys after it are raw codes.
std::vector<uint8_t> TableRawKeys();
// A length record of kinds 6, 5, 4 (unsigned tenths) and 1, 3 (signed
// tenths): points of {code, value in tenths}.
std::vector<uint8_t> TablePoints(uint8_t kind,
                                 std::initializer_list<std::pair<uint16_t, int>> points);
// A counted temperature record (kind low nibble 1 or 3, n = the points).
std::vector<uint8_t> TableCountedPoints(uint8_t kind,
                                        std::initializer_list<std::pair<uint16_t, int16_t>> points);
// A pressure length record: key (tenths of °C, or a raw code after kind 7),
// start, step and 24-bit codes.
std::vector<uint8_t> TablePressure(int key, uint16_t start, uint8_t step,
                                   std::initializer_list<uint32_t> codes);
// A counted pressure record: 12-bit start and 12-bit step.
std::vector<uint8_t> TableCountedPressure(int key, uint16_t start, uint16_t step,
                                          std::initializer_list<uint32_t> codes);
// The 256-byte table of the records in order, zero after them; records that
// do not fit are cut at byte 256.
std::array<uint8_t, 256> DeviceTable(std::initializer_list<std::vector<uint8_t>> records);
std::array<uint8_t, 256> DeviceTable(const std::vector<std::vector<uint8_t>>& records);

}  // namespace devsim
