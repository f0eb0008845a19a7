// The photomultiplier board's two dialects: the ':' frames as built and as
// checked, the voltage and comparator conversions, and the exchanges against
// the simulated gamma tool's board (what goes on the line, what a short,
// silent, garbled or refusing board gives), the comparator's own line rate
// included.

#include <gtest/gtest.h>

#include <cmath>

#include "base/globals.h"
#include "common/support.h"
#include "devsim/linerate.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "livetest/feuboard.h"
#include "livetest/livetexts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A frame is ':' with two command digits, the payload and two checksum digits. The checksum is the
// two's complement of the sum of the characters after ':'. For "03" that is 0x30 + 0x33 = 0x63,
// and 0x100 - 0x63 = 0x9D, hence ":039D".
TEST(FeuFrames, BuildsWriteFramesAndRequests) {
    const struct {
        // The code goes high byte first and the float low byte first: 1000 is 03E8 and 1.0f is
        // 0000803F.
        FeuDacRecord record;
        const char* frame;
    } writes[] = {
        {{1000, 1.0f}, ":0203E80000803F1D"},
        {{2048, 0.48828125f}, ":0208000000FA3E17"},
        {{0, 0.0f}, ":020000000000005E"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.frame);
        EXPECT_EQ(FeuFrame(kFeuFrameWriteDac, FeuDacPayload(w.record)), w.frame);
    }
    EXPECT_EQ(FeuFrame(kFeuFrameReadCounts, ""), ":039D");
    EXPECT_EQ(FeuFrame(kFeuFrameReadDac, ""), ":019F");
}

TEST(FeuFrames, RepliesCountOnlyWhenWhole) {
    // A whole counts reply has 11 characters: ':', two of the command, six of the count and two of
    // the checksum.
    const std::string good = FeuFrame("03", "FFFFFF");
    // FeuFrame gives the rows with a lower-case digit, another command or a 'G' a correct
    // checksum, so each is refused for its own flaw. The row with '?' keeps a valid sum too, since
    // ':' is not summed. In the row that changes good[9], the first checksum digit becomes a
    // different one while the count stays readable.
    const struct {
        std::string reply;
        std::optional<uint32_t> count;
    } counts[] = {
        {good, 16777215},
        {FeuFrame("03", "0001F4"), 500},
        {good.substr(0, 10), std::nullopt},        // 10 characters
        {good + "0", std::nullopt},                // 12
        {FeuFrame("03", "0001f4"), std::nullopt},  // a lower-case digit
        {FeuFrame("01", "FFFFFF"), std::nullopt},  // another command's echo
        {"?" + good.substr(1), std::nullopt},      // no ':'
        {good.substr(0, 9) + (good[9] == '0' ? "1" : "0") + good.substr(10), std::nullopt},
        {FeuFrame("03", "00G1F4"), std::nullopt},  // not a hex digit
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ParseFeuCountsReply(c.reply), c.count);
    }
    EXPECT_EQ(ParseFeuDacReply(FeuFrame("01", "03E80000803F")), (FeuDacRecord{1000, 1.0f}));
    EXPECT_EQ(ParseFeuDacReply(FeuFrame("01",
                                        "0800"
                                        "0000FA3E")),
              (FeuDacRecord{2048, 0.48828125f}));
    // The payload is a good record, but command 03 answers for counts and so can't deliver one.
    EXPECT_EQ(ParseFeuDacReply(FeuFrame("03", "03E80000803F")), std::nullopt);
}

TEST(FeuConversions, VoltagesAndCodes) {
    // The code is the voltage divided by the coefficient: 1000 / 0.48828125 = 2048.
    EXPECT_EQ(FeuCodeForVoltage(1000, 0.48828125f), 2048);
    EXPECT_EQ(FeuCodeForVoltage(1000.9, 1.0f), 1000);  // truncated, not rounded
    EXPECT_EQ(FeuCodeForVoltage(1000, 0.0f), 0);       // no coefficient: no code
    // The quotient is far above 16 bits and is held at the largest code instead of wrapping round.
    EXPECT_EQ(FeuCodeForVoltage(1e9, 1.0f), 65535);
    EXPECT_DOUBLE_EQ(FeuVoltage({2048, 0.48828125f}), 1000.0);
    EXPECT_EQ(Printed("%.3f", ComparatorVoltage(0x07FF)), "1.024");
    EXPECT_EQ(Printed("%.3f", ComparatorVoltage(4095)), "2.048");
    // The code is the voltage times 4095 / 2.048, so reading 0x07FF as 1.024 and writing 1.024
    // back give the same 2047.
    EXPECT_EQ(ComparatorCode(1.024), 2047);  // 2047.5 truncated
    EXPECT_EQ(ComparatorCode(1.0), 1999);    // 1999.51
    // The 6 bytes of a record keep the float's bits.
    const FeuDacRecord r{0x1234, 0.48828125f};
    EXPECT_EQ(PackFeuDacRecord(r), (FeuDacBytes{0x12, 0x34, 0x00, 0x00, 0xFA, 0x3E}));
    EXPECT_EQ(UnpackFeuDacRecord(PackFeuDacRecord(r)), r);
}

// The simulated ПЕЛ-32М with its board, on the port at PortBaud.
class FeuBoardExchange : public ::testing::Test {
  protected:
    void SetUp() override {
        auto tool = devsim::MakeByteMemoryModel("pel32m-memory");
        port = std::make_unique<SimulatedPort>(std::move(tool), kLineFormat8N1);
        // Forgets whatever arrived while the port was being set up, so a test compares only its
        // own exchange.
        port->sim().ClearReceived();
    }
    void TearDown() override { port.reset(); }
    template <class F>
    auto Board(F&& f) {
        // WithModel hands out the base class; the cast relies on SetUp having made a byte-memory
        // model.
        return port->sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<devsim::ByteMemoryModel&>(m).board); });
    }
    Bytes Received() { return port->sim().Received(); }
    std::string ReceivedText() {
        const Bytes b = Received();
        return std::string(b.begin(), b.end());
    }

    testsupport::Restore<int> baud_{PortBaud, 115200};
    testsupport::Restore<int> adapter_{PortUsbAdapter, 0};
    // Only kept for putting back, since one test switches the dialect through it.
    testsupport::Restore<std::string> options_{CommandLineOptions};
    std::unique_ptr<SimulatedPort> port;
};

TEST_F(FeuBoardExchange, AsciiFramesReadAndWriteTheBoard) {
    Board([](devsim::FeuBoard& b) {
        b.on = true;
        // The board starts at 2048 × 0.48828125 = 1000 V, so a reading gives 1000 × 3 = 3000.
        b.counts = [](double volts, bool on, uint32_t) { return on ? uint32_t(volts) * 3 : 0; };
    });
    // Both results start out wrong on purpose: a successful read has to empty the text and clear
    // the flag itself.
    std::string status = "x";
    bool failed = true;
    EXPECT_EQ(GammaAsciiReadCounts(&status, failed), 3000u);
    EXPECT_FALSE(failed);
    EXPECT_EQ(status, "");

    uint16_t code = 0;
    float coefficient = 0;
    GammaAsciiReadDac(code, coefficient, &status, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(code, 2048);
    EXPECT_EQ(coefficient, 0.48828125f);

    port->sim().ClearReceived();
    const size_t repliesBefore = port->sim().RepliesSent();
    GammaAsciiWriteDac(1000, 1.0f, &status, failed);
    EXPECT_FALSE(failed);
    // Nothing comes back for a write, so the call can return before the board has handled the
    // frame. Without this wait the checks below could look too early.
    ASSERT_TRUE(
        port->sim().WaitAnswered(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    EXPECT_EQ(ReceivedText(), ":0203E80000803F1D");
    EXPECT_EQ(port->sim().RepliesSent(), repliesBefore);  // the write is not answered
    EXPECT_EQ(Board([](devsim::FeuBoard& b) {
                  return FeuDacRecord{b.code, b.coefficient};
              }),
              (FeuDacRecord{1000, 1.0f}));
}

TEST_F(FeuBoardExchange, AsciiFailuresAreNeverValues) {
    using devsim::Fault;
    using devsim::FaultKind;
    // The short reply keeps 10 of the 11 characters of a counts reply, one less than a whole one.
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"silent", Fault{.kind = FaultKind::NoReply, .times = -1}},
        {"short", Fault{.kind = FaultKind::ShortReply, .times = -1, .keepBytes = 10}},
        {"bad checksum", Fault{.kind = FaultKind::BadCrc, .times = -1}},
        {"garbled digit", Fault{.kind = FaultKind::FlipBit, .times = -1, .bitIndex = 8 * 5 + 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port->sim().ClearFaults();
        // Each fault is set for both the record and the counts command, as both are tried in every
        // case.
        for (const char* command : {"01", "03"}) {
            Fault f = c.fault;
            f.frame = command;
            port->sim().AddFault(f);
        }
        std::string status;
        bool failed = false;
        // 0 is also a possible count, so only the flag tells a failed reading from a dark one.
        EXPECT_EQ(GammaAsciiReadCounts(&status, failed), 0u);
        EXPECT_TRUE(failed);
        EXPECT_EQ(status, "Ошибка связи");

        // The values 7 and 0.5 are there to be left alone: a failed read must not touch the
        // caller's record. The null status shows that the text is optional.
        uint16_t code = 7;
        float coefficient = 0.5f;
        failed = false;
        GammaAsciiReadDac(code, coefficient, nullptr, failed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(code, 7);
        EXPECT_EQ(coefficient, 0.5f);
        // Late or partial characters are dropped so that the next case starts on an empty line.
        ComPurge();
    }
    // A fault keyed by a frame's digits leaves the single byte of the same value alone.
    port->sim().ClearFaults();
    port->sim().AddFault({.kind = FaultKind::NoReply, .times = -1, .frame = "01"});
    EXPECT_TRUE(FeuReadCountsBinary(kGammaPollCountTiming).has_value());

    // No port: nothing is sent.
    PortClose();
    // Cleared after closing, so that the empty list below speaks for the write alone.
    port->sim().ClearReceived();
    bool failed = false;
    std::string status;
    GammaAsciiWriteDac(1, 1.0f, &status, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(status, "Ошибка связи");
    EXPECT_TRUE(Received().empty());
}

TEST_F(FeuBoardExchange, BinaryRecordReadAndTwoStepWrite) {
    EXPECT_EQ(FeuReadDacBinary(kDacDialogReadTiming), (FeuDacRecord{2048, 0.48828125f}));
    EXPECT_EQ(Received(), Bytes{26});

    // A short reply is no record at all.
    port->sim().AddFault({.kind = devsim::FaultKind::ShortReply, .code = 26, .keepBytes = 5});
    EXPECT_EQ(FeuReadDacBinary(kDacDialogReadTiming), std::nullopt);

    port->sim().ClearReceived();
    const FeuDacRecord wanted{1000, 1.0f};
    EXPECT_EQ(FeuWriteDacBinary(wanted, kSweepStepWriteTiming), FeuWriteOutcome::Written);
    // The first 25 is sent by itself and must be echoed before the block goes: 25 again, the code
    // 03 E8 and the float 00 00 80 3F.
    EXPECT_EQ(Received(), (Bytes{25, 25, 0x03, 0xE8, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(Board([](devsim::FeuBoard& b) {
                  return FeuDacRecord{b.code, b.coefficient};
              }),
              wanted);

    // A wrong echo: the block is not sent.
    port->sim().ClearReceived();
    port->sim().AddFault({.kind = devsim::FaultKind::Replace, .code = 25, .bytes = {24}});
    // NoEcho tells the caller that the record was not sent at all, unlike NotConfirmed, after
    // which the block has gone out.
    EXPECT_EQ(FeuWriteDacBinary({5, 5.0f}, kSweepStepWriteTiming), FeuWriteOutcome::NoEcho);
    EXPECT_EQ(Received(), Bytes{25});
    // (The board, which did echo, waits for the block until another command comes.)
    ASSERT_TRUE(FeuReadDacBinary(kDacDialogReadTiming).has_value());

    // The board refuses the voltage (final byte 1), after a while.
    port->sim().ClearReceived();
    Board([](devsim::FeuBoard& b) {
        b.dacWriteResult = 1;
        // The final byte comes 200 ms late, so the write has to wait for the board's verdict and
        // not just for the line.
        b.dacWriteMs = 200;
    });
    EXPECT_EQ(FeuWriteDacBinary({5, 5.0f}, kSweepStepWriteTiming), FeuWriteOutcome::NotConfirmed);
    // One announcing byte, then the block of 25 and six bytes: the refusal came after the whole
    // record had been sent.
    EXPECT_EQ(Received().size(), 1u + 7u);
    // The code is still 1000 from the accepted write, not the refused 5.
    EXPECT_EQ(Board([](devsim::FeuBoard& b) { return b.code; }), 1000);

    // Silence after the block.
    Board([](devsim::FeuBoard& b) { b.dacWriteResult = 0; });
    // skip = 1 lets the first answer to 25, the echo, through and silences the second, the final
    // byte.
    port->sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 25, .skip = 1});
    EXPECT_EQ(FeuWriteDacBinary({5, 5.0f}, kSweepStepWriteTiming), FeuWriteOutcome::NotConfirmed);
}

TEST_F(FeuBoardExchange, ComparatorAtItsOwnRateThenBack) {
    // The line the comparator's reopening builds.
    const auto line = BuildLineSettings({}, ComparatorLineFormat(), 1);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->ospeed, 460800u);
    EXPECT_NE(line->cflag & 020000000000u, 0u);  // CRTSCTS

    // At the instrument's rate the board does not hear 28.
    uint8_t b = kFeuReadComparator;
    ASSERT_EQ(ComWrite(&b, 1, 1000), 1);
    uint8_t reply[2];
    EXPECT_EQ(ComRead(reply, 2, 300), 0);

    const struct {
        uint16_t code;
        const char* volts;
    } reads[] = {{0x07FF, "1.024"}, {4095, "2.048"}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.volts);
        Board([&](devsim::FeuBoard& f) { f.comparator = r.code; });
        // The call reopens the port at the comparator's rate and then at the instrument's again;
        // the checks after it make sure that later commands find the usual line.
        const auto code = FeuReadComparator();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(Printed("%.3f", ComparatorVoltage(*code)), r.volts);
        // The port is back at the instrument's rate.
        EXPECT_TRUE(PortHandle.IsOpen());
        EXPECT_EQ(devsim::SlaveLineRate(PortHandle.Fd()), 115200);
        EXPECT_EQ(PortDcbText, "baud=115200 parity=N data=8 stop=1");
    }

    EXPECT_EQ(FeuWriteComparator(1234), FeuWriteOutcome::Written);
    EXPECT_EQ(Board([](devsim::FeuBoard& f) { return f.comparator; }), 1234);
    // The final byte 3 is a refusal just as 1 is for the record: only 0 confirms a write.
    Board([](devsim::FeuBoard& f) { f.comparatorWriteResult = 3; });
    EXPECT_EQ(FeuWriteComparator(99), FeuWriteOutcome::NotConfirmed);
    // With no answer to 27 the new code is not sent, so the outcome is NoEcho.
    port->sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 27});
    EXPECT_EQ(FeuWriteComparator(99), FeuWriteOutcome::NoEcho);
    // Neither failed write of 99 has replaced 1234.
    EXPECT_EQ(Board([](devsim::FeuBoard& f) { return f.comparator; }), 1234);
    // The rate has to come back after a failed exchange too, or the commands that follow would go
    // unheard.
    EXPECT_EQ(devsim::SlaveLineRate(PortHandle.Fd()), 115200);
}

TEST_F(FeuBoardExchange, SwitchAndComparatorAreSingleBytesInBothDialects) {
    for (const char* options : {"", "/modbus"}) {
        SCOPED_TRACE(options);
        CommandLineOptions = options;
        port->sim().ClearReceived();
        EXPECT_TRUE(FeuSwitch(true));
        EXPECT_TRUE(FeuSwitch(false));
        ASSERT_TRUE(FeuReadComparator().has_value());
        ASSERT_EQ(FeuWriteComparator(7), FeuWriteOutcome::Written);
        // 32 switches on, 33 off and 28 reads the comparator. Its write is 27, the echo, then 27
        // again with the code high byte first, so 7 goes as 0, 7.
        EXPECT_EQ(Received(), (Bytes{32, 33, 28, 27, 27, 0, 7}));
        EXPECT_EQ(Board([](devsim::FeuBoard& f) { return f.switches; }),
                  (std::vector<bool>{true, false}));
        // The board keeps a list of the switchings, which is emptied so that the second dialect is
        // compared with its own two only.
        Board([](devsim::FeuBoard& f) { f.switches.clear(); });
    }
}

}  // namespace
