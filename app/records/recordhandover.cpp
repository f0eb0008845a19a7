#include "records/recordhandover.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/bcdclock.h"
#include "base/globals.h"
#include "records/recordglobals.h"
#include "records/viewerregistry.h"

std::vector<uint8_t> CutRecordHead(uint32_t headBytes) {
    const uint32_t length =
        uint32_t(std::min<size_t>(RecordInHand.RecordDumpLength, RecordInHand.RecordDump.size()));
    std::vector<uint8_t> whole(RecordInHand.RecordDump.begin(),
                               RecordInHand.RecordDump.begin() + ptrdiff_t(length));
    if (length <= headBytes) {
        RecordInHand.RecordDumpLength = std::min<uint32_t>(length, 8);
        return whole;
    }
    std::memmove(RecordInHand.RecordDump.data() + 8, RecordInHand.RecordDump.data() + headBytes,
                 length - headBytes);
    RecordInHand.RecordDumpLength = length - headBytes;
    return whole;
}

long double RecordClockMinutes(uint32_t offset) {
    if (uint64_t(offset) + 7 >
        std::min<size_t>(RecordInHand.RecordDumpLength, RecordInHand.RecordDump.size()))
        return 0;
    return BcdStartMinutes(std::span<const uint8_t, 7>(RecordInHand.RecordDump.data() + offset, 7));
}

namespace {
constexpr uint32_t kDonk52ScheduleOffset = 9;
constexpr uint32_t kDonk52TableOffset = 65;
}  // namespace

void TakeDonk52Blocks() {
    const size_t length =
        std::min<size_t>(RecordInHand.RecordDumpLength, RecordInHand.RecordDump.size());
    if (length >= kDonk52TableOffset + RecordInHand.DeviceCalibrationBlock.size())
        std::copy_n(RecordInHand.RecordDump.begin() + kDonk52TableOffset,
                    RecordInHand.DeviceCalibrationBlock.size(),
                    RecordInHand.DeviceCalibrationBlock.begin());
    if (length >= kDonk52ScheduleOffset + RecordInHand.RecordScheduleBlock.size())
        std::copy_n(RecordInHand.RecordDump.begin() + kDonk52ScheduleOffset,
                    RecordInHand.RecordScheduleBlock.size(),
                    RecordInHand.RecordScheduleBlock.begin());
}

unsigned RecordByte(uint32_t k) {
    return k < std::min<size_t>(RecordInHand.RecordDumpLength, RecordInHand.RecordDump.size())
               ? RecordInHand.RecordDump[k]
               : 0;
}

std::string TitleText(const char* format, const std::string& model, unsigned number) {
    char text[512];
    if (std::strstr(format, "%s"))
        std::snprintf(text, sizeof text, format, model.c_str(), number);
    else
        std::snprintf(text, sizeof text, format, number);
    return text;
}

DeviceRecord CopyRecordInHand() {
    const DeviceRecord& r = RecordInHand;
    DeviceRecord c;
    c.RecordArea = r.RecordArea;
    c.RecordBorehole = r.RecordBorehole;
    c.RecordName = r.RecordName;
    c.ModelName = DeviceModelName;
    c.DeviceCalibrationBlock = r.DeviceCalibrationBlock;
    c.RecordPeriodBlock = r.RecordPeriodBlock;
    c.RecordCountBlock = r.RecordCountBlock;
    c.RecordCountExtraByte = r.RecordCountExtraByte;
    c.RecordScheduleBlock = r.RecordScheduleBlock;
    c.DefectoscopeSetupBlock = r.DefectoscopeSetupBlock;
    c.RecordSize = static_cast<uint16_t>(DeviceRecordSize);
    c.RecordStartMinutes = r.RecordStartMinutes;
    const std::span<const uint8_t> dump = r.Dump();
    c.RecordDump.assign(dump.begin(), dump.end());
    c.RecordDumpLength = static_cast<uint32_t>(dump.size());
    return c;
}

void HandRecordToViewer(RecordViewerWindow& viewer, const ViewerCopyRules& rules) {
    DeviceRecord c = CopyRecordInHand();
    if (rules.dump) {
        c.RecordDump = *rules.dump;
        c.RecordDumpLength = uint32_t(rules.dump->size());
    }
    c.RecordSize = uint16_t(rules.recordSize);
    std::fill(c.RecordCountBlock.begin() + ptrdiff_t(std::min<size_t>(rules.countBytes, 25)),
              c.RecordCountBlock.end(), uint8_t(0));
    if (rules.periodsOnes) c.RecordPeriodBlock.fill(1);
    if (rules.schedule) {
        c.RecordPeriodBlock.fill(0);
        c.RecordCountBlock.fill(0);
    } else {
        c.RecordScheduleBlock.fill(0);
    }
    if (!rules.blocks) {
        c.DeviceCalibrationBlock.fill(0);
        c.RecordPeriodBlock.fill(0);
        c.RecordCountBlock.fill(0);
    }
    if (!rules.setup) c.DefectoscopeSetupBlock.fill(0);
    if (!rules.extraByte) c.RecordCountExtraByte = 0;
    if (!rules.startMinutes) c.RecordStartMinutes = 0;
    viewer.Record = std::move(c);
}
