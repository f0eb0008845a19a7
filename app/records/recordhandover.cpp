#include "records/recordhandover.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/bcdclock.h"
#include "records/recordglobals.h"
#include "records/viewerregistry.h"

std::vector<uint8_t> CutRecordHead(uint32_t headBytes) {
    const uint32_t length = uint32_t(std::min<size_t>(RecordDumpLength, RecordDump.size()));
    std::vector<uint8_t> whole(RecordDump.begin(), RecordDump.begin() + ptrdiff_t(length));
    if (length <= headBytes) {
        RecordDumpLength = std::min<uint32_t>(length, 8);
        return whole;
    }
    std::memmove(RecordDump.data() + 8, RecordDump.data() + headBytes, length - headBytes);
    RecordDumpLength = length - headBytes;
    return whole;
}

long double RecordClockMinutes(uint32_t offset) {
    if (uint64_t(offset) + 7 > std::min<size_t>(RecordDumpLength, RecordDump.size())) return 0;
    return BcdStartMinutes(std::span<const uint8_t, 7>(RecordDump.data() + offset, 7));
}

namespace {
constexpr uint32_t kDonk52ScheduleOffset = 9;
constexpr uint32_t kDonk52TableOffset = 65;
}  // namespace

void TakeDonk52Blocks() {
    const size_t length = std::min<size_t>(RecordDumpLength, RecordDump.size());
    if (length >= kDonk52TableOffset + DeviceCalibrationBlock.size())
        std::copy_n(RecordDump.begin() + kDonk52TableOffset, DeviceCalibrationBlock.size(),
                    DeviceCalibrationBlock.begin());
    if (length >= kDonk52ScheduleOffset + RecordScheduleBlock.size())
        std::copy_n(RecordDump.begin() + kDonk52ScheduleOffset, RecordScheduleBlock.size(),
                    RecordScheduleBlock.begin());
}

unsigned RecordByte(uint32_t k) {
    return k < std::min<size_t>(RecordDumpLength, RecordDump.size()) ? RecordDump[k] : 0;
}

std::string TitleText(const char* format, const std::string& model, unsigned number) {
    char text[512];
    if (std::strstr(format, "%s"))
        std::snprintf(text, sizeof text, format, model.c_str(), number);
    else
        std::snprintf(text, sizeof text, format, number);
    return text;
}

void HandRecordToViewer(RecordViewerWindow& viewer, const ViewerCopyRules& rules) {
    ViewerRecordCopy c = CopyRecordInHand();
    if (rules.dump) {
        c.ViewerDump = *rules.dump;
        c.ViewerDumpLength = uint32_t(rules.dump->size());
    }
    c.ViewerRecordSize = uint16_t(rules.recordSize);
    std::fill(c.ViewerCounts.begin() + ptrdiff_t(std::min<size_t>(rules.countBytes, 25)),
              c.ViewerCounts.end(), uint8_t(0));
    if (rules.periodsOnes) c.ViewerPeriods.fill(1);
    if (rules.schedule) {
        c.ViewerPeriods.fill(0);
        c.ViewerCounts.fill(0);
    } else {
        c.ViewerSchedule.fill(0);
    }
    if (!rules.blocks) {
        c.ViewerCalibration.fill(0);
        c.ViewerPeriods.fill(0);
        c.ViewerCounts.fill(0);
    }
    if (!rules.setup) c.ViewerSetupBlock.fill(0);
    if (!rules.extraByte) c.ViewerCountExtraByte = 0;
    if (!rules.startMinutes) c.ViewerStartMinutes = 0;
    viewer.Record = std::move(c);
}
