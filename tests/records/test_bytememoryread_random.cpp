// labels: memory
// The stream of command 4 with random memories, lengths and cuts (a fixed
// seed): the read never writes past the length or the buffer, keeps exactly
// the bytes that came, and tells a whole memory from a cut one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/progresschannel.h"
#include "link/simulated_port.h"
#include "records/bytememoryread.h"

namespace {

TEST(ByteMemoryReadRandom, RandomLengthsAndCutsKeepExactlyWhatCame) {
    std::mt19937 random(20260214);
    testsupport::Restore showMs(ByteReadStatusShowMs, 0);
    for (const char* model : {"КЕБ4", "ФЕЛ-НМ-АД"}) {
        const Instrument& row = *FindByteMemoryRow(model);
        const bool fel = row.byteRead.lengthFourBigEndian;
        for (int round = 0; round < 12; ++round) {
            const size_t size = std::uniform_int_distribution<size_t>(0, 3000)(random);
            std::vector<uint8_t> memory(size);
            for (uint8_t& b : memory) b = uint8_t(random());
            auto sim =
                devsim::MakeByteMemoryModel(fel ? "fel-nm-ad-memory" : "keb4-memory", memory);
            const int shape = round % 4;
            // 0 whole; 1 announced longer than sent; 2 announced shorter; 3 cut stream.
            uint32_t announced = uint32_t(size);
            if (shape == 1) announced = uint32_t(size + 1 + random() % 500);
            if (shape == 2) announced = size ? uint32_t(random() % size) : 0;
            if (shape == 3) sim->streamStopsAfter = size ? random() % size : 0;
            sim->announcedLength = announced;
            SimulatedPort port(std::move(sim), kLineFormat8N1);
            // A buffer smaller than some lengths: a write past it is caught
            // by the address sanitizer.
            const size_t buffer = 2500;
            std::vector<uint8_t> dump(buffer, 0);
            ProgressChannel progress;
            const ByteReadResult r = ReadByteMemory(row, dump, 0, progress);
            SCOPED_TRACE(std::string(model) + " round " + std::to_string(round));
            EXPECT_EQ(r.length, announced);
            ASSERT_LE(r.received, std::min<size_t>(announced, buffer));
            EXPECT_TRUE(std::equal(dump.begin(), dump.begin() + r.received, memory.begin()));
            EXPECT_TRUE(std::all_of(dump.begin() + r.received, dump.end(),
                                    [](uint8_t b) { return b == 0; }));
            const size_t sent =
                shape == 3 ? std::min<size_t>(size, port.sim().WithModel([](devsim::Model& m) {
                    return *static_cast<devsim::ByteMemoryModel&>(m).streamStopsAfter;
                }))
                           : size;
            const ByteReadStage expected = announced > buffer  ? ByteReadStage::LengthRefused
                                           : announced == 0    ? ByteReadStage::Empty
                                           : sent >= announced ? ByteReadStage::Complete
                                                               : ByteReadStage::Stream;
            EXPECT_EQ(r.stage, expected);
            EXPECT_FALSE(PortHandle.IsOpen());
        }
    }
}

}  // namespace
