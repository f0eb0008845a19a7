#pragma once
// What the program knows of each instrument model, one row a model: its
// names, the link it talks over, its record and memory sizes, how its memory
// is read out, its channels, and which converter and viewer turn its records
// into windows. The search, the read-out, the conversion and the reading of
// record files look a model up here; a fact left out of a row is one the
// program does not use for that model.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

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
    int baud = 0;                          // Modbus: the rate it answers at
    std::optional<uint32_t> recordSize{};  // bytes of one measurement record
    std::optional<uint32_t> memorySize{};  // bytes its memory holds
    ReadoutBlocks readout{};
    int channels = 0;  // channels of its multi-channel series; 0 when it has none
    RecordConverter converter = RecordConverter::None;
    RecordViewer viewer = RecordViewer::None;
    Version2Layout version2 = Version2Layout::None;
    uint8_t numberOffset = 7;           // the dump byte holding the instrument number
    uint8_t headerExtra = 0;            // bytes between the header record and the first record
    std::optional<GaugeFacts> gauge{};  // the gauges' record walk
    bool typeBox = true;  // listed in the main window's type box (the others come in records)
};

// ВЕРОН's coil-decay channels: the width of its coil rows everywhere.
inline constexpr int kVeronCoilChannels = 27;

namespace instrumentfacts {

inline constexpr uint32_t kMemory2M = 2162688;
inline constexpr uint32_t kMemory17M = 17825792;
inline constexpr uint32_t kLof3Memory = 8388608;
inline constexpr uint32_t kKebMemory = 8650752;

using F = SurveyFamily;
using L = InstrumentLink;
using C = RecordConverter;
using V = RecordViewer;
using R2 = Version2Layout;
using G = GaugeLayout;

// clang-format off
inline constexpr std::array kInstruments = {
    Instrument{.name = "КЕБ", .version2 = R2::Schedule, .gauge = GaugeFacts{G::Keb, 0.04f}},
    Instrument{.name = "КЕБ3", .recordSize = 8, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.04f}},
    Instrument{.name = "КЕБ4", .recordSize = 8, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.1f}},
    Instrument{.name = "КЕБ6", .family = F::Keb6, .link = L::Modbus, .baud = 1500000,
               .recordSize = 16, .memorySize = kKebMemory,
               .readout = {ReadoutKind::ModbusMemory, 64, 16, false},
               .converter = C::Keb6Dump, .viewer = V::SurveyWindow},
    Instrument{.name = "КЕБ3-150", .recordSize = 8, .memorySize = kMemory2M,
               .version2 = R2::Schedule, .headerExtra = 8, .gauge = GaugeFacts{G::Keb, 0.04f, 8}},
    Instrument{.name = "ЛОФ", .version2 = R2::Schedule, .gauge = GaugeFacts{G::Keb, 0.1f}},
    Instrument{.name = "ЛОФ-И", .recordSize = 8, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.1f, 336}},
    Instrument{.name = "ЛОФ-И2", .recordSize = 8, .memorySize = kMemory2M,
               .version2 = R2::Schedule,
               .gauge = GaugeFacts{G::Keb, 0.1f, 344, false, false, true}},
    Instrument{.name = "ЛОФ3-С", .family = F::Lof3S, .link = L::Modbus, .baud = 460800,
               .recordSize = 10, .memorySize = kLof3Memory,
               .readout = {ReadoutKind::ModbusMemory, 64, 8, false},
               .converter = C::Lof3SDump, .viewer = V::SurveyWindow},
    Instrument{.name = "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", .version2 = R2::ReaderMemory},
    Instrument{.name = "ПРИВЯЗЧИК", .version2 = R2::PulseStep},
    Instrument{.name = "БИХ", .latin = "BIH", .version2 = R2::PulseStep},
    Instrument{.name = "РАСХОДОМЕР", .recordSize = 6, .memorySize = kMemory2M,
               .version2 = R2::Schedule, .numberOffset = 5},
    Instrument{.name = "ТЕВО-42", .recordSize = 22, .memorySize = kMemory2M,
               .version2 = R2::Schedule, .numberOffset = 21},
    Instrument{.name = "ФЕЛ-А", .latin = "FEL-A", .recordSize = 152, .memorySize = kMemory17M,
               .version2 = R2::Setup},
    Instrument{.name = "ФЕЛ-ОРП", .latin = "FEL-ORP", .version2 = R2::Setup},
    Instrument{.name = "ФЕЛ-ОРП1", .latin = "FEL-ORP1", .recordSize = 170,
               .memorySize = kMemory17M, .version2 = R2::DumpOnly},
    Instrument{.name = "ФЕЛ-НМ-АС", .latin = "FEL-NM-AS", .recordSize = 152,
               .memorySize = kMemory17M, .version2 = R2::Setup},
    Instrument{.name = "ФЕЛ-НМ-АД", .latin = "FEL-NM-AD", .recordSize = 0,
               .memorySize = 35651584, .version2 = R2::DumpOnly, .numberOffset = 8},
    Instrument{.name = "ГК", .version2 = R2::CountsWithFlags, .numberOffset = 3},
    Instrument{.name = "ПЕЛ-32", .recordSize = 5, .memorySize = kMemory2M,
               .version2 = R2::CountsWithFlags, .numberOffset = 4},
    Instrument{.name = "ПЕЛ-32М", .recordSize = 5, .memorySize = kMemory2M,
               .version2 = R2::CountsWithFlags, .numberOffset = 4},
    Instrument{.name = "ДОНК-3", .recordSize = 10, .memorySize = kMemory2M,
               .version2 = R2::ScheduleExtra, .headerExtra = 10,
               .gauge = GaugeFacts{G::Donk, 0.1f, 20}},
    Instrument{.name = "ДОНК-5", .recordSize = 10, .memorySize = kMemory2M,
               .version2 = R2::ScheduleExtra, .numberOffset = 9,
               .gauge = GaugeFacts{G::Donk, 0.1f, 0, true}},
    Instrument{.name = "ДОНК-5.2", .recordSize = 0, .memorySize = kMemory2M,
               .version2 = R2::RawTime, .numberOffset = 8, .headerExtra = 8},
    Instrument{.name = "ГОЗ", .recordSize = 3, .memorySize = kMemory2M, .version2 = R2::Schedule,
               .numberOffset = 5, .gauge = GaugeFacts{G::Goz, 0.1f, 0, false, true}},
    Instrument{.name = "ДИЭЛЬКОМЕТР", .family = F::Dielectric, .recordSize = 8,
               .memorySize = kMemory2M, .readout = {ReadoutKind::DielectricStream},
               .converter = C::DielectricDump, .viewer = V::SurveyWindow},
    Instrument{.name = "ВЕРОН", .family = F::Veron, .link = L::Modbus, .baud = 460800,
               .recordSize = 128, .memorySize = 17297280,  // 135,135 blocks of 128
               .readout = {ReadoutKind::ModbusMemory, 64, 128, true},
               .channels = kVeronCoilChannels, .converter = C::VeronDump,
               .viewer = V::SurveyWindow},
    Instrument{.name = "ЛОФ3-Т", .family = F::Lof3T, .link = L::Modbus, .baud = 1500000,
               .recordSize = 16, .memorySize = kLof3Memory,
               .readout = {ReadoutKind::ModbusMemory, 64, 8, false},
               .converter = C::Lof3TDump, .viewer = V::SurveyWindow},
    Instrument{.name = "КЕБ7", .family = F::Keb7, .link = L::Modbus, .baud = 1500000,
               .recordSize = 18, .memorySize = kKebMemory,
               .readout = {ReadoutKind::ModbusMemory, 63, 18, false},
               .converter = C::Keb7Dump, .viewer = V::SurveyWindow},
    // Models the type box does not list, met in record files.
    Instrument{.name = "ШУМОМЕР", .version2 = R2::Schedule, .typeBox = false},
    Instrument{.name = "ДОНК", .version2 = R2::ScheduleExtra, .numberOffset = 9,
               .gauge = GaugeFacts{G::Donk, 0.04f, 0, true}, .typeBox = false},
    Instrument{.name = "ЗЫВ", .version2 = R2::PulseStep, .typeBox = false},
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
// Whether a model name is one of names, spelled exactly.
constexpr bool ModelIsOneOf(std::string_view model, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (model == n) return true;
    return false;
}

constexpr bool IsInstrument(std::string_view name) {
    return std::ranges::any_of(Instruments(),
                               [name](const Instrument& i) { return Spells(i, name); });
}

// The line format of a link: kLineFormat8N1 or kLineFormat8E1.
const char* LineFormatOf(InstrumentLink link);
