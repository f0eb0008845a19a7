#pragma once
// Walks the memory dump of the dielectric meter into readings. The dump has no
// headers: bytes 0-3 are not used, then come 4-byte records, one a second,
// each of a reference and a measuring counter (u16, big-endian). The meter's
// reading is their ratio converted through the meter's own calibration, the
// last "Диэлькометр" paragraph of its ".klb" file. The survey window that
// shows the readings is made above (survey/dumpconverters.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/calibration_series.h"
#include "base/klbread.h"
#include "records/dumpprogress.h"

struct DielectricSample {
    float x = 0;  // minutes: record k lies at k / 60
    uint16_t reference = 0;
    uint16_t measuring = 0;
    float ratio = 0;               // reference / measuring, 0 when measuring is 0
    std::optional<float> reading;  // none when the calibration cannot convert
};

// The end of the records: the length rounded down to whole groups of four,
// less the last group when more than one remains. The last whole group is the
// meter's closing group, not a measurement.
size_t DielectricDumpEnd(size_t length);

// Walks the records from byte 4 to DielectricDumpEnd(length). Without a
// calibration the reading is the ratio; with one, the ratio interpolated
// between the calibration points and extrapolated along the first or last two
// beyond them; a calibration of fewer than two points gives no reading.
std::vector<DielectricSample> ParseDielectricDump(
    std::span<const uint8_t> dump, const std::optional<CalibrationPoints>& calibration,
    const DumpProgress& progress = {});

// The calibration of the meter: the points of the last paragraph whose name
// holds "Диэлькометр", in code order. The file is only read. Nothing when the
// file is missing or unreadable or holds no such paragraph; status tells
// which.
struct DielectricCalibration {
    KlbReadStatus status = KlbReadStatus::Missing;
    std::optional<CalibrationPoints> points;
};
DielectricCalibration ReadDielectricCalibration(const std::filesystem::path& klb);

// The meter's calibration file: "<KlbBaseFolder>/Колибровки/<model>/<model>(<number>).klb"
// of DeviceModelName (ДИЭЛЬКОМЕТР when none is set).
std::filesystem::path DielectricKlbFile(uint16_t deviceNumber);
