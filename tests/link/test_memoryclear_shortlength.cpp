// labels: memory
// The read that confirms a clear hears an empty memory's all-0 length, and
// the line cuts it short or spoils one byte of it. Fewer bytes than the
// length has are no length, so the clear reads only those bytes; a length
// not all 0 announces a memory not empty. Either way the memory was not
// shown empty. Run under the memory checker as well, which sees a read past
// the bytes heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/clear_fault_table.h"

namespace {

using namespace cleartable;
using devsim::LineFault;
using devsim::LineFaultKind;

TEST(MemoryClearConfirm, ALengthCutShortOrSpoiltDoesNotShowTheMemoryEmpty) {
    size_t cut = 0, spoilt = 0;
    for (const ClearInstrument& instrument : ClearInstruments()) {
        if (!instrument.confirm) continue;
        Row sound{instrument, devsim::ClearStart::Idle, kShortEraseMs, 0, {}, true};
        const Ran soundRan = RunVirtualRow(sound);
        ASSERT_EQ(soundRan.outcome, ClearOutcome::Cleared) << Show(sound, soundRan);
        // The confirming read's exchange: each byte the clear sends is one.
        const auto read = std::find(soundRan.written.begin(), soundRan.written.end(),
                                    instrument.confirm->command);
        ASSERT_NE(read, soundRan.written.end()) << Show(sound, soundRan);
        const uint64_t exchange = uint64_t(read - soundRan.written.begin());
        const size_t n = size_t(instrument.confirm->lengthBytes);
        std::vector<std::vector<LineFault>> faults;
        // Cut to every shorter size but none (a read lost is asked again).
        for (size_t heard = 1; heard < n; ++heard) {
            faults.emplace_back();
            for (size_t lost = 0; lost < n - heard; ++lost)
                faults.back().push_back(
                    {.kind = LineFaultKind::LoseByte, .exchange = exchange, .at = 0});
            ++cut;
        }
        // Each byte made 1: a length of one byte or more.
        for (size_t at = 0; at < n; ++at) {
            faults.push_back({{.kind = LineFaultKind::SpoilByte,
                               .exchange = exchange,
                               .at = at,
                               .flip = 0x01}});
            ++spoilt;
        }
        for (const std::vector<LineFault>& f : faults) {
            Row row = sound;
            row.faults = f;
            const Ran ran = RunVirtualRow(row);
            SCOPED_TRACE(Show(row, ran));
            EXPECT_TRUE(ran.broken.empty()) << ran.broken;
            EXPECT_TRUE(ran.erased);
            EXPECT_FALSE(ran.armed);
            EXPECT_LE(ran.sent.size(), size_t(kClearMostSent));
            EXPECT_EQ(ran.outcome, ClearOutcome::NotConfirmed) << ran.told;
        }
    }
    // 21 instruments with a length read, one of them with four bytes.
    EXPECT_EQ(cut, 43u);
    EXPECT_EQ(spoilt, 64u);
}

}  // namespace
