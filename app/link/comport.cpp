// The port layer on the kernel's termios2 interface: it takes any rate
// (10472 has no B constant) and, unlike glibc's tcsetattr, does not fail on a
// pseudo-terminal that silently drops parity.
#include "link/comport.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "link/systemerrors.h"

std::string PortName;
int PortBaud = 460800;
int PortUsbAdapter = 1;
std::string PortDcbText = "baud=460800 parity=N data=8 stop=1";
SerialPortHandle PortHandle;

namespace {

using Clock = std::chrono::steady_clock;

// The error text is written under the port lock; LastError may be read by
// another thread, so it is copied under the same lock.
std::recursive_mutex g_portMutex;

std::atomic<PortFarEnd*> g_farEnd{nullptr};
// With a far end attached, a read looks this often whether it has gone quiet.
constexpr int kFarEndSliceMs = 1;

struct RateCode {
    uint32_t rate;
    uint32_t code;
};
constexpr RateCode kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};
static_assert(BOTHER == kLineCustomRate);

LineSettings FromKernel(const termios2& t) {
    LineSettings s;
    s.iflag = t.c_iflag;
    s.oflag = t.c_oflag;
    s.cflag = t.c_cflag;
    s.lflag = t.c_lflag;
    s.line = t.c_line;
    static_assert(sizeof(t.c_cc) == std::tuple_size_v<decltype(s.cc)>);
    std::memcpy(s.cc.data(), t.c_cc, s.cc.size());
    s.ispeed = t.c_ispeed;
    s.ospeed = t.c_ospeed;
    return s;
}

termios2 ToKernel(const LineSettings& s) {
    termios2 t{};
    t.c_iflag = s.iflag;
    t.c_oflag = s.oflag;
    t.c_cflag = s.cflag;
    t.c_lflag = s.lflag;
    t.c_line = s.line;
    std::memcpy(t.c_cc, s.cc.data(), s.cc.size());
    t.c_ispeed = s.ispeed;
    t.c_ospeed = s.ospeed;
    return t;
}

bool ParseInt(std::string_view v, int& out) {
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size();
}

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Round up so that a wait never ends before its deadline.
    return left.count() < 0 ? 0 : int(left.count()) + 1;
}

bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// Bytes still in the driver's transmit queue, 0 when it cannot tell.
int OutputQueued(int fd) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

// Lets what was written leave before the descriptor goes: a serial port
// whose driver does not wait at its close (closing_wait none) would drop it.
// Bounded as a write without a time-out is, since a line held by CTS never
// drains.
void DrainBeforeClose(int fd) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ComWriteNoTimeoutLimitMs);
    while (OutputQueued(fd) > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A pseudo-terminal's slave end (the simulator's, a virtual port): a byte
// written is already with the other end, which takes it from the kernel's
// buffer when its reader gets to it. Flushing the output there drops bytes
// that have left the port (a wake-up letter written before the port was
// closed and opened again); on such a port a purge drops only what came in.
bool IsPseudoTerminal(int fd) {
    constexpr unsigned kUnix98PtySlaveMajor = 136;  // eight majors from here
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= kUnix98PtySlaveMajor && m < kUnix98PtySlaveMajor + 8;
}

void PurgeBoth(int fd) {
    ioctl(fd, TCFLSH, IsPseudoTerminal(fd) ? TCIFLUSH : TCIOFLUSH);
}

}  // namespace

std::string SerialPortHandle::LastError() const {
    std::lock_guard lock(g_portMutex);
    return error_;
}

std::string SerialPortHandle::Path() const {
    std::lock_guard lock(g_portMutex);
    return path_;
}

PortDeviceMark::~PortDeviceMark() {
    if (fd_ >= 0) close(fd_);
}

PortDeviceMark::PortDeviceMark(PortDeviceMark&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

PortDeviceMark& PortDeviceMark::operator=(PortDeviceMark&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PortDeviceMark PortDeviceMark::OfOpenPort() {
    auto lock = LockPort();
    PortDeviceMark mark;
    if (!PortHandle.IsOpen()) return mark;
    // A path only, not an opening of the device: nothing reaches the driver.
    const int fd = open(PortHandle.Path().c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return mark;
    struct stat marked {};
    struct stat port {};
    if (fstat(fd, &marked) == 0 && fstat(PortHandle.Fd(), &port) == 0 && SameNode(marked, port))
        mark.fd_ = fd;
    else
        close(fd);
    return mark;
}

bool PortDeviceMark::Gone() const {
    struct stat marked {};
    return fd_ < 0 || fstat(fd_, &marked) != 0 || marked.st_nlink == 0;
}

bool PortDeviceMark::IsOpenPort() const {
    auto lock = LockPort();
    struct stat port {};
    struct stat marked {};
    if (!PortHandle.IsOpen() || fstat(PortHandle.Fd(), &port) != 0) return false;
    // Still linked after the opening: the path led to it when it was opened.
    return fd_ >= 0 && fstat(fd_, &marked) == 0 && marked.st_nlink > 0 && SameNode(marked, port);
}

void SetPortFarEnd(PortFarEnd* farEnd) {
    auto lock = LockPort();
    g_farEnd = farEnd;
}

std::recursive_mutex& PortMutex() {
    return g_portMutex;
}

bool PortOpen() {
    auto lock = LockPort();
    PortClose();
    int fd = open(PortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        PortHandle.error_ = PortOpenErrorText(PortName, errno);
        PortHandle.state_ = PortState::Failed;
        return false;
    }
    // No sharing: a second opening of the device fails while we hold it.
    if (ioctl(fd, TIOCEXCL) != 0) {
        PortHandle.error_ = PortOpenErrorText(PortName, errno);
        close(fd);
        PortHandle.state_ = PortState::Failed;
        return false;
    }
    PortHandle.path_ = PortName;
    PortHandle.error_.clear();
    PortHandle.fd_ = fd;
    PortHandle.state_ = PortState::Open;
    return true;
}

void PortClose() {
    auto lock = LockPort();
    int fd = PortHandle.fd_.exchange(-1);
    if (fd >= 0) {
        // The exclusive mark belongs to the device, not to our descriptor:
        // drop it, or the next opening of a device someone else still holds
        // open (a pseudo-terminal's other users) would be refused.
        ioctl(fd, TIOCNXCL);
        DrainBeforeClose(fd);
        close(fd);
    }
    PortHandle.state_ = PortState::Closed;
}

std::string LineFormatText(const char* lineFormat, int baud) {
    char text[64];
    std::snprintf(text, sizeof text, lineFormat, baud);
    return text;
}

bool PortOpenLazily(const char* lineFormat, uint8_t handshake) {
    auto lock = LockPort();
    if (PortHandle.IsOpen()) return true;
    if (!PortOpen()) return false;
    PortDcbText = LineFormatText(lineFormat, PortBaud);
    ComSetup(PortDcbText, handshake);
    return true;
}

std::optional<LineSettings> BuildLineSettings(const LineSettings& current, std::string_view text,
                                              uint8_t handshake) {
    int baud = -1, data = -1, stop = -1;
    char parity = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(pos, end - pos);
        pos = end;
        size_t eq = item.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key == "baud" && baud < 0) {
            if (!ParseInt(value, baud) || baud <= 0) return std::nullopt;
        } else if (key == "parity" && parity == 0 && value.size() == 1) {
            parity = char(std::toupper(static_cast<unsigned char>(value[0])));
            if (parity != 'N' && parity != 'E' && parity != 'O') return std::nullopt;
        } else if (key == "data" && data < 0) {
            if (!ParseInt(value, data) || data < 5 || data > 8) return std::nullopt;
        } else if (key == "stop" && stop < 0) {
            if (!ParseInt(value, stop) || (stop != 1 && stop != 2)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }

    LineSettings s = current;
    // Raw transfer: no echo, no line editing, no translation of bytes, no
    // software flow control; reads are timed by poll(), not by VMIN/VTIME.
    s.iflag &= ~uint32_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                         IXANY | INPCK | IGNPAR);
    s.oflag &= ~uint32_t(OPOST);
    s.lflag &= ~uint32_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    s.cflag |= CREAD | CLOCAL;
    s.cc.fill(0);
    s.line = 0;

    if (baud > 0) {
        s.cflag &= ~uint32_t(CBAUD | (CBAUD << IBSHIFT));
        auto it = std::find_if(std::begin(kRates), std::end(kRates),
                               [&](const RateCode& r) { return r.rate == uint32_t(baud); });
        s.cflag |= it != std::end(kRates) ? it->code : BOTHER;
        s.ispeed = s.ospeed = uint32_t(baud);
    }
    if (parity != 0) {
        s.cflag &= ~uint32_t(PARENB | PARODD | CMSPAR);
        if (parity == 'E') s.cflag |= PARENB;
        if (parity == 'O') s.cflag |= PARENB | PARODD;
    }
    if (data > 0) {
        static constexpr uint32_t kSizes[] = {CS5, CS6, CS7, CS8};
        s.cflag = (s.cflag & ~uint32_t(CSIZE)) | kSizes[data - 5];
    }
    if (stop > 0) {
        s.cflag &= ~uint32_t(CSTOPB);
        if (stop == 2) s.cflag |= CSTOPB;
    }
    if (handshake)
        s.cflag |= CRTSCTS;
    else
        s.cflag &= ~uint32_t(CRTSCTS);
    return s;
}

int ComSetup(const std::string& text, uint8_t handshake) {
    auto lock = LockPort();
    int fd = PortHandle.Fd();
    if (!PortHandle.IsOpen()) return -1;
    termios2 current{};
    if (ioctl(fd, TCGETS2, &current) != 0) return -1;
    std::optional<LineSettings> wanted = BuildLineSettings(FromKernel(current), text, handshake);
    if (!wanted) return -1;
    termios2 next = ToKernel(*wanted);
    if (ioctl(fd, TCSETS2, &next) != 0) return -1;
    if (!handshake) {
        // Handshake off means RTS held low, as the instruments expect; a
        // pseudo-terminal has no modem lines, which is fine.
        int rts = TIOCM_RTS;
        ioctl(fd, TIOCMBIC, &rts);
    }
    if (PortFarEnd* farEnd = g_farEnd.load()) farEnd->Purging(PortHandle.Fd());
    PurgeBoth(fd);
    return 0;
}

int ComWrite(const void* data, size_t count, int timeoutMs) {
    auto lock = LockPort();
    if (!PortHandle.IsOpen()) return 0;
    int fd = PortHandle.Fd();
    int limitMs = timeoutMs;
    if (limitMs <= 0) {
        // Ten bits a byte is the shortest frame; PortBaud may be stale, so
        // the fixed limit dominates for short writes anyway.
        int baud = std::max(PortBaud, 300);
        limitMs = ComWriteNoTimeoutLimitMs + int(int64_t(count) * 10 * 1000 / baud);
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    if (PortFarEnd* farEnd = g_farEnd.load()) farEnd->Writing(fd, count);
    while (done < count) {
        ssize_t n = write(fd, p + done, count - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        int left = RemainingMs(deadline);
        if (Clock::now() >= deadline) break;
        pollfd pfd{fd, POLLOUT, 0};
        if (poll(&pfd, 1, left) < 0 && errno != EINTR) break;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    // Written means on the line: wait for the transmit queue to drain, but
    // never past the deadline (tcdrain could wait for CTS forever).
    int queued = OutputQueued(fd);
    while (queued > 0 && Clock::now() < deadline) {
        int baud = std::max(PortBaud, 300);
        auto wait = std::chrono::microseconds(int64_t(queued) * 11 * 1000000 / baud);
        wait = std::clamp(wait, std::chrono::microseconds(50), std::chrono::microseconds(2000));
        std::this_thread::sleep_for(std::min<Clock::duration>(wait, deadline - Clock::now()));
        queued = OutputQueued(fd);
    }
    if (queued > 0) {
        // What did not leave in time is dropped, so it cannot go out later
        // in the middle of someone else's exchange.
        ioctl(fd, TCFLSH, TCOFLUSH);
        done -= std::min(done, size_t(queued));
    }
    if (PortFarEnd* farEnd = g_farEnd.load(); farEnd && done > 0)
        farEnd->Written(fd, done, deadline);
    return int(done);
}

int ComRead(void* buffer, size_t count, int timeoutMs) {
    auto lock = LockPort();
    if (!PortHandle.IsOpen()) return 0;
    int fd = PortHandle.Fd();
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto* p = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    PortFarEnd* farEnd = g_farEnd.load();
    const bool watchQuiet = farEnd && farEnd->TellsQuiet();
    auto take = [&](ssize_t n) {
        if (n <= 0) return;
        got += size_t(n);
        if (farEnd) farEnd->Read(fd, size_t(n));
    };
    // With VMIN and VTIME 0 a read never blocks and returns 0 when nothing
    // waits, so poll() does the waiting and tells a hang-up from silence.
    while (got < count) {
        pollfd pfd{fd, POLLIN, 0};
        const int left = RemainingMs(deadline);
        int r = poll(&pfd, 1, watchQuiet ? std::min(left, kFarEndSliceMs) : left);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (r == 0) {
            if (Clock::now() >= deadline) break;  // time-out
            if (watchQuiet && farEnd->Quiet(fd)) break;
            continue;
        }
        ssize_t n = read(fd, p + got, count - got);
        if (n > 0) {
            take(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            // spurious wake-up
        } else {
            break;  // hung up or failed
        }
        if (Clock::now() >= deadline && got < count) {
            // One last look without waiting: bytes may have come meanwhile.
            take(read(fd, p + got, count - got));
            break;
        }
    }
    return int(got);
}

void ComPurge() {
    auto lock = LockPort();
    if (!PortHandle.IsOpen()) return;
    if (PortFarEnd* farEnd = g_farEnd.load()) farEnd->Purging(PortHandle.Fd());
    PurgeBoth(PortHandle.Fd());
}

void ComPause(int) {}

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> ports;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        std::string name = entry.path().filename().string();
        for (std::string_view prefix : {"ttyS", "ttyUSB", "ttyACM"})
            if (name.size() > prefix.size() && name.starts_with(prefix) &&
                std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
                ports.push_back(entry.path().string());
    }
    // ttyS2 before ttyS10: by the name's letters, then by its number.
    auto key = [](const std::string& path) {
        size_t digits = path.find_last_not_of("0123456789") + 1;
        return std::make_pair(path.substr(0, digits), std::stoul(path.substr(digits)));
    };
    std::sort(ports.begin(), ports.end(),
              [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    if (!PortName.empty() && std::find(ports.begin(), ports.end(), PortName) == ports.end())
        ports.push_back(PortName);
    return ports;
}
