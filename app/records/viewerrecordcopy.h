#pragma once
// The copy of a record a viewer keeps: the place, the model, the blocks read
// with it and its own copy of the dump, so the viewer's saves and exports
// work on its record whatever record is in hand later. Every viewer class
// keeps one, and every caller fills it the same way (CopyRecordInHand).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ViewerRecordCopy {
    std::string ViewerArea;
    std::string ViewerBorehole;
    std::string ViewerRecordName;
    std::string ViewerModelName;
    std::array<uint8_t, 256> ViewerCalibration{};
    std::array<uint8_t, 8> ViewerPeriods{};
    // Eight counts of 24 bits, and the gamma flags byte of the ГК and
    // ПЕЛ-32 records.
    std::array<uint8_t, 32> ViewerCounts{};
    uint8_t ViewerCountExtraByte = 0;
    std::array<uint8_t, 56> ViewerSchedule{};
    std::array<uint8_t, 14> ViewerSetupBlock{};
    uint16_t ViewerRecordSize = 0;
    // Start of the record in minutes of C time.
    long double ViewerStartMinutes = 0;
    // The viewer's own copy of the dump; ViewerDumpLength is its size.
    std::vector<uint8_t> ViewerDump;
    uint32_t ViewerDumpLength = 0;
    // Centimetres per pulse of a depth recorder's record.
    float ViewerPulseStep = 0;
};

// The record in hand (the record globals, the model and its record size, and
// the first RecordDumpLength bytes of RecordDump) as a viewer keeps it.
ViewerRecordCopy CopyRecordInHand();
