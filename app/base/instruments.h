#pragma once
// What the program knows of each instrument model, one row a model: its
// names, how the search finds it, the link it talks over, its record and
// memory sizes, how its memory is read (the exchanges, the separators of its
// recordings, the part kind and title of each), how its record files load
// back, which walk, viewer and excerpt, text and curve layouts its records
// take, and what "Прибор", its live test and its schedule window do. The
// search, the reads, the file loads, the conversion, the viewers, the
// action dispatcher, the live test and the schedule window look a model up
// here; no model name is compared anywhere else. A fact left out of a row is
// one the program does not use for that model. The columns' types are in
// base/instrumentcolumns.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/instrumentcolumns.h"
#include "base/surveyfamily.h"

// How the program talks with the model.
enum class InstrumentLink {
    Command,  // single-byte commands, kLineFormat8N1 at the port's rate
    Modbus,   // Modbus RTU slave 1, kLineFormat8E1 at the model's own rate, no handshake
};

// How "Чтение из прибора" reads the model's memory itself.
enum class ReadoutKind {
    None,              // not read here: the record dialog reads it
    ModbusMemory,      // an address register and a window of registers, block by block
    DielectricStream,  // one command, a three-byte length, then the bytes
};

struct ReadoutBlocks {
    ReadoutKind kind = ReadoutKind::None;
    uint16_t blockRegisters = 0;  // Modbus: registers read per block at the window
    uint8_t markerLength = 0;     // Modbus: 0xFF bytes that end the memory
    bool calibration = false;     // the calibration image is read and kept with the record
};

// What turns the model's memory record into windows. The main window maps
// each to its function.
enum class RecordConverter {
    None,
    Lof3SDump,
    Lof3TDump,
    Keb6Dump,
    Keb7Dump,
    VeronDump,
    DielectricDump
};

// The window a converted record or a survey data file of the model opens in.
enum class RecordViewer { None, SurveyWindow };

// The blocks a "Version2.0" record file of the model holds after its
// information text (base/recordfile2.h lists each layout's blocks).
enum class Version2Layout : uint8_t {
    None,             // not kept in "Version2.0" files
    Schedule,         // time, calibration, periods, counts, dump
    ScheduleExtra,    // time, calibration, periods, counts, extra byte, dump
    CountsWithFlags,  // time, calibration, counts with the flags byte, dump
    Setup,            // time, defectoscope setup, dump
    DumpOnly,         // time, dump
    RawTime,          // the four time bytes with no length word, then dump
    ReaderMemory,     // time, the infrared reader's memory
    PulseStep,        // time, depth-pulse step (float32), dump
};

// How a pressure-temperature gauge keeps its measurement records
// (big-endian codes).
enum class GaugeLayout : uint8_t {
    Keb,   // pressure 24 bits, temperature 16, pressure-sensor temperature 16, voltage 8
    Donk,  // the same and the locator, 16 bits
    Goz,   // voltage 8, temperature 16
};

struct GaugeFacts {
    GaugeLayout layout = GaugeLayout::Keb;
    float voltageScale = 0.1f;   // volts per voltage code unit
    uint16_t separatorSkip = 0;  // bytes after a separator record the walk skips unread
    bool skipOneRecord = false;  // ... or one record of the instrument's size
    bool periodTenths = false;   // its periods count tenths of a second
    bool dated = false;          // its records carry a start date
};

struct Instrument {
    std::string_view name{};   // as DeviceModelName holds it and the type box lists it
    std::string_view latin{};  // the Latin spelling records may carry, alike in every way
    std::optional<SurveyFamily> family{};  // the family its survey windows are built for
    InstrumentLink link = InstrumentLink::Command;
    int baud = 0;  // Modbus: the rate it answers at
    // Bytes of one measurement record and of its memory: the sizes the search
    // and a survey data file of the model set, the memory read's buffer, and
    // the record size the memory read and the file load set (except where
    // ByteRead or FileLoad keep it).
    std::optional<uint32_t> recordSize{};
    std::optional<uint32_t> memorySize{};
    // The record size of a model the search leaves unsized (no memory size
    // known): the file load sets it.
    std::optional<uint32_t> fileRecordSize{};
    ReadoutBlocks readout{};
    int channels = 0;  // channels of its multi-channel series; 0 when it has none
    RecordConverter converter = RecordConverter::None;
    RecordViewer viewer = RecordViewer::None;
    // The survey window's calibrations, for the rows of a survey family.
    SurveyCalibration calibration{};
    SurveyWindowFacts surveyWindow{};
    Version2Layout version2 = Version2Layout::None;
    // The dump byte holding the instrument number, whose calibration tables
    // the conversion reads (the titles name other bytes of some models).
    uint8_t numberOffset = 7;
    uint8_t headerExtra = 0;            // bytes between the header record and the first record
    std::optional<GaugeFacts> gauge{};  // the gauges' record walk
    bool typeBox = true;  // listed in the main window's type box (the others come in records)
    // The box's items: the form's, in the table's order, then those appended
    // when the main window is made, in this order (1, 2, ...).
    bool formItem = true;
    uint8_t appendedItem = 0;

    // The device search.
    std::array<IdentReply, 2> ident{};
    SearchStep searchStep = SearchStep::None;
    ModbusIdent modbusIdent{};

    // The record dialog's memory read, and the recordings it finds in a dump
    // (the file load cuts them alike).
    MemoryRead memoryRead = MemoryRead::None;
    ByteRead byteRead{};   // MemoryRead::Bytes
    uint8_t partKind = 0;  // the record dialog's kind for one recording; 0: none
    SeparatorRule separator{};
    // The record dialog's start-up: the number asked in its mode 10 too, with
    // which command; a calibration answer shorter than the table that still
    // means a link.
    bool asksNumber = false;
    uint8_t numberCommand = 19;
    bool shortCalibration = false;
    // Its calibration tables always come from its ".klb" file, never from the
    // table the instrument keeps.
    bool klbCalibration = false;

    // Record files.
    FileLoad load{};                     // "Version2.0" records (those of a version2 layout)
    std::optional<LegacyLoad> legacy{};  // the older fixed-offset records
    ReaderTool readerTool = ReaderTool::None;

    // The conversion and the viewers.
    RecordWalk walk = RecordWalk::None;
    DefectoscopeFrames defectoscope = DefectoscopeFrames::None;
    std::optional<ViewerFamily> viewerFamily = ViewerFamily::DeviceData;  // none: no viewer
    // The dated recordings: the BCD start clock at this dump offset; the
    // viewer's copy keeps the start, its time axis is dated.
    std::optional<uint16_t> startClock{};
    // The head of the recording the conversion does not see: the first 8
    // bytes are followed by the bytes from here on.
    uint16_t headCut = 0;
    ExcerptFacts excerpt{};
    TextLayout textLayout = TextLayout::None;
    // The viewer's window text ("Сохранить" of a zoomed window) carries the
    // pressure curve.
    bool windowTextPressure = false;
    ViewerCurves curves = ViewerCurves::None;
    // The defectoscopes: the viewer's curve set; the DAT frames that load back
    // as this model; record names of its DAT files carry the coils' current
    // and gain.
    DefectoscopeKind defectoscopeCurves = DefectoscopeKind::None;
    std::optional<DatModel> datModel{};
    bool datCoilModes = false;
    // The name its exports propose, when not its own.
    std::string_view exportName{};

    // "Прибор", the live test and the schedule window.
    DeviceBranch branch = DeviceBranch::None;
    std::optional<GaugeLiveTest> liveTest{};
    // The caption of the live-test window of its own, where it has one.
    std::string_view liveTestCaption{};
    // The gamma live test may show the photomultiplier board's buttons
    // ("/pel32m-feu").
    bool photomultiplier = false;
    ScheduleKind schedule = ScheduleKind::None;

    // A viewer's calibration protocol (Shift and a left press) asks the step
    // counts and writes the ".klb" table and its workbook; the others write
    // the plain list of pair means.
    bool calibrationTable = false;
};

// ВЕРОН's coil-decay channels: the width of its coil rows everywhere.
inline constexpr int kVeronCoilChannels = 27;

namespace instrumentfacts {

inline constexpr uint32_t kMemory2M = kByteMemoryBufferA;
inline constexpr uint32_t kMemory17M = kByteMemoryBufferB;
inline constexpr uint32_t kMemory34M = kByteMemoryBufferC;
inline constexpr uint32_t kLof3Memory = 8388608;
inline constexpr uint32_t kKebMemory = 8650752;

using F = SurveyFamily;
using L = InstrumentLink;
using C = RecordConverter;
using V = RecordViewer;
using R2 = Version2Layout;
using G = GaugeLayout;
using T = ByteReplyTarget;
using B = DeviceBranch;
using W = RecordWalk;
using VF = ViewerFamily;
using S = ScheduleKind;
using K = SearchStep;

inline constexpr ByteExchange kPeriods{11, 8, T::Periods};
inline constexpr ByteExchange kCounts24{9, 24, T::Counts};
inline constexpr ByteExchange kCounts25{9, 25, T::Counts};
inline constexpr ByteExchange kSetup{'t', 14, T::Setup};
inline constexpr ByteExchange kFlowMarker{24, 2, T::FlowMarker};
inline constexpr ByteExchange kFlowTime{22, 3, T::FlowTime};

// The gauges: periods, counts and the calibration table.
inline constexpr ByteRead kGaugeRead{
    .exchanges = {kPeriods, kCounts24}, .exchangeCount = 2, .calibration = true};
// ГОЗ keeps its number in dump byte 5, where the file load and the
// conversion read it too.
inline constexpr ByteRead kGozRead{
    .exchanges = {kPeriods, kCounts24}, .exchangeCount = 2, .calibration = true, .titleByte = 5};
inline constexpr ByteRead kDonkRead{
    .exchanges = {kPeriods, kCounts25}, .exchangeCount = 2, .calibration = true};
// The gamma tools: the counts with the flags byte, one second a record.
inline constexpr ByteRead kGammaRead{.exchanges = {kCounts25},
                                     .exchangeCount = 1,
                                     .calibration = true,
                                     .recordSizeBeforeRead = true,
                                     .periodsOnesAfterRead = true,
                                     .titleByte = 9};
inline constexpr ByteRead kSetupRead{.exchanges = {kSetup}, .exchangeCount = 1};

constexpr SeparatorRule Run(uint32_t start, uint32_t step, uint8_t run) {
    return {start, start, step, run, 0, 0};
}
inline constexpr SeparatorRule kKebSeparator{8, 8, 8, 7, 2, 8};
inline constexpr SeparatorRule kDonkSeparator{10, 10, 10, 9, 2, 10};
inline constexpr SeparatorRule kDonk3Separator{20, 10, 10, 9, 2, 10};
inline constexpr SeparatorRule kPelSeparator{10, 10, 5, 0, 2, 5};
inline constexpr SeparatorRule kFlowSeparator{24, 24, 6, 0, 4, 6};
// The older fixed-offset records: runs only.
inline constexpr SeparatorRule kLegacyKeb{8, 8, 8, 7, 0, 0};
inline constexpr SeparatorRule kLegacyFel{24, 24, 8, 7, 0, 0};

inline constexpr LegacyLoad kLegacyFelLoad{.layout = LegacyLayout::Defectoscope,
                                           .separator = kLegacyFel,
                                           .bare = "ФЕЛ-ОРП",
                                           .barePartKind = kPartFelOrpBare};

// Excerpts of the gauges: the header record kept, the next record sought.
inline constexpr ExcerptFacts kGaugeExcerpt{
    .rows = ExcerptRows::Records, .headRecord = true, .trailingRecord = true};
inline constexpr ExcerptFacts kFelExcerpt{.rows = ExcerptRows::Defectoscope, .head = 24};
inline constexpr ExcerptFacts kGammaExcerpt{
    .rows = ExcerptRows::Records, .head = 10, .trailingRecord = true};

inline constexpr GaugeLiveTest kLocatorLiveTest{.locator = true};

// КЕБ6, КЕБ7 and ЛОФ3-Т calibrate alike.
inline constexpr SurveyCalibration kKebCalibration{
    .keys = KeyCalibrationSet::LabelledPressureTemperature, .pressure = PressureGroup::Keb,
    .image = ImageFamily::Keb, .verificationReport = true};

// clang-format off
inline constexpr std::array kInstruments = {
    Instrument{.name = "КЕБ", .fileRecordSize = 8, .version2 = R2::Schedule, .gauge = GaugeFacts{G::Keb, 0.04f},
               .partKind = kPartKeb, .separator = kKebSeparator,
               .load = {.titleByte = 7, .pairEqualTail = true},
               .legacy = LegacyLoad{.separator = kLegacyKeb, .spellings = {"KEB"}},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .curves = ViewerCurves::Gauge, .calibrationTable = true},
    Instrument{.name = "КЕБ3", .recordSize = 8, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.04f},
               .searchStep = K::Counter2,
               .memoryRead = MemoryRead::Bytes, .byteRead = kGaugeRead, .partKind = kPartKeb3,
               .separator = kKebSeparator, .asksNumber = true,
               .load = {.titleByte = 7, .pairEqualTail = true},
               .legacy = LegacyLoad{.separator = kLegacyKeb, .byName = false,
                                    .spellings = {"КЕБ-3", "KEB-3"}},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .windowTextPressure = true, .curves = ViewerCurves::Gauge,
               .branch = B::Gauge, .liveTest = GaugeLiveTest{.voltage = GaugeVoltage::Word},
               .schedule = S::Gauge, .calibrationTable = true},
    Instrument{.name = "КЕБ4", .recordSize = 8, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.1f},
               // Only the first six characters of "KEB-4V2": every version of the tool.
               .ident = {{{"KEB-4V", 8}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = kGaugeRead, .partKind = kPartKeb4,
               .separator = kKebSeparator, .asksNumber = true,
               .load = {.titleByte = 7, .pairEqualTail = true},
               .legacy = LegacyLoad{.separator = kLegacyKeb},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .windowTextPressure = true, .curves = ViewerCurves::Gauge,
               .branch = B::Gauge, .liveTest = GaugeLiveTest{.voltage = GaugeVoltage::None},
               .schedule = S::Gauge, .calibrationTable = true},
    Instrument{.name = "КЕБ6", .family = F::Keb6, .link = L::Modbus, .baud = 1500000,
               .recordSize = 16, .memorySize = kKebMemory,
               .readout = {ReadoutKind::ModbusMemory, 64, 16, false},
               .converter = C::Keb6Dump, .viewer = V::SurveyWindow, .calibration = kKebCalibration,
               .modbusIdent = {"KEB6_V1", 4},
               .branch = B::Keb6, .schedule = S::Modbus, .calibrationTable = true},
    Instrument{.name = "КЕБ3-150", .recordSize = 8, .memorySize = kMemory2M,
               .version2 = R2::Schedule, .headerExtra = 8, .gauge = GaugeFacts{G::Keb, 0.04f, 8},
               .searchStep = K::Reply16,
               .memoryRead = MemoryRead::Bytes, .byteRead = kGaugeRead, .partKind = kPartKeb3,
               .separator = kKebSeparator, .asksNumber = true,
               .load = {.titleByte = 7, .pairEqualTail = true},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .windowTextPressure = true, .curves = ViewerCurves::Gauge,
               .branch = B::Gauge, .liveTest = GaugeLiveTest{.voltage = GaugeVoltage::Word},
               .schedule = S::Gauge, .calibrationTable = true},
    Instrument{.name = "ЛОФ", .fileRecordSize = 8, .version2 = R2::Schedule, .gauge = GaugeFacts{G::Keb, 0.1f},
               .partKind = kPartLof, .separator = kKebSeparator, .asksNumber = true,
               .load = {.titleByte = 7, .pairEqualTail = true},
               .legacy = LegacyLoad{.separator = kLegacyKeb},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .windowTextPressure = true, .curves = ViewerCurves::Gauge, .calibrationTable = true},
    Instrument{.name = "ЛОФ-И", .recordSize = 8, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.1f, 336},
               .searchStep = K::Counter1,
               .memoryRead = MemoryRead::Bytes,
               .byteRead = {.exchanges = {kPeriods, kCounts24}, .exchangeCount = 2,
                            .calibration = true, .title = ByteTitle::WholeOnly},
               .partKind = kPartLofI, .separator = Run(8, 8, 7), .asksNumber = true,
               .load = {.titleByte = 7},
               .legacy = LegacyLoad{.separator = kLegacyKeb},
               .readerTool = ReaderTool::LofI,
               .walk = W::Gauge, .headCut = kLofIHeadBytes,
               .excerpt = {.rows = ExcerptRows::Records, .head = kLofIHeadBytes,
                           .trailingRecord = true, .trailingExtra = 8,
                           .cut = kLofIHeadBytes - 8},
               .textLayout = TextLayout::Gauge, .windowTextPressure = true,
               .curves = ViewerCurves::Gauge,
               .branch = B::Gauge, .liveTest = GaugeLiveTest{}, .schedule = S::Gauge, .calibrationTable = true},
    Instrument{.name = "ЛОФ-И2", .recordSize = 8, .memorySize = kMemory2M,
               .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.1f, 344, false, false, true},
               .ident = {{{"LOFI2", 7}}}, .searchStep = K::ClockT,
               .memoryRead = MemoryRead::Bytes,
               .byteRead = {.exchanges = {kPeriods, kCounts24}, .exchangeCount = 2,
                            .calibration = true},
               .partKind = kPartLofI2, .separator = Run(8, 8, 7), .asksNumber = true,
               .load = {.titleByte = 7},
               .readerTool = ReaderTool::LofI2,
               .walk = W::Gauge, .startClock = kLofI2ClockOffset, .headCut = kLofI2HeadBytes,
               .excerpt = {.rows = ExcerptRows::Records, .head = kLofI2HeadBytes,
                           .trailingRecord = true, .trailingExtra = 8,
                           .cut = kLofI2HeadBytes - 8, .stampsClock = true},
               .textLayout = TextLayout::GaugeClock, .windowTextPressure = true,
               .curves = ViewerCurves::Gauge,
               .branch = B::Gauge, .liveTest = GaugeLiveTest{.clock = true},
               .schedule = S::Gauge, .calibrationTable = true},
    Instrument{.name = "ЛОФ3-С", .family = F::Lof3S, .link = L::Modbus, .baud = 460800,
               .recordSize = 10, .memorySize = kLof3Memory,
               .readout = {ReadoutKind::ModbusMemory, 64, 8, false},
               .converter = C::Lof3SDump, .viewer = V::SurveyWindow,
               .calibration = {.keys = KeyCalibrationSet::Pressure,
                               .pressure = PressureGroup::Lof3S,
                               .image = ImageFamily::Lof3S, .verificationReport = true},
               .surveyWindow = {.toolClock = true},
               .appendedItem = 1,
               // The zero byte keeps the later "LOF3T" from passing for this one.
               .modbusIdent = {std::string_view("LOF3\0", 5), 2},
               .branch = B::Lof3S, .schedule = S::PollingPeriod, .calibrationTable = true},
    Instrument{.name = "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", .version2 = R2::ReaderMemory,
               .searchStep = K::ReaderU, .memoryRead = MemoryRead::Reader,
               .shortCalibration = true, .walk = W::ReaderImage,
               .branch = B::InfraredReader},
    Instrument{.name = "ПРИВЯЗЧИК", .fileRecordSize = 4, .version2 = R2::PulseStep,
               .searchStep = K::WakeUp, .memoryRead = MemoryRead::DepthRecorder,
               .shortCalibration = true, .walk = W::DepthRecorder, .exportName = "БИХ"},
    Instrument{.name = "БИХ", .latin = "BIH", .fileRecordSize = 4, .version2 = R2::PulseStep,
               .searchStep = K::Depth2, .memoryRead = MemoryRead::DepthRecorder,
               .shortCalibration = true, .walk = W::DepthRecorder,
               .branch = B::DepthRecorder},
    Instrument{.name = "РАСХОДОМЕР", .recordSize = 6, .memorySize = kMemory2M,
               .version2 = R2::Schedule, .numberOffset = 5,
               .ident = {{{"HOX00", 7}}},
               .memoryRead = MemoryRead::Bytes,
               .byteRead = {.exchanges = {kFlowMarker, kFlowTime, kPeriods, kCounts24},
                            .exchangeCount = 4, .calibration = true},
               .partKind = kPartFlowmeter, .separator = kFlowSeparator,
               .walk = W::Flowmeter, .viewerFamily = VF::Flowmeter,
               .excerpt = {.rows = ExcerptRows::Records, .head = 24},
               .branch = B::Flowmeter, .schedule = S::Flowmeter},
    Instrument{.name = "ТЕВО-42", .recordSize = 22, .memorySize = kMemory2M,
               .version2 = R2::Schedule, .numberOffset = 21,
               .ident = {{{"TEVO42V1", 10}}},
               .memoryRead = MemoryRead::Bytes,
               // Titled by the number in its header record's last byte.
               .byteRead = {.exchanges = {kCounts24}, .exchangeCount = 1, .calibration = true,
                            .keepsRecordSize = true, .periodsOnesBeforeRead = true,
                            .titleByte = 21, .dropsLeadingRecord = true},
               .partKind = kPartTevo42, .separator = Run(22, 22, 4), .asksNumber = true,
               .load = {.titleByte = 21},
               .walk = W::Tevo42, .startClock = kTevo42ClockOffset,
               .excerpt = {.rows = ExcerptRows::Records, .headRecord = true},
               .curves = ViewerCurves::Tevo42,
               .branch = B::Tevo42, .liveTestCaption = "Проверка и калибровка ТЕВО-42А",
               .schedule = S::Tevo42},
    Instrument{.name = "ФЕЛ-А", .latin = "FEL-A", .recordSize = 152, .memorySize = kMemory17M,
               .version2 = R2::Setup,
               .searchStep = K::Stream24,
               .memoryRead = MemoryRead::Bytes, .byteRead = kSetupRead,
               .partKind = kPartFelSetup, .separator = Run(8, 8, 7), .asksNumber = true,
               .shortCalibration = true,
               .load = {.titleByte = 7}, .legacy = kLegacyFelLoad,
               .walk = W::Defectoscope, .defectoscope = DefectoscopeFrames::FelA, .viewerFamily = VF::Defectoscope,
               .excerpt = kFelExcerpt, .textLayout = TextLayout::FelA,
               .defectoscopeCurves = DefectoscopeKind::FelA, .datModel = DatModel::FelA,
               .branch = B::FelA, .calibrationTable = true},
    Instrument{.name = "ФЕЛ-ОРП", .latin = "FEL-ORP", .fileRecordSize = 170,
               .version2 = R2::Setup,
               .partKind = kPartFelSetup, .separator = Run(8, 8, 7),
               .shortCalibration = true,
               .load = {.titleByte = 7},
               .walk = W::Defectoscope, .defectoscope = DefectoscopeFrames::Orp, .viewerFamily = VF::Defectoscope,
               .excerpt = kFelExcerpt, .textLayout = TextLayout::FelOrp,
               .defectoscopeCurves = DefectoscopeKind::FelOrp, .datModel = DatModel::FelOrp,
               .branch = B::Defectoscope, .calibrationTable = true},
    Instrument{.name = "ФЕЛ-ОРП1", .latin = "FEL-ORP1", .recordSize = 170,
               .memorySize = kMemory17M, .version2 = R2::DumpOnly,
               .ident = {{{"FELAV1", 7}}}, .searchStep = K::Stream69,
               .memoryRead = MemoryRead::Bytes,
               .partKind = kPartFelOrp1, .separator = Run(8, 8, 7), .asksNumber = true,
               .shortCalibration = true,
               .load = {.titleByte = 7},
               .walk = W::Defectoscope, .defectoscope = DefectoscopeFrames::Orp, .viewerFamily = VF::Defectoscope,
               .excerpt = kFelExcerpt, .textLayout = TextLayout::FelOrp,
               .defectoscopeCurves = DefectoscopeKind::FelOrp1, .datModel = DatModel::FelOrp1,
               .branch = B::Defectoscope, .calibrationTable = true},
    Instrument{.name = "ФЕЛ-НМ-АС", .latin = "FEL-NM-AS", .recordSize = 152,
               .memorySize = kMemory17M, .version2 = R2::Setup,
               .ident = {{{"FEL-NM-AS", 10}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = kSetupRead,
               .partKind = kPartFelSetup, .separator = Run(8, 8, 7), .asksNumber = true,
               .shortCalibration = true,
               .load = {.titleByte = 7}, .legacy = kLegacyFelLoad,
               .walk = W::Defectoscope, .defectoscope = DefectoscopeFrames::FelNmAs, .viewerFamily = VF::Defectoscope,
               .excerpt = kFelExcerpt, .textLayout = TextLayout::FelA,
               .defectoscopeCurves = DefectoscopeKind::FelNmAs,
               .branch = B::Defectoscope, .calibrationTable = true},
    Instrument{.name = "ФЕЛ-НМ-АД", .latin = "FEL-NM-AD", .recordSize = 0,
               .memorySize = kMemory34M, .version2 = R2::DumpOnly, .numberOffset = 8,
               .ident = {{{"FEL-NM-AD-01", 13}, {"FEL-NM-AD-02", 13}}},
               .memoryRead = MemoryRead::Bytes,
               .byteRead = {.lengthFourBigEndian = true, .title = ByteTitle::Kept},
               .partKind = kPartFelNmAd, .separator = Run(8, 1, 8), .asksNumber = true,
               .numberCommand = 110, .shortCalibration = true, .klbCalibration = true,
               .load = {.keepsRecordSize = true, .serial = LoadSerial::SignedByte},
               .walk = W::FelNmAd, .defectoscope = DefectoscopeFrames::FelNmAd, .viewerFamily = std::nullopt,
               .defectoscopeCurves = DefectoscopeKind::FelNmAd, .datModel = DatModel::FelNmAd,
               .datCoilModes = true,
               .branch = B::FelNmAd, .calibrationTable = true},
    Instrument{.name = "ГК", .recordSize = 4, .memorySize = kMemory2M,
               .version2 = R2::CountsWithFlags, .numberOffset = 3,
               .memoryRead = MemoryRead::Bytes,
               .byteRead = {.exchanges = {kCounts25}, .exchangeCount = 1, .calibration = true,
                            .recordSizeBeforeRead = true, .periodsOnesAfterRead = true,
                            .titleByte = 3},
               .partKind = kPartGk, .separator = Run(4, 4, 3), .asksNumber = true,
               .load = {.titleByte = 3, .serial = LoadSerial::TitleByte},
               .legacy = LegacyLoad{.layout = LegacyLayout::CountsWithFlags,
                                    .separator = {4, 4, 4, 3, 0, 0}},
               .walk = W::Gk,
               .excerpt = {.rows = ExcerptRows::Records, .head = 4, .trailingRecord = true},
               .curves = ViewerCurves::Gamma,
               .branch = B::Gamma, .schedule = S::Gamma},
    Instrument{.name = "ПЕЛ-32", .recordSize = 5, .memorySize = kMemory2M,
               .version2 = R2::CountsWithFlags, .numberOffset = 4,
               .ident = {{{"PEL32V1", 8}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = kGammaRead,
               .partKind = kPartPel32, .separator = kPelSeparator, .asksNumber = true,
               .load = {.titleByte = 9, .serial = LoadSerial::TitleByte},
               .walk = W::Pel32, .excerpt = kGammaExcerpt, .curves = ViewerCurves::Gamma,
               .branch = B::Gamma, .schedule = S::Gamma},
    Instrument{.name = "ПЕЛ-32М", .recordSize = 5, .memorySize = kMemory2M,
               .version2 = R2::CountsWithFlags, .numberOffset = 4,
               .ident = {{{"PEL32V2", 8}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = kGammaRead,
               .partKind = kPartPel32, .separator = kPelSeparator, .asksNumber = true,
               .load = {.titleByte = 9, .serial = LoadSerial::TitleByte},
               .walk = W::Pel32, .excerpt = kGammaExcerpt, .curves = ViewerCurves::Gamma,
               .branch = B::Gamma, .photomultiplier = true, .schedule = S::Gamma},
    Instrument{.name = "ДОНК-3", .recordSize = 10, .memorySize = kMemory2M,
               .version2 = R2::ScheduleExtra, .headerExtra = 10,
               .gauge = GaugeFacts{G::Donk, 0.1f, 20},
               .ident = {{{"DONK-3V1", 8}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = kDonkRead,
               .partKind = kPartDonk, .separator = kDonk3Separator, .asksNumber = true,
               .load = {.titleByte = 7},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .windowTextPressure = true, .curves = ViewerCurves::GaugeLocator,
               .branch = B::Gauge, .liveTest = kLocatorLiveTest, .schedule = S::Donk, .calibrationTable = true},
    Instrument{.name = "ДОНК-5", .recordSize = 10, .memorySize = kMemory2M,
               .version2 = R2::ScheduleExtra, .numberOffset = 9,
               .gauge = GaugeFacts{G::Donk, 0.1f, 0, true},
               .ident = {{{"DONK-5V1", 8}}},
               .memoryRead = MemoryRead::Bytes,
               .byteRead = {.exchanges = {kPeriods, kCounts25}, .exchangeCount = 2,
                            .calibration = true, .titleByte = 9},
               .partKind = kPartDonk, .separator = kDonkSeparator, .asksNumber = true,
               .load = {.titleByte = 9},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .textLayout = TextLayout::Gauge,
               .windowTextPressure = true, .curves = ViewerCurves::GaugeLocator,
               .branch = B::Gauge, .liveTest = kLocatorLiveTest, .schedule = S::Donk, .calibrationTable = true},
    Instrument{.name = "ДОНК-5.2", .recordSize = 0, .memorySize = kMemory2M,
               .version2 = R2::RawTime, .numberOffset = 8, .headerExtra = 8,
               .ident = {{{"DONK-5V2", 8}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = {.titleByte = 8},
               .partKind = kPartDonk52, .separator = Run(8, 1, 8), .asksNumber = true,
               .load = {.titleByte = 8},
               .walk = W::Donk52, .excerpt = {.rows = ExcerptRows::Donk52},
               .windowTextPressure = true, .curves = ViewerCurves::GaugeLocator,
               .branch = B::Gauge, .liveTest = kLocatorLiveTest, .schedule = S::Donk52, .calibrationTable = true},
    // ГОЗ begins each recording with six bytes, five 0x11 and its number (so
    // a later one reads as a separator at a position of the split's 6-byte
    // step): its first record lies at 6, one record past the header record.
    Instrument{.name = "ГОЗ", .recordSize = 3, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .numberOffset = 5, .headerExtra = 3,
               .gauge = GaugeFacts{G::Goz, 0.1f, 0, false, true},
               .ident = {{{"GOZV1", 6}}},
               .memoryRead = MemoryRead::Bytes, .byteRead = kGozRead,
               .partKind = kPartGoz, .separator = Run(6, 6, 5), .asksNumber = true,
               .load = {.titleByte = 5},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .curves = ViewerCurves::Goz,
               .branch = B::Gauge, .liveTest = GaugeLiveTest{.pressure = false},
               .schedule = S::Goz},
    Instrument{.name = "ДИЭЛЬКОМЕТР", .family = F::Dielectric, .recordSize = 8,
               .memorySize = kMemory2M, .readout = {ReadoutKind::DielectricStream},
               .converter = C::DielectricDump, .viewer = V::SurveyWindow,
               .calibration = {.keys = KeyCalibrationSet::Dielectric,
                               .dielectric = PointKind::DielectricMeter},
               .surveyWindow = {.depthRuns = true},
               .ident = {{{"VYRV1", 7}}},
               .branch = B::DielectricMeter},
    Instrument{.name = "ВЕРОН", .family = F::Veron, .link = L::Modbus, .baud = 460800,
               .recordSize = 128, .memorySize = 17297280,  // 135,135 blocks of 128
               .readout = {ReadoutKind::ModbusMemory, 64, 128, true},
               .channels = kVeronCoilChannels, .converter = C::VeronDump,
               .viewer = V::SurveyWindow,
               .calibration = {.keys = KeyCalibrationSet::LabelledAll,
                               .pressure = PressureGroup::Veron, .image = ImageFamily::Veron,
                               .temperature = PointKind::TemperatureVeron,
                               .verificationReport = true, .readAtStart = true},
               .surveyWindow = {.decayPanel = true, .liveMinutes = 10.0f, .depthRuns = true},
               .modbusIdent = {"VERON_V1", 1},
               .branch = B::Veron},
    Instrument{.name = "ЛОФ3-Т", .family = F::Lof3T, .link = L::Modbus, .baud = 1500000,
               .recordSize = 16, .memorySize = kLof3Memory,
               .readout = {ReadoutKind::ModbusMemory, 64, 8, false},
               .converter = C::Lof3TDump, .viewer = V::SurveyWindow, .calibration = kKebCalibration,
               .surveyWindow = {.toolClock = true}, .formItem = false, .appendedItem = 2,
               .modbusIdent = {"LOF3T", 3},
               .branch = B::Lof3T, .schedule = S::PollingPeriod, .calibrationTable = true},
    Instrument{.name = "КЕБ7", .family = F::Keb7, .link = L::Modbus, .baud = 1500000,
               .recordSize = 18, .memorySize = kKebMemory,
               .readout = {ReadoutKind::ModbusMemory, 63, 18, false},
               .converter = C::Keb7Dump, .viewer = V::SurveyWindow, .calibration = kKebCalibration,
               .formItem = false, .appendedItem = 3,
               .modbusIdent = {"KEB7", 5},
               .branch = B::Keb7, .schedule = S::Modbus, .calibrationTable = true},
    // Models the type box does not list, met in record files.
    Instrument{.name = "ШУМОМЕР", .fileRecordSize = 11, .version2 = R2::Schedule,
               .typeBox = false,
               .partKind = kPartNoiseMeter, .separator = Run(8, 8, 7),
               .load = {.titleByte = 7},
               .legacy = LegacyLoad{.separator = {40, 32, 11, 7, 0, 0}},
               .walk = W::NoiseMeter, .viewerFamily = VF::NoiseMeter,
               .excerpt = {.rows = ExcerptRows::Records, .head = 40}},
    Instrument{.name = "ДОНК", .fileRecordSize = 10, .version2 = R2::ScheduleExtra,
               .numberOffset = 9, .gauge = GaugeFacts{G::Donk, 0.04f, 0, true},
               .typeBox = false,
               .partKind = kPartDonk, .separator = kDonkSeparator,
               .load = {.titleByte = 9},
               .legacy = LegacyLoad{.layout = LegacyLayout::CountsExtra,
                                    .separator = {10, 10, 10, 9, 0, 0}},
               .walk = W::Gauge, .excerpt = kGaugeExcerpt, .curves = ViewerCurves::GaugeLocator, .calibrationTable = true},
    Instrument{.name = "ЗЫВ", .fileRecordSize = 4, .version2 = R2::PulseStep, .typeBox = false,
               .walk = W::DepthRecorder, .exportName = "БИХ"},
};
// clang-format on

}  // namespace instrumentfacts

// Every model: those of the type box in its order, then those met only in
// records.
constexpr std::span<const Instrument> Instruments() {
    return instrumentfacts::kInstruments;
}

// Whether name is the model's name or its Latin spelling.
constexpr bool Spells(const Instrument& model, std::string_view name) {
    return !name.empty() && (model.name == name || model.latin == name);
}

// The row of a model name or of its Latin spelling; null for any other text.
constexpr const Instrument* FindInstrument(std::string_view name) {
    for (const Instrument& i : Instruments())
        if (Spells(i, name)) return &i;
    return nullptr;
}

// Whether a row carries the name: for checks at compile time, where the
// sanitizer builds cannot compare FindInstrument's answer with null.
constexpr bool IsInstrument(std::string_view name) {
    return std::ranges::any_of(Instruments(),
                               [name](const Instrument& i) { return Spells(i, name); });
}

// The row of a model whose memory the record dialog reads over the
// single-byte protocol (MemoryRead::Bytes); null for any other.
constexpr const Instrument* FindByteMemoryRow(std::string_view name) {
    const Instrument* i = FindInstrument(name);
    return i && i->memoryRead == MemoryRead::Bytes ? i : nullptr;
}

// The row of a model whose "Version2.0" records load back; null for any other.
constexpr const Instrument* FindRecordLoadRow(std::string_view name) {
    const Instrument* i = FindInstrument(name);
    return i && i->version2 != Version2Layout::None ? i : nullptr;
}

// The row the search's later probe recognises; null when none does.
constexpr const Instrument* FindBySearchStep(SearchStep step) {
    for (const Instrument& i : Instruments())
        if (step != SearchStep::None && i.searchStep == step) return &i;
    return nullptr;
}

// The row of the family a survey window was built for.
constexpr const Instrument& SurveyInstrument(SurveyFamily family) {
    for (const Instrument& i : Instruments())
        if (i.family == family) return i;
    // Every family has its row (checked below); reaching here is a fault.
    throw "no row of the survey family";
}
static_assert(std::ranges::all_of(
    std::array{SurveyFamily::Lof3S, SurveyFamily::Lof3T, SurveyFamily::Dielectric,
               SurveyFamily::Veron, SurveyFamily::Keb6, SurveyFamily::Keb7},
    [](SurveyFamily f) { return SurveyInstrument(f).family == f; }));

// The row whose "Прибор" takes this branch; null when none.
constexpr const Instrument* FindByBranch(DeviceBranch branch) {
    for (const Instrument& i : Instruments())
        if (branch != DeviceBranch::None && i.branch == branch) return &i;
    return nullptr;
}

// The model a defectoscope DAT file of these frames loads back as.
constexpr const Instrument* FindByDatModel(DatModel model) {
    for (const Instrument& i : Instruments())
        if (i.datModel == model) return &i;
    return nullptr;
}

// The row whose main-window read-out is of this kind (the dielectric meter's
// stream has one); null when none.
constexpr const Instrument* FindByReadout(ReadoutKind kind) {
    for (const Instrument& i : Instruments())
        if (i.readout.kind == kind) return &i;
    return nullptr;
}

// The first row the record dialog reads so (the reader's own row for
// MemoryRead::Reader).
constexpr const Instrument* FindByMemoryRead(MemoryRead read) {
    for (const Instrument& i : Instruments())
        if (i.memoryRead == read) return &i;
    return nullptr;
}

// The first row whose recordings are saved in parts of this kind.
constexpr const Instrument* FindByPartKind(uint8_t kind) {
    for (const Instrument& i : Instruments())
        if (kind != 0 && i.partKind == kind) return &i;
    return nullptr;
}

// The row whose recordings the infrared reader holds with this flag.
constexpr const Instrument* FindReaderTool(ReaderTool tool) {
    for (const Instrument& i : Instruments())
        if (tool != ReaderTool::None && i.readerTool == tool) return &i;
    return nullptr;
}

// The record size the file load sets: the row's, or that of a model the
// search leaves unsized; none where the load keeps DeviceRecordSize.
constexpr std::optional<uint32_t> LoadRecordSize(const Instrument& i) {
    if (i.load.keepsRecordSize) return std::nullopt;
    return i.recordSize ? i.recordSize : i.fileRecordSize;
}

// The records that keep a byte after their counts (the ДОНК tools).
constexpr bool KeepsCountExtraByte(const Instrument& i) {
    return i.version2 == Version2Layout::ScheduleExtra;
}

// The gamma tools' records: counts with the flags byte, no periods.
constexpr bool IsGammaWalk(const Instrument& i) {
    return i.walk == RecordWalk::Pel32 || i.walk == RecordWalk::Gk;
}

// The defectoscopes' records carry no calibration table, periods or counts.
constexpr bool IsDefectoscopeWalk(const Instrument& i) {
    return i.walk == RecordWalk::Defectoscope || i.walk == RecordWalk::FelNmAd;
}

// The main window's type box, item by item: the form's items, then the
// appended ones that the form does not list; each name once.
std::vector<std::string_view> TypeBoxItems();

// The line format of a link: kLineFormat8N1 or kLineFormat8E1.
const char* LineFormatOf(InstrumentLink link);

// The first separator of rule at or after from (from, from + step, ...
// below length) in the first length bytes of dump; nothing when there is
// none or the rule has no step.
std::optional<uint32_t> FindSeparator(const SeparatorRule& rule, std::span<const uint8_t> dump,
                                      uint32_t length, uint32_t from);
