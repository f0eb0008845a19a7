/*
 * Gathers the global state of the current record into one self-contained value.
 */
#include "records/viewerrecordcopy.h"

#include <algorithm>

#include "base/globals.h"
#include "records/recordglobals.h"

ViewerRecordCopy CopyRecordInHand() {
    ViewerRecordCopy c;
    c.ViewerArea = RecordArea;
    c.ViewerBorehole = RecordBorehole;
    c.ViewerRecordName = RecordName;
    c.ViewerModelName = DeviceModelName;
    c.ViewerCalibration = DeviceCalibrationBlock;
    c.ViewerPeriods = RecordPeriodBlock;
    // This copy does not check the target's size: the source must not be longer than the 32 bytes
    // of ViewerCounts.
    std::copy(RecordCountBlock.begin(), RecordCountBlock.end(), c.ViewerCounts.begin());
    c.ViewerCountExtraByte = RecordCountExtraByte;
    c.ViewerSchedule = RecordScheduleBlock;
    c.ViewerSetupBlock = DefectoscopeSetupBlock;
    c.ViewerRecordSize = static_cast<uint16_t>(DeviceRecordSize);
    c.ViewerStartMinutes = RecordStartMinutes;
    // The stated length is capped by the bytes held: 1000 stated with 800 present copies 800, and
    // ViewerDumpLength says 800.
    const size_t n = std::min<size_t>(RecordDumpLength, RecordDump.size());
    c.ViewerDump.assign(RecordDump.begin(), RecordDump.begin() + long(n));
    c.ViewerDumpLength = static_cast<uint32_t>(n);
    return c;
}
