// The clear's closing 'V' on the virtual line: an armed instrument takes it
// silently, an idle one that tells its name answers it. A clear whose last
// byte was its command sends it again until it is answered, and where none
// is, an instrument that answers 'V' is told it may still be armed (see
// clear_fault_table.h).
#include <cstdio>

#include "link/clear_fault_table.h"

namespace {

using namespace cleartable;
using devsim::LineFault;
using devsim::LineFaultKind;

ClearInstrument Instrument(const std::string& model) {
    for (const ClearInstrument& i : ClearInstruments())
        if (i.model == model) return i;
    ADD_FAILURE() << "no simulated instrument " << model;
    return {};
}

TEST(MemoryClearClosing, EveryClosingVGoesUntilOneIsAnsweredOrTheStateIsUnknown) {
    // An armed instrument erases on the clear's first byte and answers 0
    // after the echo wait; the command once more (exchange 1) arms it, and
    // its echo spoilt into 0x00 reads as that command's final 0. The 'V's
    // are exchanges 2, 3 and 4.
    const LineFault echoIntoZero{.kind = LineFaultKind::SpoilByte, .exchange = 1, .becomes = 0};
    const auto lost = [](uint64_t exchange) {
        return LineFault{.kind = LineFaultKind::LoseRequest, .exchange = exchange};
    };
    struct Case {
        const char* what;
        std::string model;
        std::vector<LineFault> faults;
        ClearOutcome told;
        size_t closingVs;
    };
    const Case cases[] = {
        {"a named instrument, the first 'V' lost: the second drops the first half, the "
         "third is answered",
         "donk3-memory",
         {echoIntoZero, lost(2)},
         ClearOutcome::Cleared,
         3},
        {"a named instrument, every 'V' lost: none answered, it may be armed",
         "donk3-memory",
         {echoIntoZero, lost(2), lost(3), lost(4)},
         ClearOutcome::MayBeArmed,
         3},
        {"a named instrument, no 'V' lost: the first drops it, the second is answered",
         "donk3-memory",
         {echoIntoZero},
         ClearOutcome::Cleared,
         2},
        {"a named instrument, every 'V' lost and a lone byte behind the first: a byte is "
         "no name, it may be armed",
         "donk3-memory",
         {echoIntoZero, lost(2), lost(3), lost(4),
          {.kind = LineFaultKind::Stray, .exchange = 2, .bytes = {0x07}}},
         ClearOutcome::MayBeArmed,
         3},
        {"an instrument that answers no 'V', two of them lost: the third drops it",
         "defectoscope-clear",
         {echoIntoZero, lost(2), lost(3)},
         ClearOutcome::Cleared,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const devsim::Listening listening : devsim::kEveryListening) {
            Row row{Instrument(c.model), devsim::ClearStart::Armed, kLongEraseMs, 0, c.faults};
            row.listening = listening;
            const Ran ran = RunVirtualRow(row);
            EXPECT_EQ(ran.outcome, c.told) << Show(row, ran);
            EXPECT_EQ(ran.armed, c.told == ClearOutcome::MayBeArmed) << Show(row, ran);
            for (const std::string& w : Violations(row, ran)) ADD_FAILURE() << w;
            ASSERT_GE(ran.sent.size(), c.closingVs);
            EXPECT_EQ(Bytes(ran.sent.end() - ptrdiff_t(c.closingVs), ran.sent.end()),
                      Bytes(c.closingVs, kClearDropByte))
                << Show(row, ran);
            EXPECT_LE(ran.sent.size(), size_t(kClearMostSent));
        }
    }
}


// Each closing 'V' the line spoils into the command, on every instrument
// with a clear, from every start, for a sound and a failing erase, under
// each listening: the instrument takes it for a first half and echoes it.
// The copy after a 'V' shows it armed, so another 'V' goes, or the user is
// told its state is unknown; never armed after "cleared" or "failed".
TEST(MemoryClearClosing, AClosingVSpoiltIntoTheCommandLeavesNothingArmedUntold) {
    size_t rows = 0, decided = 0, unknown = 0;
    for (const ClearInstrument& instrument : ClearInstruments())
        for (const devsim::ClearStart start : devsim::kEveryClearStart)
            for (const uint8_t result : {uint8_t(0), uint8_t(7)})
                for (const devsim::Listening listening : devsim::kEveryListening) {
                    Row sound{instrument, start, kShortEraseMs, result, {}};
                    sound.listening = listening;
                    const Ran soundRan = RunVirtualRow(sound);
                    for (size_t x = 0; x < soundRan.sent.size(); ++x) {
                        if (soundRan.sent[x] != kClearDropByte) continue;
                        Row row = sound;
                        row.faults = {{.kind = LineFaultKind::SpoilRequest,
                                       .exchange = x,
                                       .becomes = instrument.command}};
                        const Ran ran = RunVirtualRow(row);
                        ++rows;
                        (ran.Unknown() ? unknown : decided)++;
                        for (const std::string& w : Violations(row, ran))
                            ADD_FAILURE() << w << ": " << Show(row, ran);
                        EXPECT_LE(ran.sent.size(), size_t(kClearMostSent)) << Show(row, ran);
                    }
                }
    std::printf("closing 'V' spoilt into the command: %zu rows, %zu decided, %zu unknown\n", rows,
                decided, unknown);
    // Each 'V' of every fault-free clear; the copy always drew another 'V'.
    EXPECT_EQ(rows, 1032u);
    EXPECT_EQ(unknown, 0u);
}

}  // namespace
