// labels: thread
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "link/modbus.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<devsim::Model> Slave() {
    auto m = std::make_unique<devsim::Model>("slave");
    m->modbus = true;
    for (uint16_t r = 0; r < 0x400; ++r) m->registers.Define(r, 1, r);
    return m;
}

// Splits the received bytes into request frames; fails on anything that is
// not a whole request with a good CRC, which is what interleaving makes.
std::vector<Bytes> SplitRequests(const Bytes& log) {
    std::vector<Bytes> frames;
    size_t at = 0;
    while (at < log.size()) {
        size_t length = 0;
        if (at + 2 <= log.size() && log[at + 1] == 0x03) length = 8;
        if (at + 7 <= log.size() && log[at + 1] == 0x10) length = 9 + size_t(log[at + 6]);
        if (length == 0 || at + length > log.size()) break;
        Bytes frame(log.begin() + ptrdiff_t(at), log.begin() + ptrdiff_t(at + length));
        if (!devsim::CrcMatches(frame)) break;
        frames.push_back(std::move(frame));
        at += length;
    }
    EXPECT_EQ(at, log.size()) << "bytes of two requests mixed on the wire";
    return frames;
}

uint16_t FirstRegister(const Bytes& frame) {
    return uint16_t(frame[2] << 8 | frame[3]);
}

TEST(ModbusThreads, ExchangesOfTwoThreadsNeverInterleave) {
    SimulatedPort port(Slave());
    constexpr int kRounds = 60;
    std::atomic<int> failures{0};

    // A poller reads a run of registers and checks it got its own answer.
    auto poller = [&](uint16_t first, uint16_t count) {
        Bytes data;
        for (int i = 0; i < kRounds; ++i) {
            if (ModbusReadRegisters(1, first, count, data, ModbusTriesFew) != 0 ||
                data.size() != 2u * count || data[0] != first >> 8 || data[1] != (first & 0xFF))
                ++failures;
        }
    };
    // A two-step user writes a register and reads it back under one lock;
    // nothing of the others may come between its two requests.
    auto writer = [&] {
        Bytes data;
        for (int i = 0; i < kRounds; ++i) {
            auto lock = LockPort();
            Bytes value{uint8_t(i), uint8_t(i * 3)};
            if (ModbusWriteRegisters(1, 0x0300, 1, value, ModbusTriesFew) != 0 ||
                ModbusReadRegisters(1, 0x0300, 1, data, ModbusTriesFew) != 0 || data != value)
                ++failures;
        }
    };
    {
        std::jthread a(poller, 0x0010, 100);
        std::jthread b(poller, 0x0200, 3);
        std::jthread c(writer);
    }
    EXPECT_EQ(failures, 0);

    std::vector<Bytes> frames = SplitRequests(port.sim().Received());
    EXPECT_EQ(frames.size(), size_t(4 * kRounds));
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i][1] != 0x10) continue;
        ASSERT_LT(i + 1, frames.size());
        EXPECT_EQ(frames[i + 1][1], 0x03);
        EXPECT_EQ(FirstRegister(frames[i + 1]), 0x0300) << "request " << i + 1;
    }
}

}  // namespace
