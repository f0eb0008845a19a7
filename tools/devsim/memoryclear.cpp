/*
 * Runs the two-step clear as a small state machine kept in the model. The handler installed by
 * AddTwoStepClear takes the first command byte and leaves a closure in nextByte; through it
 * SecondHalf gets the following byte and either erases or drops the clear. StartClearIn reaches
 * the armed and erasing states by running these same handlers, so AddTwoStepClear must have been
 * called on the model before.
 */
#include "devsim/memoryclear.h"

#include <memory>
#include <utility>

#include "devsim/simulator.h"
#include "devsim/virtualline.h"

namespace devsim {

namespace {

using Erase = std::shared_ptr<const std::function<void(Model&)>>;

// Throws std::bad_cast when the model does not derive from TwoStepClear.
TwoStepClear& State(Model& m) {
    return dynamic_cast<TwoStepClear&>(m);
}

// The answer to a clear byte, after the 0x00 the line makes first when it
// is to make one: that goes out at once, the answer as it would have.
Reply ClearAnswer(TwoStepClear& s, Reply r) {
    if (!s.clearLineZero) return r;
    s.clearLineZero = false;
    // Moves the delay behind the inserted byte: an answer due after 50 ms becomes 0x00 at once, a
    // pause of 50 ms, then the answer.
    r.bytes.insert(r.bytes.begin(), 0);
    r.pauseAfter = 1;
    r.pauseMs = r.delayMs;
    r.delayMs = 0;
    return r;
}

// The byte after the first one of a clear: the command again erases.
Reply SecondHalf(uint8_t code, const Erase& erase, Model& model, uint8_t byte) {
    TwoStepClear& s = State(model);
    if (s.clearEcho == TwoStepClear::ClearEcho::Deaf) {
        // Not heard: still waiting for it.
        model.nextByte = [code, erase](Model& m, uint8_t b) {
            return SecondHalf(code, erase, m, b);
        };
        return Reply{};
    }
    // Disarmed before the comparison, so a different byte ends the clear as well; it is used up
    // without an answer.
    s.clearArmed = false;
    if (byte != code) return Reply{};
    if (s.clearResult == 0) {
        (*erase)(model);
        ++s.clearsDone;
    }
    // Set for a failed erase and a lost answer too, so both keep the instrument busy for clearMs.
    model.busyUntil = model.Now() + std::chrono::milliseconds(s.clearMs);
    if (s.clearEndLost) return Reply{};
    Reply end{{s.clearResult}, s.clearMs};
    end.outcome = true;
    return ClearAnswer(s, std::move(end));
}

}  // namespace

void AddTwoStepClear(Model& model, uint8_t command, std::function<void(Model&)> erase) {
    using Echo = TwoStepClear::ClearEcho;
    State(model).clearCommand = command;
    // Shared, so the handler and the closures it creates all use one erase function.
    auto shared = std::make_shared<const std::function<void(Model&)>>(std::move(erase));
    model.commands[command] =
        Command{0, [command, shared](Model& m, std::span<const uint8_t>) {
                    TwoStepClear& s = State(m);
                    if (s.clearEcho == Echo::Deaf) return Reply{};
                    s.clearArmed = true;
                    m.nextByte = [command, shared](Model& next, uint8_t byte) {
                        return SecondHalf(command, shared, next, byte);
                    };
                    // The clear is already armed here, so an instrument without an echo still acts
                    // on the second byte.
                    if (s.clearEcho == Echo::None) return Reply{};
                    return ClearAnswer(
                        s, Reply{{command}, s.clearEcho == Echo::Late ? s.clearEchoLateMs : 0});
                }};
}

const char* ClearStartName(ClearStart start) {
    switch (start) {
        case ClearStart::Idle:
            return "idle";
        case ClearStart::Armed:
            return "armed";
        case ClearStart::Erasing:
            return "erasing";
        case ClearStart::Sending:
            return "sending";
    }
    return "?";
}

std::vector<uint8_t> EarlierAnswer(uint8_t command) {
    return {0x3C, 0x00, command, 0x00, 0xA5, command, 0x00, 0x11};
}

namespace {

template <class Sim>
void StartIn(Sim& sim, ClearStart start) {
    const uint8_t command = sim.WithModel([](Model& m) { return State(m).clearCommand; });
    const auto arm = [&] {
        sim.WithModel([&](Model& m) {
            auto handler = m.commands.at(command).handler;  // it may change the table
            // The returned reply is dropped, so arming this way sends no echo.
            handler(m, {});
            return 0;
        });
    };
    switch (start) {
        case ClearStart::Idle:
            return;
        case ClearStart::Armed:
            arm();
            return;
        case ClearStart::Erasing:
            arm();
            sim.Unprompted([&](Model& m) {
                // A deaf instrument was not armed and may have no closure waiting.
                if (!m.nextByte) return Reply{};
                auto take = std::move(m.nextByte);
                // Emptied before the call, because take may install a new nextByte that clearing
                // afterwards would wipe out.
                m.nextByte = nullptr;
                return take(m, command);
            });
            return;
        case ClearStart::Sending:
            sim.SendUnasked(EarlierAnswer(command), 0, kEarlierAnswerGapMs);
            return;
    }
}

}  // namespace

void StartClearIn(Simulator& sim, ClearStart start) {
    StartIn(sim, start);
}

void StartClearIn(VirtualLine& line, ClearStart start) {
    StartIn(line, start);
}

}  // namespace devsim
