/*
 * Clamps reads of the dump to both its stated length and the bytes held, and builds copies and
 * file heads from a record's fields.
 */
#include "records/devicerecord.h"

#include <algorithm>
#include <ctime>

#include "base/recordfile2.h"

std::span<const uint8_t> DeviceRecord::Dump() const {
    // The span points into RecordDump, so it must not be used after FreeDump or a reallocation.
    return std::span(RecordDump.data(), std::min<size_t>(RecordDumpLength, RecordDump.size()));
}

// With a length of 100 but 60 bytes held, k = 59 reads the last byte and k = 60 gives 0.
unsigned DeviceRecord::Byte(uint32_t k) const {
    return k < std::min<size_t>(RecordDumpLength, RecordDump.size()) ? RecordDump[k] : 0;
}

void DeviceRecord::FreeDump() {
    RecordDump.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    RecordDump.shrink_to_fit();
    RecordDumpLength = 0;
}

// A field added to the record must be listed here too, or Stretch copies lose it.
void DeviceRecord::AssignAllButDump(const DeviceRecord& o) {
    ModelName = o.ModelName;
    RecordArea = o.RecordArea;
    RecordBorehole = o.RecordBorehole;
    RecordName = o.RecordName;
    RecordTitle = o.RecordTitle;
    RecordSerialNumber = o.RecordSerialNumber;
    DeviceCalibrationBlock = o.DeviceCalibrationBlock;
    RecordPeriodBlock = o.RecordPeriodBlock;
    RecordCountBlock = o.RecordCountBlock;
    RecordCountExtraByte = o.RecordCountExtraByte;
    DefectoscopeSetupBlock = o.DefectoscopeSetupBlock;
    RecordScheduleBlock = o.RecordScheduleBlock;
    RecordStartMinutes = o.RecordStartMinutes;
    RecordSize = o.RecordSize;
    PulseStep = o.PulseStep;
    ExcerptIntervalBytes = o.ExcerptIntervalBytes;
    ExcerptInterval = o.ExcerptInterval;
    ExcerptIntervalLength = o.ExcerptIntervalLength;
    ExcerptSecond = o.ExcerptSecond;
    ExcerptStartMinutes = o.ExcerptStartMinutes;
    FlowmeterTimeTotal = o.FlowmeterTimeTotal;
}

DeviceRecord DeviceRecord::Stretch() const {
    DeviceRecord c;
    c.AssignAllButDump(*this);
    const std::span<const uint8_t> dump = Dump();
    c.RecordDump.assign(dump.begin(), dump.end());
    // Taken from the clamped span, so the copy's length equals its vector's size even where the
    // source's length exceeds it.
    c.RecordDumpLength = uint32_t(dump.size());
    return c;
}

Version2Head Version2HeadOf(const DeviceRecord& record) {
    Version2Head head;
    head.model = record.ModelName;
    // C time in seconds, cut to 32 bits.
    head.time = uint32_t(std::time(nullptr));
    head.calibration = record.DeviceCalibrationBlock;
    head.periods = record.RecordPeriodBlock;
    head.counts = record.RecordCountBlock;
    head.extra = record.RecordCountExtraByte;
    head.setup = record.DefectoscopeSetupBlock;
    return head;
}
