#pragma once
// The two-step memory clear of the simple recorders, the defectoscopes and
// the gauges: the command byte is echoed and arms the clear; the same byte
// again as the very next one erases, and one byte tells how the erase ended
// (0 done); any other next byte drops the clear. That last is what the
// instruments are assumed to do, not known of them; the device search's last
// 'V' rests on it. While it erases (until its final answer goes out) the
// instrument is busy (Model::busyUntil), and what arrives meanwhile meets its
// listening (deaf, buffered or acted on at once: see linecore.h); once it has
// answered it is idle again, and the command starts a new clear.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "devsim/model.h"

namespace devsim {

// The clear's state, a base of the models that keep one, readable by tests
// through WithModel.
struct TwoStepClear {
    uint8_t clearCommand = 2;
    // Armed: the first byte was taken, the next one decides.
    bool clearArmed = false;
    // How long the erase takes before the final answer.
    int clearMs = 50;
    // The final answer of a clear (0 done; anything else a failed erase,
    // which leaves the memory as it was).
    uint8_t clearResult = 0;
    int clearsDone = 0;
    // The echo of the clear's first byte: it goes out at once, never (the
    // instrument arms all the same), or clearEchoLateMs late; or the
    // instrument hears no clear at all (it neither arms nor erases, nor
    // answers).
    enum class ClearEcho { Prompt, None, Late, Deaf };
    ClearEcho clearEcho = ClearEcho::Prompt;
    int clearEchoLateMs = 0;
    // A 0x00 the line makes as the next clear byte arrives, before its answer
    // (the echo, or the final answer of an armed instrument); once.
    bool clearLineZero = false;
    // The final answer of a clear never goes out (the erase is done all the
    // same).
    bool clearEndLost = false;
};

class Simulator;
class VirtualLine;

// The states an instrument with a two-step clear can be in when a clear
// starts: idle; armed (the first byte taken, waiting for the second);
// erasing (both taken, the final answer due after clearMs); sending (an
// answer to an earlier request still coming, a byte every few ms).
enum class ClearStart { Idle, Armed, Erasing, Sending };
inline constexpr ClearStart kEveryClearStart[] = {ClearStart::Idle, ClearStart::Armed,
                                                  ClearStart::Erasing, ClearStart::Sending};
const char* ClearStartName(ClearStart start);
// The bytes of the earlier answer a sending instrument is still sending:
// bytes a clear can mistake for its own (0x00, the command), gapMs apart.
std::vector<uint8_t> EarlierAnswer(uint8_t command);
inline constexpr int kEarlierAnswerGapMs = 4;
// Puts the simulated instrument (a TwoStepClear) in that state, with no
// byte on the line from the program: the state's bytes are the
// instrument's own, untouched by the line. Set the clear's erase time and
// result before, as they apply to an erase that starts here.
void StartClearIn(Simulator& sim, ClearStart start);
void StartClearIn(VirtualLine& line, ClearStart start);

// Gives model (which is a TwoStepClear as well) the clear with command; erase
// is what a successful erase does to the model's memory. The final answer
// goes out marked as the outcome of the erase (Reply::outcome).
void AddTwoStepClear(Model& model, uint8_t command, std::function<void(Model&)> erase);

}  // namespace devsim
