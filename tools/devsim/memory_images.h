#pragma once
// What the Modbus-generation tools hold in memory after a job, as the memory
// models serve it when nobody gives them another image.
//
// ЛОФ3-С, ЛОФ3-Т, КЕБ6 and КЕБ7 keep recording runs: a start header with the
// run's measurement schedule (eight intervals of a period and a count), then
// fixed-size records. Each run is a well survey: a few minutes at the
// surface, the trip down, hours at the bottom with the pressure building up,
// the trip up. Pressure follows the depth, the temperature follows it with a
// lag, the battery sags, and КЕБ7's collar locator kicks at every casing
// joint while the tool moves.
//
// ВЕРОН keeps logging passes of 128-byte items, two records a second: the
// coil decay of the defectoscope, gamma and dielectric counts, pressure and
// temperature codes. Its calibration image holds the tables that turn those
// codes into units, so that the converted curves come out in MPa and °C.
//
// The byte layouts are written out here independently of the program's
// dump walks, on purpose: this is the instruments' side, and a test reading
// a model's memory through the program checks the walks against the signal
// put in. Tests that build dumps of their own take the builders below, so
// the layout is written once on each side.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devsim/identification.h"

namespace devsim {

// One record of a pressure-temperature tool, as stored.
struct PtRecord {
    uint32_t pressureCode = 0;  // 24 bits
    uint16_t pressureTemperatureCode = 0;
    uint8_t voltage = 0;  // tenths of a volt
    float pressure = 0;   // MPa
    uint16_t temperatureCode = 0;
    float temperature = 0;  // °C
    uint16_t locator = 0;
};

struct BcdTime {
    int year, month, day, hour, minute, second;
};

// A recording run: the schedule of its start header (records of interval i
// come periods[i] seconds apart, counts[i] of them), its start, the tool's
// operating time at the start, and its records with their time in minutes
// since the start.
struct PtRun {
    std::array<uint16_t, 8> periods{};
    std::array<uint32_t, 8> counts{};
    BcdTime start{};
    uint32_t runTimeMinutes = 0;
    std::vector<float> minutes;
    std::vector<PtRecord> records;
};

// The runs every pressure-temperature memory model holds, in order; the
// fields a tool does not store are in the records all the same.
const std::vector<PtRun>& PtRuns();

// Bytes of one record and of one start header of the tool, and of the
// header's marker (its leading 0x11 bytes).
size_t PtRecordBytes(ModbusTool tool);
size_t PtHeaderBytes(ModbusTool tool);
size_t PtMarkerBytes(ModbusTool tool);

// A start header as stored: the device number, the schedule (each period as
// the two bytes written, though the КЕБ tools read only the second), the
// start as BCD bytes (seconds, minutes, hours, day, month, year; ignored by
// the tools that keep none) and the operating time in minutes.
struct PtHeader {
    uint16_t device = 0;
    std::array<uint16_t, 8> periods{};
    std::array<uint32_t, 8> counts{};
    std::array<uint8_t, 6> bcd{};
    uint32_t runTime = 0;
};

// The tool's start header and record appended to a dump.
void AppendPtHeader(std::vector<uint8_t>& dump, ModbusTool tool, const PtHeader& header);
void AppendPtRecord(std::vector<uint8_t>& dump, ModbusTool tool, const PtRecord& record);

// One ВЕРОН data record, as stored.
struct VeronRecord {
    std::array<int32_t, 27> coil{};  // 24 bits each
    float current = 0;               // A
    float voltage = 0;               // V
    uint32_t gamma = 0, reference = 0, measuring = 0, pressureCode = 0;
    uint16_t temperatureCode = 0, pressureTemperatureCode = 0;
    // What the codes stand for, through the calibration image.
    float pressure = 0, temperature = 0, pressureTemperature = 0;
};

// ВЕРОН's passes, in order.
const std::vector<std::vector<VeronRecord>>& VeronRuns();

// A ВЕРОН start header (126 bytes of 0x11, then the device number) and a
// data record appended to a dump; the units of the record are not stored.
void AppendVeronHeader(std::vector<uint8_t>& dump, uint16_t device);
void AppendVeronRecord(std::vector<uint8_t>& dump, const VeronRecord& record);

// The memory of the tool: its runs, each a start header and its records.
std::vector<uint8_t> MemoryImage(ModbusTool tool);

// ВЕРОН's calibration image, 1024 bytes as the tables read (the registers
// from 0x1200 hold every pair of them swapped): 'T', 'A', 'G', 'D' tables
// and one 'F' pressure curve per 'T' point.
std::vector<uint8_t> VeronCalibrationTables();
// The same image as ВЕРОН keeps it at 0x1200, in memory and live alike:
// every pair of bytes swapped.
std::vector<uint8_t> VeronCalibrationImage();

}  // namespace devsim
