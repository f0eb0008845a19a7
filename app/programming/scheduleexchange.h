#pragma once
// The schedule on its way into and out of the instrument, in the three ways
// the instruments take it (schedulemodel.h). No windows here: each exchange
// runs on a worker under the progress window, reports through the channel
// and ends early when the user breaks it off. Every write is verified by
// reading the same data back.
//
// Modbus: an open port (the survey's) is used as it is; a closed one is
// opened 8E1 without handshake and closed again. Single-byte commands: the
// port must be closed on entry (an open one belongs to someone else); it is
// opened 8N1 with the USB adapter's handshake and closed again. A failed
// opening leaves the port closed.

#include <array>
#include <cstdint>
#include <vector>

#include "programming/schedulemodel.h"

class ProgressChannel;

// Tries and waits of the exchanges, as the instruments need them.
inline constexpr int kScheduleWriteRounds = 5;
inline constexpr uint8_t kScheduleSlave = 1;

struct ScheduleByteTimings {
    // Image: 's' and 'S' with its 56 bytes.
    int imageCommandWriteMs = 1000;
    int imageReadMs = 2000;
    int imageWriteMs = 2000;
    int imageAnswerMs = 3000;
    // Counts, reading.
    int readCommandWriteMs = 1000;
    int readReplyMs = 2000;
    // Counts, writing.
    int periodCommandWriteMs = 500;
    int byteWriteMs = 100;
    int ackMs = 1000;
    int readBackReplyMs = 1000;
    int pauseBeforeByteMs = 1;  // before each period byte and after each count byte
    int pauseAfterCountCommandMs = 5;
    int pauseBeforeCountAckMs = 200;
};
inline constexpr ScheduleByteTimings kScheduleByteTimings{};

// Commands of the single-byte instruments.
inline constexpr uint8_t kReadImageCommand = 's';
inline constexpr uint8_t kWriteImageCommand = 'S';
inline constexpr uint8_t kReadPeriodsCommand = 11;
inline constexpr uint8_t kWritePeriodsCommand = 10;
inline constexpr uint8_t kReadCountsCommand = 9;
inline constexpr uint8_t kWriteCountsCommand = 8;

enum class ScheduleExchangeResult {
    Done,
    NoPort,  // the port is someone else's or could not be opened: nothing was sent
    Failed,  // no or a wrong answer, a read-back that differs, or a break
};

// Reads the 24 registers from 0x0500 (ModbusTriesMany tries); 48 bytes.
ScheduleExchangeResult ReadScheduleRegisters(std::vector<uint8_t>& bytes,
                                             ProgressChannel* progress = nullptr);
// Up to kScheduleWriteRounds rounds of: the period block to 0x0500, read back
// and compared; the count block to 0x0508, read back and compared.
ScheduleExchangeResult WriteScheduleRegisters(const std::vector<uint8_t>& periodBlock,
                                              const std::vector<uint8_t>& countBlock,
                                              ProgressChannel* progress = nullptr);

// 's' and its 56 bytes; image changes only when all of them came.
ScheduleExchangeResult ReadScheduleImage(std::array<uint8_t, kScheduleImageBytes>& image,
                                         ProgressChannel* progress = nullptr);
// 'S', the image, the answer byte (0 = taken), then 's' and a comparison.
ScheduleExchangeResult WriteScheduleImage(const std::array<uint8_t, kScheduleImageBytes>& image,
                                          ProgressChannel* progress = nullptr);

// What the counts variant reads and writes.
struct ScheduleCountsData {
    ScheduleWords periods{};
    ScheduleWords counts{};
    uint8_t switches = 0;
};
// askPeriods: 11 and its 8 bytes (otherwise every period is 1); then 9 and
// 24 bytes, or 25 with the switch byte. data changes only when every reply
// came whole.
ScheduleExchangeResult ReadScheduleCounts(bool askPeriods, bool switchByte,
                                          ScheduleCountsData& data,
                                          ProgressChannel* progress = nullptr);
// sendPeriods: 10, the 8 period bytes one at a time, the acknowledgement, 11
// and a comparison; then 8, the count bytes one at a time (and the switch
// byte), the acknowledgement, 9 and a comparison.
ScheduleExchangeResult WriteScheduleCounts(bool sendPeriods, bool switchByte,
                                           const ScheduleCountsData& data,
                                           ProgressChannel* progress = nullptr);
