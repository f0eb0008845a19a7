#include "records/readerrecordings.h"

#include <algorithm>

#include "base/bcdclock.h"
#include "base/instruments.h"

namespace {

constexpr uint32_t kMarkBytes = 7;
constexpr uint8_t kMark = 0x11;
constexpr uint32_t kMarkAt = 3;
constexpr uint32_t kZeroAt = 339;
constexpr uint32_t kTwinAt = 10;
constexpr uint32_t kTwinOfAt = 49;
constexpr uint32_t kFlagAt = 344;
constexpr uint32_t kClockAt = 345;

// Byte k of the memory, 0 past its end.
uint8_t At(std::span<const uint8_t> memory, uint64_t k) {
    return k < memory.size() ? memory[k] : 0;
}

void Take(std::span<const uint8_t> memory, uint64_t from, uint32_t count, uint8_t* to) {
    for (uint32_t i = 0; i < count; ++i) to[i] = At(memory, from + i);
}

bool Marked(std::span<const uint8_t> memory, uint64_t p) {
    for (uint32_t i = 0; i < kMarkBytes; ++i)
        if (At(memory, p + kMarkAt + i) != kMark) return false;
    return At(memory, p + kZeroAt) == 0 && At(memory, p + kTwinAt) == At(memory, p + kTwinOfAt);
}

ReaderRecording Header(std::span<const uint8_t> memory, uint32_t p, uint32_t n) {
    ReaderRecording r;
    r.start = p;
    r.length = n;
    const uint64_t q = r.Offset();
    // The first byte of every 8-byte record is not a header byte.
    Take(memory, q + 9, 7, r.periods.data());
    r.periods[7] = At(memory, q + 17);
    Take(memory, q + 18, 6, r.counts.data());
    Take(memory, q + 25, 7, r.counts.data() + 6);
    Take(memory, q + 33, 7, r.counts.data() + 13);
    Take(memory, q + 41, 4, r.counts.data() + 20);
    r.calibration[0] = At(memory, q + 47);
    for (uint32_t k = 0; k < 36; ++k) Take(memory, q + 49 + 8 * k, 7, &r.calibration[1 + 7 * k]);
    Take(memory, q + 337, 3, &r.calibration[253]);
    r.lofI = At(memory, q + kFlagAt) != 0;
    Take(memory, q + kClockAt, 7, r.clock.data());
    return r;
}

}  // namespace

std::vector<ReaderRecording> FindReaderRecordings(std::span<const uint8_t> memory) {
    // A marked place off the 512 grid, or with a length no tool holds, is
    // passed over and the search goes on from the next byte; after a
    // recording it goes on from its fourth byte, still short of the next
    // multiple of 512. So only the multiples of 512 can start a recording.
    std::vector<ReaderRecording> found;
    for (uint64_t p = 0; p < memory.size(); p += kReaderRecordingAlign) {
        if (!Marked(memory, p)) continue;
        const uint32_t n = uint32_t(At(memory, p)) | uint32_t(At(memory, p + 1)) << 8 |
                           uint32_t(At(memory, p + 2)) << 16;
        if (n > kReaderRecordingMaxBytes) continue;
        found.push_back(Header(memory, uint32_t(p), n));
    }
    return found;
}

std::vector<uint8_t> ReaderRecordingBytes(std::span<const uint8_t> memory,
                                          const ReaderRecording& recording) {
    std::vector<uint8_t> bytes(recording.length, 0);
    const uint64_t from = recording.Offset();
    if (from < memory.size()) {
        const size_t have = std::min<uint64_t>(recording.length, memory.size() - from);
        std::copy_n(memory.begin() + ptrdiff_t(from), have, bytes.begin());
    }
    return bytes;
}

void TakeReaderRecording(const ReaderRecording& rec, DeviceRecord& record) {
    record.RecordDumpLength = rec.length;
    record.RecordPeriodBlock = rec.periods;
    std::copy(rec.counts.begin(), rec.counts.end(), record.RecordCountBlock.begin());
    record.DeviceCalibrationBlock = rec.calibration;
    const Instrument& tool = *FindReaderTool(rec.lofI ? ReaderTool::LofI : ReaderTool::LofI2);
    record.ModelName = tool.name;
    record.RecordSize = *tool.recordSize;
    // The clock of the header; a recording shorter than its head keeps it
    // there all the same.
    if (!rec.lofI) record.RecordStartMinutes = BcdStartMinutes(rec.clock);
}
