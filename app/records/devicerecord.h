#pragma once
// A record of an instrument as one value: its model, where it is filed, its
// title and number, the memory dump and the blocks read with it, its start,
// its record size and pulse step, and the excerpt values of the ДОНК-5.2
// records. The record in hand (recordglobals.h) is one of these, and every
// viewer keeps its own, so its saves and exports work on its record whatever
// record is in hand later.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Version2Head;

struct DeviceRecord {
    // The model the record was read from or loaded as.
    std::string ModelName;
    // The place the record dialog took (UTF-8).
    std::string RecordArea;
    std::string RecordBorehole;
    std::string RecordName;
    // The viewer caption ("Прибор %s №%d" and its variants).
    std::string RecordTitle;
    uint32_t RecordSerialNumber = 0;
    // The raw memory dump and its length. The length is kept apart from the
    // vector because the converters work on a stretch of the dump (one
    // recording of a split memory) as well as on the whole of it.
    std::vector<uint8_t> RecordDump;
    uint32_t RecordDumpLength = 0;
    // The calibration table kept in the older instruments (command 17).
    std::array<uint8_t, 256> DeviceCalibrationBlock{};
    std::array<uint8_t, 8> RecordPeriodBlock{};
    // Eight counts of 24 bits and the gamma flags byte.
    std::array<uint8_t, 25> RecordCountBlock{};
    uint8_t RecordCountExtraByte = 0;
    std::array<uint8_t, 14> DefectoscopeSetupBlock{};
    std::array<uint8_t, 56> RecordScheduleBlock{};
    // Start of a dated record, in minutes of C time.
    long double RecordStartMinutes = 0;
    // The bytes of one measurement record (DeviceRecordSize when it was read).
    uint32_t RecordSize = 0;
    // Centimetres per pulse of a depth recorder's record.
    float PulseStep = 0;
    // The excerpt values of the ДОНК-5.2 records.
    uint32_t ExcerptIntervalBytes = 0;
    uint32_t ExcerptInterval = 0;
    uint32_t ExcerptIntervalLength = 0;
    uint32_t ExcerptSecond = 0;
    long double ExcerptStartMinutes = 0;
    // Accumulated by the flowmeter conversion over the parts of a memory.
    uint32_t FlowmeterTimeTotal = 0;

    // The first RecordDumpLength bytes of the dump (fewer when it holds fewer).
    std::span<const uint8_t> Dump() const;
    // Byte k of the dump in hand (0 past its length).
    unsigned Byte(uint32_t k) const;
    // Frees the dump; length 0.
    void FreeDump();
    // Every field of other but the dump and its length.
    void AssignAllButDump(const DeviceRecord& other);
    // A copy whose dump holds only the first RecordDumpLength bytes.
    DeviceRecord Stretch() const;
};

// The head of a "Version2.0" file of the record: its model and blocks,
// written now, with no information text.
Version2Head Version2HeadOf(const DeviceRecord& record);
