/*
 * Carries out a whole memory read as one blocking conversation over the port and records how far
 * it came. A result starts at the stage for a port that did not open; the replies, the length and
 * the stream then each move it on or leave the reason they stopped. The replies have to be taken
 * before the stream is asked for, and the calibration table only follows a complete dump. Each
 * exported exchange takes the port lock, opens the link, talks and closes the port again before
 * the lock goes.
 */
#include "records/bytememoryread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "link/comport.h"
#include "link/progresschannel.h"

namespace {

// The format may hold at most two %u, since just two values are passed. A text longer than 511
// bytes is cut, not overrun.
std::string Format(const char* format, unsigned a, unsigned b) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void Status(ByteReadResult& r, ProgressChannel& progress, std::string text) {
    r.status = std::move(text);
    progress.SetText(r.status);
}

// Sleeps in steps of at most 20 ms so that a break request ends the wait early. If the end passes
// between the test and the sleep, the duration is negative and the sleep returns at once.
void WaitShowing(ProgressChannel& progress) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ByteReadStatusShowMs);
    while (Clock::now() < end && !progress.BreakRequested())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(20)));
}

// Sends the row's commands in table order and stops at the first reply that comes short, leaving
// its command and byte counts in r for ByteReadMessage. False means that the stream must not be
// started.
bool ReadReplies(const Instrument& row, ByteReadResult& r) {
    for (const ByteExchange& e : row.byteRead.Exchanges()) {
        // Zeroed anew for each exchange: bytes that a short flowmeter reply leaves out count as 0,
        // not as leftovers of the reply before. No row may ask for more than these 32 bytes.
        std::array<uint8_t, 32> reply{};
        ComWrite(&e.command, 1, kByteCommandWriteMs);
        // A negative return counts as no bytes, so the conversion to unsigned below cannot turn it
        // into a huge count.
        const int got = std::max(ComRead(reply.data(), e.replyBytes, kByteReplyReadMs), 0);
        const bool flowmeter =
            e.target == ByteReplyTarget::FlowMarker || e.target == ByteReplyTarget::FlowTime;
        // The flowmeter's counters are taken as they come.
        if (got < e.replyBytes && !flowmeter) {
            r.stage = ByteReadStage::Reply;
            r.command = e.command;
            r.expected = e.replyBytes;
            r.got = uint32_t(got);
            return false;
        }
        switch (e.target) {
            case ByteReplyTarget::Periods:
                std::copy_n(reply.begin(), r.periods.size(), r.periods.begin());
                r.periodsRead = true;
                break;
            case ByteReplyTarget::Counts:
                // Copies the length of the reply, not of the array: after a 24-byte reply the 25th
                // count stays 0.
                std::copy_n(reply.begin(), e.replyBytes, r.counts.begin());
                r.countsRead = true;
                break;
            case ByteReplyTarget::Setup:
                std::copy_n(reply.begin(), r.setup.size(), r.setup.begin());
                r.setupRead = true;
                break;
            case ByteReplyTarget::FlowMarker:
                // Low byte first: 0x34, 0x12 give 0x1234.
                r.flowMarker = uint16_t(reply[0] | reply[1] << 8);
                break;
            case ByteReplyTarget::FlowTime:
                r.flowTime =
                    uint32_t(reply[0]) | uint32_t(reply[1]) << 8 | uint32_t(reply[2]) << 16;
                break;
        }
    }
    return true;
}

// Command 4 (the reader's 'r'): the length, then the stream block by block;
// each block asks for at most the bytes still due.
void ReadStream(uint8_t command, bool fourBigEndian, std::vector<uint8_t>& dump, ByteReadResult& r,
                ProgressChannel& progress) {
    ComWrite(&command, 1, kByteCommandWriteMs);
    const uint32_t lengthBytes = fourBigEndian ? 4 : 3;
    std::array<uint8_t, 4> head{};
    const uint32_t got =
        ReadListening(std::span(head).first(lengthBytes), kByteLengthReadMs, progress);
    // Tested before the byte count, because a break also leaves the length short and would
    // otherwise be reported as a failed link.
    if (progress.BreakRequested()) {
        r.stage = ByteReadStage::Stopped;
        return;
    }
    if (got < lengthBytes) {
        r.stage = ByteReadStage::Length;
        r.command = command;
        r.expected = lengthBytes;
        r.got = got;
        return;
    }
    // A length of 10000 comes as 00 00 27 10 in the four-byte form and as 10 27 00 in the
    // three-byte form.
    r.length = fourBigEndian ? uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 |
                                   uint32_t(head[2]) << 8 | head[3]
                             : uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16;
    // The blocks are read straight into dump, so this test is what keeps every later write inside
    // it. The buffer size goes into expected for the message.
    if (r.length > dump.size()) {
        r.stage = ByteReadStage::LengthRefused;
        r.expected = uint32_t(dump.size());
        Status(r, progress, kStatusReadError);
        return;
    }
    while (r.received < r.length) {
        // A length of 1100 is read as four blocks of 250 and one of 100; asking for a full last
        // block would wait for bytes that never come.
        const uint32_t want = std::min(kByteBlockBytes, r.length - r.received);
        const auto got =
            uint32_t(std::max(ComRead(dump.data() + r.received, want, kByteBlockReadMs), 0));
        r.received += got;
        Status(r, progress, Format(kStatusProgress, r.received, r.length));
        // Below 100 bytes the hundredth is 0, and the position is left alone rather than divided
        // by it.
        if (const uint32_t hundredth = r.length / 100)
            progress.SetPosition(int(r.received / hundredth));
        // A short block ends the stream without a retry; what has arrived stays in dump and is
        // counted in received.
        if (got < want || progress.BreakRequested()) break;
    }
    // The count decides before the break does: a break pressed during the last block still leaves
    // a complete read. A length of 0 never enters the loop and ends as Empty.
    if (r.received == r.length)
        r.stage = r.length == 0 ? ByteReadStage::Empty : ByteReadStage::Complete;
    else
        r.stage = progress.BreakRequested() ? ByteReadStage::Stopped : ByteReadStage::Stream;
    Status(r, progress, r.received == r.length ? kStatusDone : kStatusReadError);
}

}  // namespace

bool OpenByteLink(uint8_t handshake) {
    // Has to be noted before the opening call, after which the port is open in either case.
    const bool wasOpen = PortHandle.IsOpen();
    if (!PortOpenLazily(kLineFormat8N1, handshake)) return false;
    if (wasOpen) ComSetup(LineFormatText(kLineFormat8N1, PortBaud), handshake);
    return true;
}

uint32_t ReadListening(std::span<uint8_t> to, int timeoutMs, ProgressChannel& progress) {
    const auto count = uint32_t(to.size());
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint32_t got = 0;
    while (got < count && !progress.BreakRequested()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        // The last slice shrinks to the time left, so the slices together keep to timeoutMs.
        const int slice = int(std::min<long long>(left, kByteLengthSliceMs));
        // Timed to tell silence from a refusal: a silent line uses up its 100 ms slice, while a
        // short return within 50 ms ends the whole wait.
        const Clock::time_point sliceStart = Clock::now();
        const auto n = uint32_t(std::max(ComRead(to.data() + got, count - got, slice), 0));
        got += n;
        // A read that ends short before its time has been told that nothing
        // more is coming (a port whose far end knows); waiting on is useless.
        if (got < count && Clock::now() - sliceStart < std::chrono::milliseconds(slice) / 2) break;
    }
    return got;
}

ByteReadResult ReadByteMemory(const Instrument& row, std::vector<uint8_t>& dump, uint8_t handshake,
                              ProgressChannel& progress) {
    ByteReadResult r;
    Status(r, progress, kStatusNoLink);
    PortLock lock = LockPort();
    // The stage is still NoLink here, which is the reason the caller gets.
    if (!OpenByteLink(handshake)) return r;
    Status(r, progress, kStatusPreparing);
    if (ReadReplies(row, r))
        ReadStream(kByteStreamCommand, row.byteRead.lengthFourBigEndian, dump, r, progress);
    // An empty memory leaves here too, so the calibration is asked only after a dump with bytes in
    // it.
    if (r.stage != ByteReadStage::Complete) {
        PortClose();
        return r;
    }
    WaitShowing(progress);
    // A break during the wait above skips the table but leaves the stage Complete, as the dump is
    // whole; calibrationAsked then stays false.
    if (row.byteRead.calibration && !progress.BreakRequested()) {
        Status(r, progress, kStatusCalibration);
        r.calibrationAsked = true;
        ComWrite(&kByteCalibrationCommand, 1, kByteCalibrationWriteMs);
        // A short table does not change the stage. The bytes that did not come stay 0, and
        // calibrationBytes tells how many are real.
        r.calibrationBytes = std::max(
            ComRead(r.calibration.data(), r.calibration.size(), kByteCalibrationReadMs), 0);
        Status(r, progress, kStatusCalibrationDone);
    }
    PortClose();
    return r;
}

// The reader is asked for its stream at once, with no replies before it and no calibration after.
// Its length always has the three-byte, low-byte-first form.
ByteReadResult ReadReaderMemory(std::vector<uint8_t>& memory, uint8_t handshake,
                                ProgressChannel& progress) {
    ByteReadResult r;
    Status(r, progress, kStatusNoLink);
    PortLock lock = LockPort();
    if (!OpenByteLink(handshake)) return r;
    Status(r, progress, kStatusPreparing);
    ReadStream(kReaderStreamCommand, false, memory, r, progress);
    PortClose();
    return r;
}

bool WriteFlowmeterCounters(uint16_t instrumentMarker, uint16_t marker, uint32_t instrumentTime,
                            uint32_t timeTotal, uint8_t handshake) {
    PortLock lock = LockPort();
    if (!OpenByteLink(handshake)) return false;
    bool sent = false;
    // Equal markers send nothing either, though the port has been opened by then.
    if (instrumentMarker < marker) {
        const uint8_t markerWrite[] = {kFlowMarkerWriteCommand, uint8_t(marker),
                                       uint8_t(marker >> 8)};
        ComWrite(markerWrite, sizeof markerWrite, kByteCounterWriteMs);
        // Added in 64 bits so that the sum cannot wrap before it is limited. 0xFFFFF0 + 0x20 is
        // 0x1000010 and is sent as 0xFFFFFF; its low three bytes alone would have read 0x000010.
        const uint32_t sum =
            uint32_t(std::min<uint64_t>(uint64_t(instrumentTime) + timeTotal, 0xFFFFFF));
        const uint8_t timeWrite[] = {kFlowTimeWriteCommand, uint8_t(sum), uint8_t(sum >> 8),
                                     uint8_t(sum >> 16)};
        ComWrite(timeWrite, sizeof timeWrite, kByteCounterWriteMs);
        sent = true;
    }
    PortClose();
    return sent;
}

std::string ByteReadMessage(const ByteReadResult& r) {
    switch (r.stage) {
        case ByteReadStage::NoLink:
            return "Ошибка связи: порт не открыт, из прибора ничего не прочитано";
        case ByteReadStage::Reply:
            return "Ошибка связи: на команду " + std::to_string(r.command) + " прибор ответил " +
                   Format("%u байт из %u", r.got, r.expected);
        case ByteReadStage::Length:
            return Format("Ошибка связи: длина памяти не получена (получено %u байт из %u)", r.got,
                          r.expected);
        case ByteReadStage::LengthRefused:
            return Format(
                "Ошибка чтения: прибор сообщил длину памяти %u байт, больше %u байт, "
                "которые он может хранить; память не прочитана",
                r.length, r.expected);
        case ByteReadStage::Empty: {
            std::string text = kMemoryEmptyText;
            return text.append(": прибор сообщил длину 0");
        }
        case ByteReadStage::Stream:
            return Format("Ошибка чтения: из прибора прочитано %u из %u байт", r.received,
                          r.length);
        // A stopped read gives an empty text just as a complete one does, so success has to be
        // judged by the stage.
        case ByteReadStage::Stopped:
        case ByteReadStage::Complete:
            break;
    }
    return {};
}
