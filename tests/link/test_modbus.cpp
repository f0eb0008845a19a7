/*
 * Checks the Modbus master's CRC, register reads and register writes, the last two against a
 * simulated slave. Each fixture test gets its own port and slave, plants faults in the simulator,
 * calls the master, then compares the result code (0 for success, 1 for failure), the error
 * counters and the bytes the slave received. Faults and received bytes stay in the simulator
 * between calls, so the looping tests clear what a case must not inherit, and let a held answer go
 * before the next request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/support.h"
#include "link/modbus.h"
#include "link/simulated_port.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

TEST(ModbusCrc16, KnownVectors) {
    const std::string check = "123456789";
    EXPECT_EQ(ModbusCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x4B37);
    const Bytes readOne = {0x01, 0x03, 0x00, 0x01, 0x00, 0x01};  // sent as ... D5 CA
    EXPECT_EQ(ModbusCrc16(readOne), 0xCAD5);
    // No bytes leave the CRC at its starting value, and the null pointer is never followed because
    // the length is 0.
    EXPECT_EQ(ModbusCrc16(nullptr, 0), 0xFFFF);
    // The master's table agrees with the simulator's bitwise CRC everywhere.
    Bytes all(256);
    // 37 is odd, so the 256 entries are every byte value once, in scrambled order.
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i * 37 + 11);
    // The prefixes run 0, 17, 34 and so on to 255 bytes, so the empty message is compared too.
    for (size_t n = 0; n <= all.size(); n += 17)
        EXPECT_EQ(ModbusCrc16(all.data(), n), devsim::Crc16(std::span(all).first(n)));
}

// Slave 1 with registers 0x0000..0x00FF (register r holds 0x0100 + r) and a
// read-only hole above them.
std::unique_ptr<devsim::Model> Slave() {
    auto m = std::make_unique<devsim::Model>("slave");
    m->modbus = true;
    for (uint16_t r = 0; r < 0x100; ++r) m->registers.Define(r, 1, uint16_t(0x0100 + r));
    return m;
}

// The data bytes a good read must return, high byte first: Expected(0x20, 2) is 01 20 01 21.
Bytes Expected(uint16_t first, uint16_t count) {
    Bytes b;
    for (uint16_t r = first; r < first + count; ++r) {
        b.push_back(uint8_t((0x0100 + r) >> 8));
        b.push_back(uint8_t(0x0100 + r));
    }
    return b;
}

// Takes its bytes by value, so the CRC goes onto a copy. It builds requests and answers alike.
Bytes Frame(Bytes head) {
    devsim::AppendCrc(head);
    return head;
}

// The simulator is the port's far end, so a try it leaves unanswered ends at
// once; only an answer it holds back waits out the time-out.
class ModbusMaster : public ::testing::Test {
  protected:
    // Declared before port_, so it is set up before the port exists and outlives it.
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs, 500};
    SimulatedPort port_{Slave()};
    devsim::Simulator& sim() { return port_.sim(); }
};

TEST_F(ModbusMaster, ReadSendsTheFrameAndReturnsTheRegisters) {
    // The stale bytes show that a read replaces the vector's contents instead of appending to
    // them.
    Bytes data{9, 9};
    EXPECT_EQ(ModbusReadRegisters(1, 0x0001, 1, data, 3), 0);
    EXPECT_EQ(data, Expected(1, 1));
    EXPECT_EQ(sim().Received(), (Bytes{0x01, 0x03, 0x00, 0x01, 0x00, 0x01, 0xD5, 0xCA}));

    // The largest read: a 255-byte answer.
    EXPECT_EQ(ModbusReadRegisters(1, 0x0010, 125, data, 1), 0);
    EXPECT_EQ(data, Expected(0x10, 125));
}

TEST_F(ModbusMaster, RequestsThatCannotSucceedSendNothing) {
    Bytes data;
    // Starting at -1 shows that even a refused request sets its counters to 0.
    int timeouts = -1, crcErrors = -1, failures = -1;
    EXPECT_EQ(ModbusReadRegisters(1, 0, 126, data, 3, &timeouts, &crcErrors), 1);
    EXPECT_EQ(ModbusReadRegisters(1, 0, 0, data, 3, &timeouts, &crcErrors), 1);
    EXPECT_EQ(ModbusReadRegisters(1, 0, 1, data, 0, &timeouts, &crcErrors), 1);
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(crcErrors, 0);
    EXPECT_TRUE(data.empty());
    // 248 bytes are exactly 124 registers, so the data fits the count and the count alone is over
    // the limit of 123.
    const Bytes big(248, 0);
    EXPECT_EQ(ModbusWriteRegisters(1, 0, 124, big, 3, &failures), 1);
    EXPECT_EQ(ModbusWriteRegisters(1, 0, 1, Bytes{1, 2}, 0, &failures), 1);
    EXPECT_EQ(failures, 0);
    // The next request is the first thing the instrument hears.
    EXPECT_EQ(ModbusReadRegisters(1, 0x0001, 1, data, 1), 0);
    EXPECT_EQ(sim().Received(), Frame({0x01, 0x03, 0x00, 0x01, 0x00, 0x01}));
}

TEST_F(ModbusMaster, SpoiledReadAnswersAreCountedAndRetried) {
    using devsim::FaultKind;
    // A missing answer or one of the wrong length counts as a time-out; one of the right length
    // with a bad CRC counts as a CRC error.
    struct Case {
        const char* name;
        devsim::Fault fault;
        int tries;
        uint8_t result;
        int timeouts;
        int crcErrors;
    };
    // The answer for two registers is 9 bytes: address, function, byte count, four of data and two
    // of CRC. Bit 8 * 7 + 3 therefore falls in byte 7, the first CRC byte.
    const Case cases[] = {
        {"silent twice, answers on the last try",
         {.kind = FaultKind::NoReply, .times = 2},
         3,
         0,
         2,
         0},
        {"silent throughout", {.kind = FaultKind::NoReply, .times = -1}, 3, 1, 3, 0},
        {"one flipped bit", {.kind = FaultKind::FlipBit}, 3, 0, 0, 1},
        {"flipped bit in the CRC", {.kind = FaultKind::FlipBit, .bitIndex = 8 * 7 + 3}, 2, 0, 0, 1},
        {"bad CRC every time", {.kind = FaultKind::BadCrc, .times = -1}, 2, 1, 0, 2},
        {"short answer", {.kind = FaultKind::ShortReply}, 2, 0, 1, 0},
        // Held back until the try has timed out.
        {"late answer", {.kind = FaultKind::Hold}, 1, 1, 1, 0},
        {"a Modbus exception in place of the data",
         {.kind = FaultKind::Replace, .bytes = Frame({0x01, 0x83, 0x02})},
         2,
         0,
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().ClearFaults();
        sim().ClearReceived();
        devsim::Fault fault = c.fault;
        fault.code = 0x03;
        // Ties the fault to this register, so the closing read of 0x0030 is answered cleanly even
        // after a fault that repeats without end.
        fault.firstRegister = 0x0020;
        sim().AddFault(fault);
        Bytes data;
        int timeouts = -1, crcErrors = -1;
        EXPECT_EQ(ModbusReadRegisters(1, 0x0020, 2, data, c.tries, &timeouts, &crcErrors),
                  c.result);
        EXPECT_EQ(timeouts, c.timeouts);
        EXPECT_EQ(crcErrors, c.crcErrors);
        // Every failed try is in one of the two counters, and a success adds one more. Silent
        // twice and then answered gives 2 + 0 + 1 = 3 requests of 8 bytes, 24 in all.
        const size_t sentTries = size_t(c.timeouts + c.crcErrors + (c.result == 0 ? 1 : 0));
        EXPECT_EQ(sim().Received().size(), 8 * sentTries);
        // The held answer must reach the line before the next read, or that read would not prove
        // that leftovers are purged.
        sim().Release();
        ASSERT_TRUE(sim().WaitAnswered(std::chrono::steady_clock::now() + 5s));
        if (c.result == 0) {
            EXPECT_EQ(data, Expected(0x20, 2));
        }
        // Whatever a late answer left on the line is purged by the next request.
        EXPECT_EQ(ModbusReadRegisters(1, 0x0030, 1, data, 1), 0);
        EXPECT_EQ(data, Expected(0x30, 1));
    }
}

TEST_F(ModbusMaster, FailedReadHandsBackTheRawAnswer) {
    // A fault strikes one try unless times says otherwise, so the later reads here do not meet it
    // again.
    sim().AddFault({.kind = devsim::FaultKind::FlipBit, .code = 0x03});
    Bytes data;
    EXPECT_EQ(ModbusReadRegisters(1, 0x0005, 3, data, 1), 1);
    // The whole frame comes back, not just the data: three bytes of head, six of data and two of
    // CRC make 11.
    ASSERT_EQ(data.size(), 2u * 3 + 5);
    EXPECT_EQ(data[1], 0x03);
    // Silence leaves nothing.
    sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 0x03});
    EXPECT_EQ(ModbusReadRegisters(1, 0x0005, 3, data, 1), 1);
    EXPECT_TRUE(data.empty());
    // A register the instrument lacks: its 5-byte exception is a wrong length.
    int timeouts = 0;
    // 0x00FF is the last register defined, so a read of two runs into 0x0100. Both tries fail, and
    // data keeps the last answer.
    EXPECT_EQ(ModbusReadRegisters(1, 0x00FF, 2, data, 2, &timeouts), 1);
    EXPECT_EQ(timeouts, 2);
    EXPECT_EQ(data, Frame({0x01, 0x83, 0x02}));
}

TEST_F(ModbusMaster, WriteSendsTheFrameAndTheInstrumentTakesIt) {
    int failures = -1;
    EXPECT_EQ(ModbusWriteRegisters(1, 0x0040, 2, Bytes{0x12, 0x34, 0xAB, 0xCD}, 3, &failures), 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sim().Received(),
              Frame({0x01, 0x10, 0x00, 0x40, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD}));
    // Looks into the slave's registers directly, so the check does not lean on the master's own
    // read.
    EXPECT_EQ(sim().WithModel([](devsim::Model& m) { return m.registers.Get(0x0040, 2); }),
              (std::vector<uint16_t>{0x1234, 0xABCD}));
}

TEST_F(ModbusMaster, OnlyTheExactEchoAcknowledgesAWrite) {
    using devsim::FaultKind;
    // A write is acknowledged by its address, function, first register and count, without the
    // data.
    const Bytes echo = Frame({0x01, 0x10, 0x00, 0x40, 0x00, 0x01});
    struct Case {
        const char* name;
        devsim::Fault fault;
        uint16_t first;
    };
    // Six bytes are the echo without its CRC. Bit 8 * 3 falls in byte 3, the register's low byte.
    // With times = 0 the fault never strikes, so the slave's own refusal of 0x0100 is what fails.
    const Case cases[] = {
        {"no answer", {.kind = FaultKind::NoReply}, 0x40},
        {"six bytes of the echo", {.kind = FaultKind::ShortReply, .keepBytes = 6}, 0x40},
        {"one flipped bit", {.kind = FaultKind::FlipBit, .bitIndex = 8 * 3}, 0x40},
        {"bad CRC", {.kind = FaultKind::BadCrc}, 0x40},
        {"echo of another register",
         {.kind = FaultKind::Replace, .bytes = Frame({0x01, 0x10, 0x00, 0x41, 0x00, 0x01})},
         0x40},
        {"echo of another function",
         {.kind = FaultKind::Replace, .bytes = Frame({0x01, 0x06, 0x00, 0x40, 0x00, 0x01})},
         0x40},
        {"late echo", {.kind = FaultKind::Hold}, 0x40},
        // Nothing spoiled: the instrument's own exception answer.
        {"register the instrument lacks", {.kind = FaultKind::NoReply, .times = 0}, 0x0100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One try shows that the spoiled echo is rejected, two that the write recovers once the
        // fault is spent.
        for (int tries : {1, 2}) {
            sim().ClearFaults();
            devsim::Fault fault = c.fault;
            fault.code = 0x10;
            sim().AddFault(fault);
            int failures = -1;
            const bool lacking = c.first != 0x40;
            uint8_t result = ModbusWriteRegisters(1, c.first, 1, Bytes{0, 7}, tries, &failures);
            // A second try gets a clean echo, unless the register is missing.
            EXPECT_EQ(result, tries == 2 && !lacking ? 0 : 1) << tries << " tries";
            // A spoiled echo costs one failure whether or not a second try follows; the lacking
            // register fails every try, so two tries give 2.
            EXPECT_EQ(failures, tries == 2 && !lacking ? 1 : tries);
            // A late echo arrives before the next write, which purges it.
            sim().Release();
            ASSERT_TRUE(sim().WaitAnswered(std::chrono::steady_clock::now() + 5s));
        }
    }
    // The clean echo itself is what the master expects.
    sim().ClearFaults();
    // Sent through the same Replace fault as the wrong echoes above, which shows that those were
    // refused for their contents and not for being replaced.
    sim().AddFault({.kind = FaultKind::Replace, .code = 0x10, .bytes = echo});
    EXPECT_EQ(ModbusWriteRegisters(1, 0x40, 1, Bytes{0, 7}, 1), 0);
}

}  // namespace
