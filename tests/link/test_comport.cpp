#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "common/support.h"
#include "link/comport.h"
#include "link/simulated_port.h"

namespace {

// Settings as a terminal comes up: cooked, echoing, with flow control and
// parity that a line format must clear or keep as it says.
LineSettings Cooked() {
    LineSettings s;
    s.iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP;
    s.oflag = OPOST | ONLCR;
    s.lflag = ECHO | ICANON | ISIG | IEXTEN;
    s.cflag = B38400 | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    s.ispeed = s.ospeed = 38400;
    s.cc[VMIN] = 1;
    return s;
}

TEST(LineSettings, FormatsAndHandshakeGiveTheTermiosBuilt) {
    struct Case {
        const char* text;
        uint8_t handshake;
        uint32_t rateField;
        uint32_t speed;
        uint32_t parity;  // PARENB | PARODD bits expected
        uint32_t size;
        bool twoStops;
    };
    const Case cases[] = {
        {"baud=460800 parity=E data=8 stop=1", 0, B460800, 460800, PARENB, CS8, false},
        {"baud=460800 parity=N data=8 stop=1", 1, B460800, 460800, 0, CS8, false},
        {"baud=10472 parity=N data=8 stop=1", 1, kLineCustomRate, 10472, 0, CS8, false},
        {"baud=1500000 parity=E data=8 stop=1", 0, B1500000, 1500000, PARENB, CS8, false},
        {"baud=9600 parity=O data=7 stop=2", 0, B9600, 9600, PARENB | PARODD, CS7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = BuildLineSettings(Cooked(), c.text, c.handshake);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->cflag & CBAUD, c.rateField);
        EXPECT_EQ(s->ispeed, c.speed);
        EXPECT_EQ(s->ospeed, c.speed);
        EXPECT_EQ(s->cflag & (PARENB | PARODD | CMSPAR), c.parity);
        EXPECT_EQ(s->cflag & CSIZE, c.size);
        EXPECT_EQ((s->cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((s->cflag & CRTSCTS) != 0, c.handshake != 0);
        EXPECT_EQ(s->cflag & (CREAD | CLOCAL), uint32_t(CREAD | CLOCAL));
        // Raw 8-bit transfer: nothing translated, echoed or held back.
        EXPECT_EQ(s->iflag & (ICRNL | IXON | IXOFF | INPCK | ISTRIP), 0u);
        EXPECT_EQ(s->oflag & OPOST, 0u);
        EXPECT_EQ(s->lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(s->cc[VMIN], 0);
        EXPECT_EQ(s->cc[VTIME], 0);
        EXPECT_TRUE(s->cflag & HUPCL) << "flags the format does not name stay";
    }
}

TEST(LineSettings, TextsThatCannotBeParsedChangeNothing) {
    for (const char* text :
         {"baud=abc parity=N data=8 stop=1", "baud=9600 parity=X data=8 stop=1",
          "baud=9600 parity=N data=9 stop=1", "baud=9600 parity=N data=8 stop=3", "speed=9600",
          "baud=9600 baud=4800", "baud=-5", "baud=9600 parity", "baud=0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(BuildLineSettings(Cooked(), text, 0));
    }
}

TEST(ComPort, RoutinesOnAClosedPortDoNothing) {
    PortClose();
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(ComSetup("baud=9600 parity=N data=8 stop=1", 0), -1);
    EXPECT_EQ(ComWrite(b, sizeof b, 100), 0);
    EXPECT_EQ(ComRead(b, sizeof b, 100), 0);
    ComPurge();
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
}

TEST(ComPort, FailedOpeningLeavesThePortClosedAndTheNextOpeningWorks) {
    devsim::Simulator sim(devsim::MakeModel("modbus"));
    ASSERT_TRUE(sim.Start()) << sim.Error();
    PortName = "/nonexistent/ttyUSB9";
    EXPECT_FALSE(PortOpenLazily(kLineFormat8E1, 0));
    EXPECT_EQ(PortHandle.State(), PortState::Failed);
    EXPECT_FALSE(PortHandle.IsOpen());
    EXPECT_EQ(PortHandle.Fd(), -1);
    EXPECT_NE(PortHandle.LastError().find("/nonexistent/ttyUSB9"), std::string::npos);

    // The failed state does not pass for an open port: the next lazy
    // opening tries again instead of talking to a dead handle.
    PortName = sim.SlavePath();
    PortBaud = 230400;
    EXPECT_TRUE(PortOpenLazily(kLineFormat8E1, 0));
    EXPECT_EQ(PortHandle.State(), PortState::Open);
    EXPECT_EQ(PortDcbText, "baud=230400 parity=E data=8 stop=1");
    // An open port is used as it is.
    PortBaud = 460800;
    EXPECT_TRUE(PortOpenLazily(kLineFormat8N1, 1));
    EXPECT_EQ(PortDcbText, "baud=230400 parity=E data=8 stop=1");
    PortClose();
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    // Closing released the device: it opens again.
    EXPECT_TRUE(PortOpen());
    PortClose();
    PortName.clear();  // the terminal goes with the simulator
}

TEST(ComPort, SetupOnAPseudoTerminalTakesWhatItCan) {
    // The terminal drops parity and keeps any rate; neither is an error.
    SimulatedPort port(devsim::MakeModel("modbus"));
    EXPECT_EQ(ComSetup("baud=460800 parity=E data=8 stop=1", 0), 0);
    EXPECT_EQ(ComSetup("baud=10472 parity=N data=8 stop=1", 1), 0);
    EXPECT_EQ(ComSetup("baud=10472 parity=Q", 1), -1);
}

TEST(ComPort, ListedPortsEndWithTheConfiguredOneOnce) {
    PortName = "/dev/pts/77";
    std::vector<std::string> ports = ListSerialPorts();
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.back(), "/dev/pts/77");
    for (size_t i = 0; i + 1 < ports.size(); ++i) EXPECT_TRUE(ports[i].starts_with("/dev/tty"));
    if (ports.size() > 1) {
        PortName = ports.front();
        EXPECT_EQ(ListSerialPorts().size(), ports.size() - 1);
    }
}

std::unique_ptr<devsim::Model> CommandModel() {
    auto m = std::make_unique<devsim::Model>("commands");
    m->AddFixedReply('A', {'x', 'y', 'z'});
    return m;
}

TEST(ComPort, ReadReturnsWhatArrivedWithinItsTimeOut) {
    SimulatedPort port(CommandModel(), kLineFormat8N1, 1);
    // The time-outs themselves are under test: nothing ends a read early.
    port.DetachFarEnd();
    uint8_t buf[8] = {};
    struct Case {
        const char* send;
        size_t want;
        int timeoutMs;
        int expectCount;
        bool waitsFullTimeOut;
    };
    const Case cases[] = {
        {"", 4, 150, 0, true},     // silence
        {"A", 5, 150, 3, true},    // a partial answer
        {"A", 3, 2000, 3, false},  // the whole answer ends the wait at once
        {"?", 1, 100, 0, true},    // a command the instrument does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("sent \"") + c.send + "\"");
        ComPurge();
        ASSERT_EQ(ComWrite(c.send, std::strlen(c.send), 100), int(std::strlen(c.send)));
        int got = -1;
        long long ms = ElapsedMs([&] { got = ComRead(buf, c.want, c.timeoutMs); });
        EXPECT_EQ(got, c.expectCount);
        if (c.waitsFullTimeOut) {
            EXPECT_GE(ms, c.timeoutMs);
            EXPECT_LT(ms, c.timeoutMs + 500);
        } else {
            EXPECT_LT(ms, c.timeoutMs / 2);
        }
    }
    EXPECT_EQ(std::string(buf, buf + 3), "xyz");
    EXPECT_EQ(port.sim().Received(), (std::vector<uint8_t>{'A', 'A', '?'}));
}

TEST(ComPort, PurgeDiscardsAnAnswerThatWaits) {
    SimulatedPort port(CommandModel(), kLineFormat8N1, 1);
    ASSERT_EQ(ComWrite("A", 1, 100), 1);
    // The whole answer waits at the port.
    int waiting = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ioctl(PortHandle.Fd(), FIONREAD, &waiting) == 0 && waiting == 3; }));
    ComPurge();
    uint8_t buf[3];
    EXPECT_EQ(ComRead(buf, 3, 100), 0);
}

TEST(ComPort, WritesToAStalledLineEndAtTheirTimeOut) {
    // Nobody reads the other end, so the terminal's queue fills and stays
    // full, as a line held by CTS would.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[256];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    PortName = name;
    ASSERT_TRUE(PortOpenLazily(kLineFormat8N1, 1));
    const std::vector<uint8_t> big(1 << 20, 0x55);
    // A fast nominal rate, so that the line time of the bytes adds little to
    // the bound of the write without a time-out.
    testsupport::Restore baud(PortBaud, 100000000);
    testsupport::Restore limit(ComWriteNoTimeoutLimitMs, 300);
    for (int timeoutMs : {200, 0}) {
        SCOPED_TRACE(timeoutMs);
        int written = -1;
        long long ms = ElapsedMs([&] { written = ComWrite(big.data(), big.size(), timeoutMs); });
        EXPECT_GE(written, 0);
        EXPECT_LT(written, int(big.size()));
        EXPECT_GE(ms, timeoutMs ? timeoutMs : 300);
        EXPECT_LT(ms, 300 + 1000);
    }
    PortClose();
    PortName.clear();
    close(slave);
    close(master);
}

// A byte written just before the port is closed reaches the other end, as on
// a serial port whose close waits for its transmit queue: the next opening's
// set-up purges what came in, never what went out. On a pseudo-terminal the
// byte may still sit in the kernel's buffer for the other end when the port
// is opened again (more so on a busy machine), where an output flush drops it.
TEST(ComPort, ByteWrittenBeforeACloseReachesTheOtherEnd) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[256];
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    PortName = name;
    constexpr int kTimes = 300;
    for (int i = 0; i < kTimes; ++i) {
        ASSERT_TRUE(PortOpen());
        ASSERT_EQ(ComSetup("baud=460800 parity=N data=8 stop=1", 1), 0);
        const uint8_t letter = uint8_t('a' + i % 26);
        ASSERT_EQ(ComWrite(&letter, 1, 100), 1);
        PortClose();
    }
    ASSERT_TRUE(PortOpen());
    ASSERT_EQ(ComSetup("baud=460800 parity=N data=8 stop=1", 1), 0);
    PortClose();
    std::string arrived;
    char buf[512];
    pollfd pfd{master, POLLIN, 0};
    while (poll(&pfd, 1, 200) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        arrived.append(buf, size_t(n));
    }
    std::string sent;
    for (int i = 0; i < kTimes; ++i) sent += char('a' + i % 26);
    EXPECT_EQ(arrived, sent);
    PortName.clear();
    close(slave);
    close(master);
}

}  // namespace
