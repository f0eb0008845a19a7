#pragma once
// The types of the instrument table's columns (base/instruments.h): how a
// model is found, read, loaded, converted, shown and served. Each names a
// fact the program treats alike for every model that has it; the table says
// which models have it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// ---------------------------------------------------------------------------
// The device search

// A reply to 'V' that names the model: its exact length and its first bytes.
struct IdentReply {
    std::string_view prefix{};
    uint8_t length = 0;
};

// The later probes of the search that recognise a model when 'V' did not.
enum class SearchStep : uint8_t {
    None,
    Stream24,  // 24 bytes to '5'
    Stream69,  // 69 bytes to the second '5'
    Reply16,   // 0x18 answered with 2 bytes, then 9 bytes to 0x16
    ClockT,    // 7 bytes to 't'
    Counter2,  // 0x01, 0x07 and 0x06 answered; 0x01 gave 2 bytes
    Counter1,  // ... 0x01 gave 1 byte
    Depth2,    // woken up, then "DEPTH2" to 'V'
    WakeUp,    // woken up, nothing more
    ReaderU,   // 7 bytes to 'U'
};

// The Modbus identification: the first bytes of registers 0x1015.., asked
// at the model's rate; order: the place of the model among the probes.
struct ModbusIdent {
    std::string_view text{};
    uint8_t order = 0;
};

// ---------------------------------------------------------------------------
// The memory read over the single-byte protocol ("Чтение из прибора" of the
// record dialog)

// Which read the record dialog runs for the model.
enum class MemoryRead : uint8_t {
    None,           // "Память прибора %s не читается из прибора"
    Bytes,          // the exchanges, the dump and the calibration (ByteRead)
    Reader,         // the infrared reader's memory, holding the tools' recordings
    DepthRecorder,  // the depth recorder's dialogue
};

// The dump buffers: the most each instrument's memory can hold (the memory
// sizes of the table).
inline constexpr uint32_t kByteMemoryBufferA = 2162688;   // 0x210000
inline constexpr uint32_t kByteMemoryBufferB = 17825792;  // 0x1100000
inline constexpr uint32_t kByteMemoryBufferC = 35651584;  // 0x2200000

// Where a reply before the dump goes.
enum class ByteReplyTarget : uint8_t {
    Periods,     // RecordPeriodBlock
    Counts,      // RecordCountBlock (a 25th byte of the ДОНК tools: RecordCountExtraByte)
    Setup,       // DefectoscopeSetupBlock
    FlowMarker,  // the flowmeter's 16-bit marker (little-endian)
    FlowTime,    // the flowmeter's 24-bit time (little-endian)
};

struct ByteExchange {
    uint8_t command = 0;
    uint8_t replyBytes = 0;
    ByteReplyTarget target = ByteReplyTarget::Periods;
};

// The title's form after a memory read: "Прибор %s №%d" of the model and one
// dump byte, or ЛОФ-И's "Прибор ЛОФ-И №%d" only when the record is converted
// whole, or the title left as it was.
enum class ByteTitle : uint8_t { ModelAndByte, WholeOnly, Kept };

struct ByteRead {
    std::array<ByteExchange, 4> exchanges{};
    uint8_t exchangeCount = 0;
    bool lengthFourBigEndian = false;   // else three bytes, little-endian
    bool calibration = false;           // command 17 after the dump
    bool recordSizeBeforeRead = false;  // DeviceRecordSize set before the exchanges too
    // ТЕВО-42: the read leaves DeviceRecordSize as it was (the search and the
    // file load set the row's size); its viewer's copy gets the row's size.
    bool keepsRecordSize = false;
    bool periodsOnesBeforeRead = false;  // the eight periods are 1
    bool periodsOnesAfterRead = false;   // periods 0 and 1 are 1
    ByteTitle title = ByteTitle::ModelAndByte;
    // The dump byte of the title; the file load's (FileLoad) names the same
    // byte wherever both title a record.
    uint8_t titleByte = 7;
    // ТЕВО-42: a separator right after the first record drops that record
    // when the memory is cut into parts.
    bool dropsLeadingRecord = false;

    constexpr std::span<const ByteExchange> Exchanges() const {
        return {exchanges.data(), exchangeCount};
    }
    // The bytes of a 9 reply: 24, or 25 with the flags or the extra byte.
    constexpr size_t CountReplyBytes() const {
        for (const ByteExchange& e : Exchanges())
            if (e.target == ByteReplyTarget::Counts) return e.replyBytes;
        return 24;
    }
    constexpr bool Has(ByteReplyTarget target) const {
        for (const ByteExchange& e : Exchanges())
            if (e.target == target) return true;
        return false;
    }
};

// A separator at position i: runLength bytes 0x11 from i, or spacedCount
// bytes 0x11 at i, i + spacing, i + 2 spacing ... (either test when both are
// given). A test that would look past the dump is false. Step 0: the dump is
// never scanned.
struct SeparatorRule {
    uint32_t start = 0;     // first position looked at for the question
    uint32_t cutStart = 0;  // first position looked at when cutting parts
    uint32_t step = 0;
    uint8_t runLength = 0;
    uint8_t spacedCount = 0;
    uint8_t spacing = 0;
};

// The part kinds (DialogMode values) of the record dialog: one recording of a
// split memory or record file saved as a record of its own.
inline constexpr uint8_t kPartLofI = 5;
inline constexpr uint8_t kPartLofI2 = 6;
inline constexpr uint8_t kPartKeb3 = 9;
inline constexpr uint8_t kPartFlowmeter = 11;
inline constexpr uint8_t kPartKeb = 12;
inline constexpr uint8_t kPartLof = 13;
inline constexpr uint8_t kPartNoiseMeter = 14;
inline constexpr uint8_t kPartTevo42 = 15;
inline constexpr uint8_t kPartKeb4 = 16;
inline constexpr uint8_t kPartDonk = 17;
inline constexpr uint8_t kPartFelSetup = 18;
inline constexpr uint8_t kPartFelOrp1 = 20;
inline constexpr uint8_t kPartFelOrpBare = 21;
inline constexpr uint8_t kPartGk = 22;
inline constexpr uint8_t kPartPel32 = 23;
inline constexpr uint8_t kPartGoz = 24;
inline constexpr uint8_t kPartDonk52 = 25;
inline constexpr uint8_t kPartFelNmAd = 26;

// Bytes of the ЛОФ-И and ЛОФ-И2 heads that the conversion does not see.
inline constexpr uint16_t kLofIHeadBytes = 344;
inline constexpr uint16_t kLofI2HeadBytes = 352;
// Where the dated recordings keep their start clock.
inline constexpr uint16_t kTevo42ClockOffset = 12;
inline constexpr uint16_t kLofI2ClockOffset = 345;

// ---------------------------------------------------------------------------
// Record files

// The serial number a loaded "Version2.0" record takes from its dump.
enum class LoadSerial : uint8_t {
    None,
    TitleByte,   // the byte its title names (the gamma tools)
    SignedByte,  // the number byte, as a signed byte (ФЕЛ-НМ-АД)
};

// How a stored "Version2.0" record of the model is taken back.
struct FileLoad {
    // ФЕЛ-НМ-АД: the load leaves DeviceRecordSize as it was (the search and
    // the memory read set the row's 0).
    bool keepsRecordSize = false;
    // The dump byte of the title "Прибор %s №%d"; 0 keeps the path. A record
    // opened from its file reads the title its memory read gave it (ByteRead
    // names the same byte); the flowmeter's file keeps its path.
    uint8_t titleByte = 0;
    // КЕБ: a pair of 0x11 eight apart counts only where the two records'
    // last bytes (o + 7 and o + 15) agree. The memory read does not ask.
    bool pairEqualTail = false;
    LoadSerial serial = LoadSerial::None;
};

// The records of the older fixed-offset layout: how the model's blocks lie.
enum class LegacyLayout : uint8_t {
    Counts,           // calibration, periods, 24 count bytes
    CountsExtra,      // ... and the extra byte (ДОНК)
    CountsWithFlags,  // eight 32-bit counts of 24 bits and the flags (ГК)
    Defectoscope,     // no blocks: the dump right after the length
};

struct LegacyLoad {
    LegacyLayout layout = LegacyLayout::Counts;
    SeparatorRule separator{};
    // The texts that name the model in such a file: its name and Latin twin
    // (when byName), and these.
    bool byName = true;
    std::array<std::string_view, 2> spellings{};
    // The defectoscopes: a record whose bytes 24 and 176 are not both 0 is
    // one of this model, saved in parts of this kind.
    std::string_view bare{};
    uint8_t barePartKind = 0;
};

// ---------------------------------------------------------------------------
// The conversion and the viewers

// How the record's dump becomes curves.
enum class RecordWalk : uint8_t {
    None,           // not converted from single-byte records
    Gauge,          // the gauges' walk (GaugeFacts)
    Tevo42,         // ТЕВО-42's channels on a calendar axis
    Pel32,          // the gamma tools: ПЕЛ-32's layout
    Gk,             // ... ГК's layout
    Flowmeter,      // codes and fixed scales
    NoiseMeter,     // four bands
    Donk52,         // ДОНК-5.2's stream, replayed second by second from its schedule
    Defectoscope,   // the probe frames of DefectoscopeFrames
    FelNmAd,        // ФЕЛ-НМ-АД: its program over its stream, a viewer per scenario
    DepthRecorder,  // the depth and speed curves of the pulse counts
    ReaderImage,    // an infrared reader's memory, holding several tools
};

// How a magnetic defectoscope lays out its frames, and its DAT files.
enum class DefectoscopeFrames : uint8_t {
    None,
    FelA,     // 152-byte frames of two half-samples, 16 + 8 probes
    FelNmAs,  // the same with 15 + 8 probes and H
    Orp,      // 170-byte frames, 27 + 27 probes
    FelNmAd,  // the program's stream
};

// The family of viewer a converted record opens in.
enum class ViewerFamily : uint8_t {
    DeviceData,
    Flowmeter,
    NoiseMeter,
    Defectoscope,
    DepthRecorder,
    ConvertedCurves  // the curves of a loaded LAS file; the last family
};

// The infrared reader's recordings of a tool.
enum class ReaderTool : uint8_t { None, LofI, LofI2 };

// How an excerpt of the model's record is cut (records/excerpt.cpp): what
// the walk meets before the stretch's first record and after its last.
enum class ExcerptRows : uint8_t { None, Records, Defectoscope, Donk52 };

struct ExcerptFacts {
    ExcerptRows rows = ExcerptRows::None;
    // The head kept before the first record: head bytes, and one record of
    // the model's size and its header bytes when headRecord.
    uint16_t head = 0;
    bool headRecord = false;
    // The bytes the walk must find after a record: one record when
    // trailingRecord, and trailingExtra more.
    bool trailingRecord = false;
    uint8_t trailingExtra = 0;
    // How far a record of the converted dump lies before the same record in
    // the record's own dump (the bytes the loader cuts after the first 8).
    uint16_t cut = 0;
    // The excerpt's head clock is stamped with its first record's time; a
    // loaded excerpt's start goes back by the records before it.
    bool stampsClock = false;
};

// The layout of the text export ("Сохранение данных в файл").
enum class TextLayout { None, FelOrp, FelA, Gauge, GaugeClock };

// The curves of the device-data viewer after "Время".
enum class ViewerCurves : uint8_t {
    None,
    Gauge,         // T, P (and the codes with "/all")
    GaugeLocator,  // ... and the locator
    Tevo42,        // the gauge's, the locator, gamma, resistivity, dielectric; dated axis
    Gamma,         // gamma and the battery; no temperature switch
    Goz,           // temperature; no temperature switch
};

// The defectoscope viewer's curve set: its channels and field curves.
enum class DefectoscopeKind : uint8_t { None, FelA, FelNmAs, FelOrp, FelOrp1, FelNmAd };

// The frame layouts of the defectoscopes' DAT files, as the load tells them
// apart (records/datload.h).
enum class DatModel : uint8_t { FelNmAd, FelA, FelOrp1, FelOrp };

// ---------------------------------------------------------------------------
// The survey window's calibrations (the keys K and P, "ЗК" and "ЧК")

// What the key K runs.
enum class KeyCalibrationSet : uint8_t {
    None,
    Dielectric,        // the dielectric calibration
    Pressure,          // the pressure calibration
    // Each when its series is labelled: pressure, dielectric, gamma,
    // temperature.
    LabelledAll,
    // Each when labelled, of the first three label texts only: pressure,
    // temperature.
    LabelledPressureTemperature,
};

// How the pressure calibration writes its file.
enum class PressureGroup : uint8_t { Lof3S, Veron, Keb };

// The layout of the 1024-byte calibration image; None: the family keeps none.
enum class ImageFamily : uint8_t { None, Lof3S, Veron, Keb };

// The table of a point calibration.
enum class PointKind : uint8_t {
    TemperatureVeron,
    TemperatureKeb,
    DielectricMeter,
    DielectricVeron,
    Gamma
};

struct SurveyCalibration {
    KeyCalibrationSet keys = KeyCalibrationSet::None;
    PressureGroup pressure = PressureGroup::Keb;
    ImageFamily image = ImageFamily::None;
    PointKind temperature = PointKind::TemperatureKeb;
    PointKind dielectric = PointKind::DielectricVeron;
    // The key P writes the verification report of the pressure series.
    bool verificationReport = false;
    // A live survey reads the calibration image ("ЧК") before its poll
    // starts even without "/klb", and starts its redraw tick only after.
    bool readAtStart = false;
};

// What the survey window of a family shows and offers.
struct SurveyWindowFacts {
    // Its samples carry coil rows: the window has the decay panel (its plan,
    // the column view "ЛМ", the channel labels and list, the newest row
    // listed at each tick), fits and paints it with the plot, and offers the
    // AGL and DAT saves.
    bool decayPanel = false;
    // "АМ" of a live survey shows the last this many minutes as they come;
    // 0: the whole survey fitted to the window.
    float liveMinutes = 0;
    // Its surveys are runs along depth: the window of a survey file keeps
    // "Г", "ПГ" and the LAS save, a live survey the LAS save.
    bool depthRuns = false;
    // A live survey starts at the tool's clock, read at 8E1, and "Прибор"
    // shows the clock dialog before it.
    bool toolClock = false;
};

// ---------------------------------------------------------------------------
// "Прибор", the live tests and the schedule

// "Прибор": the one service action of a device type.
enum class DeviceBranch {
    None,
    InfraredReader,  // memory clear with 'E'
    Gauge,           // (the gauges with a clock: clock first) live-test window
    DepthRecorder,   // depth set-up and memory clear
    Flowmeter,       // flowmeter live-test window
    Tevo42,          // clock, then its live-test window
    FelA,            // defectoscope clear, then its set-up window
    FelNmAd,         // defectoscope clear, then the scenario editor
    Defectoscope,    // defectoscope clear only
    Gamma,           // gamma live-test window
    Lof3T,           // live survey
    Lof3S,
    Veron,
    DielectricMeter,  // ("/pnd": number first) memory clear with 2
    Keb6,
    Keb7,
};

// What the gauges' live test ("Проверка и калибровка прибора") polls and shows.
enum class GaugeVoltage : uint8_t { None, Byte, Word };
struct GaugeLiveTest {
    GaugeVoltage voltage = GaugeVoltage::Byte;  // 1: a byte × 0.1, a word × 0.01, or none
    bool pressure = true;                       // 5 and 7 and the pressure controls
    bool locator = false;                       // 12 and the locator's row
    bool clock = false;  // 't' in the poll; the clock is set before the window opens
};

// How the schedule window is made for the model (programming/scheduledialog).
enum class ScheduleKind : uint8_t {
    None,       // no caller opens it
    Gauge,      // records of 8 bytes
    Donk,       // records of 10, the locator's switches
    Donk52,     // the 56-byte image
    Goz,        // periods in tenths of a second
    Flowmeter,  // records of 6
    Tevo42,     // records of 22, no periods
    Gamma,      // records of 5, no periods, the gamma switches
    Modbus,     // the survey's registers; the survey's preparation opens the window
    // The survey's registers, but the preparation opens the polling-period
    // window (programming/lof3ssetup) instead of this one.
    PollingPeriod,
};
