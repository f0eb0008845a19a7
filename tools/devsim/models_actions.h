#pragma once
// Instruments as the device actions of the main window see them: the memory
// clear of the simple recorders and the defectoscopes, the clock of the older
// gauges, the depth recorder's dialogue, the dielectric meter's number and
// the clock registers of the Modbus-generation tools.
//
// Registered names:
//   "infrared-clear"     memory clear with 'E', and the reader's length read 'r':
//                        3-byte length (low byte first), then what is recorded
//   "defectoscope-clear" memory clear with 2; it stands for defectoscopes whose
//                        reads differ (none, 4 with three or four bytes, a name
//                        to 'V' or none), so a test gives it the family's with
//                        AddLengthRead and AddName
//   "dielectric-actions" number read 19, number write 20 n, memory clear with 2,
//                        memory stream 4: 3-byte length (low byte first), then the memory
//   "gauge-clock"        clock read 't' (7 BCD bytes), clock write 'T' + 7 bytes
//   "depth-recorder"     wake-up "dept", its name 'V', step 'S', step write 'T' b,
//                        depth 'Q' + 3 bytes (which also clears), clear 'U',
//                        memory read 0xAA: the echo, then after a while the 3-byte length
//                        (low byte first) and the memory (DepthRecorderMemory)
//   "tool-clock"         Modbus slave 1 with the clock registers 0x1025..0x1028

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devsim/memoryclear.h"
#include "devsim/model.h"

namespace devsim {

// The state the action models keep, readable by tests through WithModel.
// The memory clear is the two-step one (memoryclear.h); an erase fills the
// memory with 0xFF.
class ActionModel : public Model, public TwoStepClear {
  public:
    using Model::Model;

    // Clock of the single-byte gauges: second, minute, hour, weekday, day,
    // month, year − 2000, each packed BCD, as 't' answers it.
    std::array<uint8_t, 7> clock{0x07, 0x05, 0x13, 0x03, 0x09, 0x10, 0x24};
    // The answer to a clock write, and whether the clock takes the time
    // written (a gauge whose clock chip does not keep it answers all the same).
    uint8_t clockAck = 0;
    bool keepsClock = true;

    // Dielectric meter number.
    uint8_t number = 17;
    // The length the dielectric meter announces before its stream; the size
    // of memory when unset. The stream itself is always the whole memory.
    std::optional<uint32_t> announcedLength;

    // Depth recorder.
    int wakeStep = 0;  // how much of "dept" has arrived
    bool awake = false;
    uint8_t stepByte = 10;  // quantisation step in 0.1 cm
    std::vector<uint8_t> depthBytes;
    uint32_t depthSteps = 0;
    bool depthSet = false;
    // Whether 'V' after a wake-up is answered with the name "DEPTH2…" (seven
    // bytes), as БИХ answers it; without, the recorder takes no 'V' and
    // keeps listening for its command.
    bool tellsName = true;
    // The answer to the first wake-up when it is not the usual '"'.
    std::optional<uint8_t> firstWakeAnswer;
    int wakeUps = 0;
    // The memory read: how long the recorder prepares between the echo and
    // the length, and after how many memory bytes it stops (the whole memory
    // when unset); the length it announces is announcedLength above.
    int preparingMs = 0;
    std::optional<size_t> streamStopsAfter;

    // The clear pieces: how many bytes of memory hold a recording, which
    // their length read announces and streams; an erase leaves none.
    size_t recordedBytes = 0;
};

// The read by which a family announces its memory's length ahead of the
// recorded bytes: the command, then the length in lengthBytes bytes (low
// byte first unless bigEndian), then the bytes. The clear confirms an erase
// by it, so a piece without it cannot be told cleared.
struct LengthRead {
    uint8_t command = 4;
    int lengthBytes = 3;
    bool bigEndian = false;
};
// Gives a clear piece the length read of the family it stands for.
void AddLengthRead(ActionModel& m, LengthRead read);
// Gives a clear piece the name its family answers 'V' with when idle (an
// armed one takes 'V' as a wrong second half, silently).
void AddName(ActionModel& m, std::vector<uint8_t> name);

// A depth recorder's memory: the 16-byte header, then one 32-bit little-endian
// word per sample, the signed pulse count in bits 8 to 31 (bits 0 to 7 hold
// 0x5A, which the count never sees). The pulses of depth d metres at a step
// of stepByte tenths of a centimetre are d / (stepByte × 0.001), rounded.
std::vector<uint8_t> DepthRecorderMemory(const std::vector<double>& metres, uint8_t stepByte);

// Registers the models above (idempotent). The registry keeps them from then on.
void RegisterActionModels();

// A model object of one of the names above (registering them first).
std::unique_ptr<ActionModel> MakeActionModel(const char* name);

}  // namespace devsim
