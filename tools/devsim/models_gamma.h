#pragma once
// The live test of the gamma tools ("pel32-memory", "pel32m-memory",
// "gk-memory") and the photomultiplier board they carry. Beside what the
// memory profiles answer (17, 19, the schedule), each answers
//   1   the voltage, one byte
//   5   the gamma count, 3 bytes little-endian: a plateau curve of the
//       photomultiplier voltage (code × coefficient) while it is on, a
//       background while it is off
//   16 + 256 bytes, 17 with a table holding a gamma (kind 4) record
//   2   the two-step memory clear
// and its board:
//   26  the DAC record: code high, code low, coefficient float32 little-endian
//   25  two-step: 25 echoed; then the 7-byte block beginning with 25 answered
//       after dacWriteMs with dacWriteResult (the record stored when it is 0)
//   28  the comparator code, high byte first, and 27 two-step (27 echoed;
//       27, high, low → comparatorWriteResult), both only at 460800 baud
//   32, 33  the photomultiplier on and off, no answer
//   ":039D" → ":03" + 6 count digits + checksum; ":019F" → ":01" + 4 code
//   digits + the coefficient's bytes in memory order + checksum; ":02" + the
//   same 12 digits + checksum stores the record, unanswered.
// Faults are keyed by the command byte, or by a frame's command digits
// (Fault::frame).

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace devsim {

class ByteMemoryModel;

// The count of reading k at a voltage, the photomultiplier on or off.
using FeuCountCurve = std::function<uint32_t(double volts, bool on, uint32_t k)>;
// The default: a background of 10 while off; while on, a rise from 800 V to
// the plateau at 1200 V (3000 counts, climbing by 0.4 a volt) and a steep
// rise above 1700 V, with k % 3 added so that the means of several readings
// are not whole.
uint32_t FeuPlateauCount(double volts, bool on, uint32_t k);

struct FeuBoard {
    uint16_t code = 2048;
    float coefficient = 0.48828125f;  // 2048 × 0.48828125 = 1000 V
    uint16_t comparator = 0x07FF;
    bool on = false;
    FeuCountCurve counts = FeuPlateauCount;
    uint32_t readings = 0;  // counts served
    // The two-step writes' answers, and the wait before the DAC's.
    uint8_t dacWriteResult = 0;
    int dacWriteMs = 0;
    uint8_t comparatorWriteResult = 0;
    // Every 6-byte record block of a 25 write and every record of a ":02"
    // frame as received, in order; every 32 (true) and 33 (false).
    std::vector<std::array<uint8_t, 6>> dacWrites;
    std::vector<bool> switches;

    double Volts() const { return double(code) * double(coefficient); }
};

// Adds the commands above to a gamma profile's model.
void AddGammaLiveCommands(ByteMemoryModel& model);

}  // namespace devsim
