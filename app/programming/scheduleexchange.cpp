#include "programming/scheduleexchange.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

#include "link/comport.h"
#include "link/modbusportuse.h"
#include "link/modbus.h"
#include "link/progresschannel.h"

namespace {

constexpr const ScheduleByteTimings& kT = kScheduleByteTimings;
// A read waits in slices this long, so that a break is heard within one.
constexpr int kReadSliceMs = 50;

bool Broken(const ProgressChannel* progress) {
    return progress && progress->BreakRequested();
}

void Position(ProgressChannel* progress, int step, int steps) {
    if (progress) progress->SetPosition(steps > 0 ? step * 100 / steps : 0);
}

// The port for one single-byte exchange: it must be closed on entry.
class BytePortUse {
  public:
    BytePortUse() : lock_(LockPort()) {
        if (PortHandle.IsOpen()) return;
        ready_ = PortOpenLazily(kLineFormat8N1, uint8_t(PortUsbAdapter));
        if (!ready_) PortClose();
    }
    ~BytePortUse() {
        if (ready_) PortClose();
    }
    bool Ready() const { return ready_; }

  private:
    PortLock lock_;
    bool ready_ = false;
};

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Send(const void* data, size_t count, int timeoutMs) {
    return ComWrite(data, count, timeoutMs) == int(count);
}

bool SendByte(uint8_t byte, int timeoutMs) {
    return Send(&byte, 1, timeoutMs);
}

// Reads count bytes within timeoutMs; false when fewer came or on a break.
bool Receive(uint8_t* buffer, size_t count, int timeoutMs, const ProgressChannel* progress) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < count && !Broken(progress)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        const int n =
            ComRead(buffer + got, count - got, int(std::min<long long>(left, kReadSliceMs)));
        if (n > 0) got += size_t(n);
    }
    return got == count;
}

// One Modbus request with ModbusTriesMany tries, one at a time so that a
// break is heard between them.
bool ReadRegisters(uint16_t first, uint16_t count, std::vector<uint8_t>& data,
                   const ProgressChannel* progress) {
    for (int t = 0; t < ModbusTriesMany && !Broken(progress); ++t)
        if (ModbusReadRegisters(kScheduleSlave, first, count, data, 1) == 0 &&
            data.size() == size_t(2 * count))
            return true;
    return false;
}

bool WriteRegisters(uint16_t first, const std::vector<uint8_t>& bytes,
                    const ProgressChannel* progress) {
    const uint16_t count = uint16_t(bytes.size() / 2);
    for (int t = 0; t < ModbusTriesMany && !Broken(progress); ++t)
        if (ModbusWriteRegisters(kScheduleSlave, first, count, bytes, 1) == 0) return true;
    return false;
}

bool WriteAndCompare(uint16_t first, const std::vector<uint8_t>& bytes,
                     const ProgressChannel* progress) {
    std::vector<uint8_t> back;
    return WriteRegisters(first, bytes, progress) &&
           ReadRegisters(first, uint16_t(bytes.size() / 2), back, progress) && back == bytes;
}

}  // namespace

ScheduleExchangeResult ReadScheduleRegisters(std::vector<uint8_t>& bytes,
                                             ProgressChannel* progress) {
    ModbusPortUse port;
    if (!port.Ready()) return ScheduleExchangeResult::NoPort;
    std::vector<uint8_t> data;
    if (!ReadRegisters(kSchedulePeriodRegister, kSchedulePeriodRegisters + kScheduleCountRegisters,
                       data, progress))
        return ScheduleExchangeResult::Failed;
    bytes = std::move(data);
    return ScheduleExchangeResult::Done;
}

ScheduleExchangeResult WriteScheduleRegisters(const std::vector<uint8_t>& periodBlock,
                                              const std::vector<uint8_t>& countBlock,
                                              ProgressChannel* progress) {
    ModbusPortUse port;
    if (!port.Ready()) return ScheduleExchangeResult::NoPort;
    for (int round = 0; round < kScheduleWriteRounds && !Broken(progress); ++round) {
        Position(progress, 2 * round, 2 * kScheduleWriteRounds);
        if (!WriteAndCompare(kSchedulePeriodRegister, periodBlock, progress)) continue;
        Position(progress, 2 * round + 1, 2 * kScheduleWriteRounds);
        if (WriteAndCompare(kScheduleCountRegister, countBlock, progress))
            return ScheduleExchangeResult::Done;
    }
    return ScheduleExchangeResult::Failed;
}

ScheduleExchangeResult ReadScheduleImage(std::array<uint8_t, kScheduleImageBytes>& image,
                                         ProgressChannel* progress) {
    BytePortUse port;
    if (!port.Ready()) return ScheduleExchangeResult::NoPort;
    std::array<uint8_t, kScheduleImageBytes> read{};
    if (!SendByte(kReadImageCommand, kT.imageCommandWriteMs) ||
        !Receive(read.data(), read.size(), kT.imageReadMs, progress))
        return ScheduleExchangeResult::Failed;
    image = read;
    return ScheduleExchangeResult::Done;
}

ScheduleExchangeResult WriteScheduleImage(const std::array<uint8_t, kScheduleImageBytes>& image,
                                          ProgressChannel* progress) {
    BytePortUse port;
    if (!port.Ready()) return ScheduleExchangeResult::NoPort;
    uint8_t answer = 0xFF;
    std::array<uint8_t, kScheduleImageBytes> back{};
    const bool ok = SendByte(kWriteImageCommand, kT.imageCommandWriteMs) &&
                    Send(image.data(), image.size(), kT.imageWriteMs) &&
                    Receive(&answer, 1, kT.imageAnswerMs, progress) && answer == 0 &&
                    SendByte(kReadImageCommand, kT.imageCommandWriteMs) &&
                    Receive(back.data(), back.size(), kT.imageReadMs, progress) && back == image;
    return ok ? ScheduleExchangeResult::Done : ScheduleExchangeResult::Failed;
}

ScheduleExchangeResult ReadScheduleCounts(bool askPeriods, bool switchByte,
                                          ScheduleCountsData& data, ProgressChannel* progress) {
    BytePortUse port;
    if (!port.Ready()) return ScheduleExchangeResult::NoPort;
    std::array<uint8_t, 8> periods;
    periods.fill(1);
    if (askPeriods && (!SendByte(kReadPeriodsCommand, kT.readCommandWriteMs) ||
                       !Receive(periods.data(), periods.size(), kT.readReplyMs, progress)))
        return ScheduleExchangeResult::Failed;
    Position(progress, 1, 2);
    std::array<uint8_t, 25> counts{};
    const size_t countBytes = switchByte ? 25 : 24;
    if (!SendByte(kReadCountsCommand, kT.readCommandWriteMs) ||
        !Receive(counts.data(), countBytes, kT.readReplyMs, progress))
        return ScheduleExchangeResult::Failed;
    for (int i = 0; i < kScheduleIntervals; ++i) data.periods[i] = periods[i];
    data.counts = CountsOfScheduleBytes(counts.data());
    if (switchByte) data.switches = counts[24];
    return ScheduleExchangeResult::Done;
}

ScheduleExchangeResult WriteScheduleCounts(bool sendPeriods, bool switchByte,
                                           const ScheduleCountsData& data,
                                           ProgressChannel* progress) {
    BytePortUse port;
    if (!port.Ready()) return ScheduleExchangeResult::NoPort;
    const auto failed = ScheduleExchangeResult::Failed;
    uint8_t ack = 0;
    if (sendPeriods) {
        std::array<uint8_t, 8> sent{};
        for (int i = 0; i < kScheduleIntervals; ++i) sent[i] = uint8_t(data.periods[i]);
        if (!SendByte(kWritePeriodsCommand, kT.periodCommandWriteMs)) return failed;
        for (uint8_t b : sent) {
            Pause(kT.pauseBeforeByteMs);
            if (!SendByte(b, kT.byteWriteMs)) return failed;
        }
        // The acknowledgement's value tells nothing; the read-back does.
        Receive(&ack, 1, kT.ackMs, progress);
        std::array<uint8_t, 8> back{};
        if (Broken(progress) || !SendByte(kReadPeriodsCommand, kT.byteWriteMs) ||
            !Receive(back.data(), back.size(), kT.readBackReplyMs, progress) || back != sent)
            return failed;
    }
    Position(progress, 1, 2);
    const std::array<uint8_t, 25> sent =
        ScheduleCountBytes(data.counts, switchByte ? data.switches : uint8_t(0));
    if (!SendByte(kWriteCountsCommand, kT.byteWriteMs)) return failed;
    Pause(kT.pauseAfterCountCommandMs);
    for (size_t i = 0; i < 24; ++i) {
        if (!SendByte(sent[i], kT.byteWriteMs)) return failed;
        Pause(kT.pauseBeforeByteMs);
    }
    if (switchByte && !SendByte(sent[24], kT.byteWriteMs)) return failed;
    Pause(kT.pauseBeforeCountAckMs);
    Receive(&ack, 1, kT.ackMs, progress);
    std::array<uint8_t, 25> back{};
    const size_t countBytes = switchByte ? 25 : 24;
    if (Broken(progress) || !SendByte(kReadCountsCommand, kT.byteWriteMs) ||
        !Receive(back.data(), countBytes, kT.readBackReplyMs, progress) || back != sent)
        return failed;
    return ScheduleExchangeResult::Done;
}
