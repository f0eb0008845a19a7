#pragma once
// The one serial port of the program: its settings, its state and the five
// routines every instrument conversation goes through.
//
// Users open the port lazily (PortOpenLazily or PortOpen + ComSetup), talk
// with ComWrite/ComRead, and close it with PortClose. Every routine takes the
// port lock itself; an exchange of several steps (a request and its answer,
// a dialogue of commands) holds a PortLock across the steps so that no other
// thread's bytes come between them on the wire.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Line formats written with PortBaud into PortDcbText when the port is opened.
inline constexpr const char* kLineFormat8N1 = "baud=%d parity=N data=8 stop=1";  // command protocol
inline constexpr const char* kLineFormat8E1 = "baud=%d parity=E data=8 stop=1";  // Modbus RTU

// Explicit state of the port handle: a descriptor of 0 is valid here, and a
// failed opening must never pass for an open port.
enum class PortState { Closed, Failed, Open };

class SerialPortHandle {
  public:
    PortState State() const { return state_.load(); }
    bool IsOpen() const { return state_.load() == PortState::Open; }
    // The descriptor while open, -1 otherwise.
    int Fd() const { return fd_.load(); }
    // Why the last opening failed (empty when it did not).
    std::string LastError() const;
    // The path of the last successful opening.
    std::string Path() const;

  private:
    friend bool PortOpen();
    friend void PortClose();
    std::atomic<PortState> state_{PortState::Closed};
    std::atomic<int> fd_{-1};
    std::string error_;
    std::string path_;
};

// Holds on to the device node the open port reached, so that a later opening
// of the same path can tell whether it still leads there. A path can lead to
// another device later with the same device number (a pseudo-terminal's
// number given to a new pair, an adapter plugged in again) or to another one
// (a link pointed elsewhere); a node that was removed stays unlinked here.
class PortDeviceMark {
  public:
    PortDeviceMark() = default;
    ~PortDeviceMark();
    PortDeviceMark(PortDeviceMark&& other) noexcept;
    PortDeviceMark& operator=(PortDeviceMark&& other) noexcept;

    // Marks the device of the open port; nothing is marked when no port is
    // open or its path already leads elsewhere.
    static PortDeviceMark OfOpenPort();
    // Whether the marked node has been removed (or nothing is marked).
    bool Gone() const;
    // Whether the open port is the marked device, still in place.
    bool IsOpenPort() const;

  private:
    int fd_ = -1;
};

// The port settings of the program's one serial port, process-wide since
// every exchange goes through that port.
// Device path of the port (a tty or a pseudo-terminal); empty at start.
extern std::string PortName;
// Rate written into the line format at opening time.
extern int PortBaud;
// The USB adapter choice: the handshake flag of most command-protocol users.
extern int PortUsbAdapter;
// The line format last applied.
extern std::string PortDcbText;
// The port itself: closed, failed or open.
extern SerialPortHandle PortHandle;

// The lock of the port. Recursive, so that an exchange holding it may call
// the routines below, which take it too.
std::recursive_mutex& PortMutex();
using PortLock = std::unique_lock<std::recursive_mutex>;
inline PortLock LockPort() {
    return PortLock(PortMutex());
}

// Opens PortName for exclusive reading and writing. A port that is already
// open is closed first. On failure the port stays closed (state Failed, with
// the reason in LastError) and the function returns false.
bool PortOpen();
// Closes the port when open; the state becomes Closed in every case.
void PortClose();
// The lazy-open pattern: when the port is not open, opens it, writes the
// line format with PortBaud into PortDcbText and applies it with the
// handshake flag. An open port is used as it is. Returns whether the port is open.
bool PortOpenLazily(const char* lineFormat, uint8_t handshake);
// A line format filled with a rate, e.g. LineFormatText(kLineFormat8E1, 460800).
std::string LineFormatText(const char* lineFormat, int baud);

// Line settings of the port, in the layout of the kernel's termios2 (flags
// and the two rates). Kept apart from <termios.h> so they can be built and
// compared in tests without a device.
struct LineSettings {
    uint32_t iflag = 0;
    uint32_t oflag = 0;
    uint32_t cflag = 0;
    uint32_t lflag = 0;
    uint8_t line = 0;
    std::array<uint8_t, 19> cc{};
    uint32_t ispeed = 0;
    uint32_t ospeed = 0;
};
// The rate field of cflag that tells the kernel to take ispeed/ospeed as they
// are (rates such as 10472 that have no B constant).
inline constexpr uint32_t kLineCustomRate = 0x1000;

// Applies a line format ("baud=N parity=N|E|O data=5..8 stop=1|2", the keys in
// any order, each at most once) and the handshake flag to the settings: raw
// 8-bit transfer, no software flow control, RTS/CTS flow control when the
// flag is not 0. Nothing when the text cannot be parsed.
std::optional<LineSettings> BuildLineSettings(const LineSettings& current, std::string_view text,
                                              uint8_t handshake);

// Applies a line format and handshake to the open port, drives RTS low when
// the handshake is off, and purges both directions. Returns 0 when applied,
// -1 when the port is not open, the text cannot be parsed or the device
// refused the settings. A pseudo-terminal drops parity; that is accepted.
int ComSetup(const std::string& text, uint8_t handshake);
// Writes count bytes, waiting until they have left the port, for at most
// timeoutMs in all (0: no time-out of the caller's own, but still bounded by
// ComWriteNoTimeoutLimitMs plus the bytes' time on the line, so that a line
// held by CTS never hangs the program). Returns the bytes that went out.
int ComWrite(const void* data, size_t count, int timeoutMs);
// Reads up to count bytes; returns when they have all arrived or timeoutMs
// have passed since the call. Returns the number of bytes read.
int ComRead(void* buffer, size_t count, int timeoutMs);
// Discards what is waiting in both directions.
void ComPurge();
// Does nothing: callers that need a real wait sleep themselves.
void ComPause(int ms);

// The bound of a write without a time-out of its own. Settable for tests.
inline int ComWriteNoTimeoutLimitMs = 5000;

// The far end of a pseudo-terminal, for tests. A serial port tells by its
// transmit queue when the bytes written have left, and an instrument that has
// said all it will leaves the line silent; a pseudo-terminal served by a
// simulated instrument shows neither. A test attaches its simulator here, so
// that a write returns once the instrument has the bytes, and a read that is
// still short ends as soon as the instrument has answered everything and all
// of it has been read, instead of waiting out its time-out. The program never
// attaches one; the bytes on the line are the same either way.
class PortFarEnd {
  public:
    virtual ~PortFarEnd() = default;
    // count bytes are about to be written to the open port (descriptor fd).
    virtual void Writing(int /*fd*/, size_t /*count*/) {}
    // count bytes were written to the open port (descriptor fd); returns once
    // the far end has them, or at deadline.
    virtual void Written(int fd, size_t count, std::chrono::steady_clock::time_point deadline) = 0;
    // The port is about to be purged in both directions.
    virtual void Purging(int fd) = 0;
    // count bytes were read from the port.
    virtual void Read(int fd, size_t count) = 0;
    // Whether nothing more will arrive at the port until something is written.
    virtual bool Quiet(int fd) = 0;
    // False for a far end that only watches: reads then wait as they would
    // without it, and Quiet is never asked.
    virtual bool TellsQuiet() const { return true; }
};
// Attaches a far end (nullptr detaches it); the caller keeps it alive while attached.
void SetPortFarEnd(PortFarEnd* farEnd);

// Serial devices that exist on this machine (ttyS, ttyUSB, ttyACM), sorted,
// followed by PortName when it is set and not among them.
std::vector<std::string> ListSerialPorts();
