#include "records/recordhandover.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/bcdclock.h"
#include "records/recordhost.h"
#include "records/viewerregistry.h"

std::vector<uint8_t> CutRecordHead(DeviceRecord& record, uint32_t headBytes) {
    const std::span<const uint8_t> dump = record.Dump();
    const uint32_t length = uint32_t(dump.size());
    std::vector<uint8_t> whole(dump.begin(), dump.end());
    if (length <= headBytes) {
        record.RecordDumpLength = std::min<uint32_t>(length, 8);
        return whole;
    }
    std::memmove(record.RecordDump.data() + 8, record.RecordDump.data() + headBytes,
                 length - headBytes);
    record.RecordDumpLength = length - headBytes;
    return whole;
}

long double RecordClockMinutes(const DeviceRecord& record, uint32_t offset) {
    return RecordClockMinutes(record.Dump(), offset);
}

long double RecordClockMinutes(std::span<const uint8_t> dump, uint32_t offset) {
    if (uint64_t(offset) + 7 > dump.size()) return 0;
    return BcdStartMinutes(std::span<const uint8_t, 7>(dump.data() + offset, 7));
}

namespace {
constexpr uint32_t kDonk52ScheduleOffset = 9;
constexpr uint32_t kDonk52TableOffset = 65;
}  // namespace

void TakeDonk52Blocks(DeviceRecord& record) {
    const std::span<const uint8_t> dump = record.Dump();
    std::array<uint8_t, 256>& table = record.DeviceCalibrationBlock;
    std::array<uint8_t, 56>& schedule = record.RecordScheduleBlock;
    if (dump.size() >= kDonk52TableOffset + table.size())
        std::copy_n(dump.begin() + kDonk52TableOffset, table.size(), table.begin());
    if (dump.size() >= kDonk52ScheduleOffset + schedule.size())
        std::copy_n(dump.begin() + kDonk52ScheduleOffset, schedule.size(), schedule.begin());
}

std::string TitleText(const char* format, const std::string& model, unsigned number) {
    char text[512];
    if (std::strstr(format, "%s"))
        std::snprintf(text, sizeof text, format, model.c_str(), number);
    else
        std::snprintf(text, sizeof text, format, number);
    return text;
}

DeviceRecord ViewerCopyOf(const DeviceRecord& r) {
    DeviceRecord c;
    c.RecordArea = r.RecordArea;
    c.RecordBorehole = r.RecordBorehole;
    c.RecordName = r.RecordName;
    c.ModelName = r.ModelName;
    c.DeviceCalibrationBlock = r.DeviceCalibrationBlock;
    c.RecordPeriodBlock = r.RecordPeriodBlock;
    c.RecordCountBlock = r.RecordCountBlock;
    c.RecordCountExtraByte = r.RecordCountExtraByte;
    c.RecordScheduleBlock = r.RecordScheduleBlock;
    c.DefectoscopeSetupBlock = r.DefectoscopeSetupBlock;
    c.RecordStartMinutes = r.RecordStartMinutes;
    c.RecordSize = uint16_t(r.RecordSize);
    const std::span<const uint8_t> dump = r.Dump();
    c.RecordDump.assign(dump.begin(), dump.end());
    c.RecordDumpLength = uint32_t(dump.size());
    return c;
}

DeviceRecord ViewerCopyOf(const DeviceRecord& r, const ViewerCopyRules& rules) {
    DeviceRecord c;
    if (rules.dump) {
        // The uncut recording stands for the dump: the rest as the record's.
        DeviceRecord head;
        head.AssignAllButDump(r);
        c = ViewerCopyOf(head);
        c.RecordDump = *rules.dump;
        c.RecordDumpLength = uint32_t(rules.dump->size());
    } else {
        c = ViewerCopyOf(r);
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
    return c;
}

void GiveViewerCopy(RecordHost& host, RecordViewerWindow& viewer,
                    const std::function<DeviceRecord()>& copy) {
    DeviceRecord made;
    host.Run([&](WindowChannel&) { made = copy(); });
    viewer.SetRecord(std::move(made));
}
