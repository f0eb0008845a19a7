#pragma once
// "Поиск прибора": finds the port an instrument is plugged into and
// identifies the instrument, first on the port remembered in orvik.ini, then
// on every serial device, with the single-byte identification ladder of the
// older instruments, the depth instruments' wake-up and the Modbus
// identification of the newer ones. No Modbus frame goes to a port where a
// single-byte instrument proved itself by an answer a stray byte cannot give
// (the depth instruments' wake-up answered, two answers to 0x01 of the same
// count, a whole identification text to 'V'), since it takes their bytes for
// commands (a memory clear, a depth setting, a table write); a stray byte to
// any probe proves nothing and the frames follow. Each probe's answer is
// what comes after its command (what an earlier answer left unread is
// dropped). A reply's length (seven bytes to the clock's 't',
// the counters' ladder) names a model only after the probes that tell it from the instruments
// giving the same length ('V'; for the ladder 0x18 and 't' too) are asked
// once more; a port left with an instrument on it that no answer named is
// told of, after 'V' asked once more has named nobody.
// After the frames a port where no tool answered is sent 'V' once more, on
// the assumption that any byte drops a two-step command the frames may have
// begun in an instrument that said nothing; its answer is read as the first
// 'V''s. A line that returns each command ahead of its answer (an adapter
// that echoes) has the echo taken off before an answer is counted, and the
// user is told of it. A depth recorder is named only by its name, asked
// after it woke (and, before 'U' and the frames, after a wake-up that seemed
// unanswered, since it may be awake all the same), and its wake-up answer is
// waited for long enough to come late. The depth linker is the instrument
// that answers only the second wake-up and tells no name.
//
// The probing (SearchDevice) needs no window and runs on a worker thread; it
// uses the port settings and the port, which nobody else touches meanwhile.
// Reading and writing orvik.ini (base/portsettings.h) and taking over the
// result happen on the caller's thread before and after it.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "link/comport.h"

// Waits of the probes, in milliseconds. Settable so that tests run the ladder
// in a fraction of its real time; the program keeps these values.
struct SearchTimings {
    int identWriteMs = 10;    // 'V'
    int identReadMs = 500;    // the reply to 'V'
    int writeMs = 500;        // every other command byte
    int streamReadMs = 2000;  // the replies to '5'
    int shortReadMs = 100;    // 0x18, 0x16; a byte after the wake-up answer
    int readMs = 500;         // 't', 0x01, 0x07, 0x06, 'U'
    int wakeGapMs = 1;        // between a wake-up letter and the reopening of the port
    // The first byte of the wake-up answer and of the depth recorder's name,
    // and each byte of the name after it.
    int wakeAnswerMs = 500;
    // Before each command byte and frame the line is let fall silent: what
    // arrives is dropped until no byte has come for quietMs, for at most
    // quietMaxMs (an instrument that never stops sending).
    int quietMs = 20;
    int quietMaxMs = 3000;
};
inline SearchTimings DeviceSearchTimings;

// The serial devices the search probes after the remembered port. Replaced
// in tests, so that only the simulator's terminals are probed.
inline std::function<std::vector<std::string>()> DeviceSearchPorts = [] {
    return ListSerialPorts();
};

// What identified the instrument: the model, the sizes when the instrument
// type fixes them, and the line it answered on.
struct DeviceIdentity {
    std::string model;
    std::optional<uint32_t> recordSize;
    std::optional<uint32_t> memorySize;
    bool modbus = false;
    int baud = 460800;
    std::string deviceNumber;  // Modbus only; empty when it could not be read
};

struct DeviceSearchOutcome {
    std::optional<DeviceIdentity> found;
    std::string port;                   // where it was found
    bool interrupted = false;           // stopped before the end
    std::vector<std::string> problems;  // ports lost in the middle of their probes
    // What the user is told of a port besides: a line that echoes, an
    // instrument that answered and was left unnamed.
    std::vector<std::string> notes;
};

// The probes on the open port, in order, ending at the first hit. Leaves the
// port open or closed; the caller closes it. notes receives what the user is
// to be told of the port (a line that echoes, an instrument left unnamed).
std::optional<DeviceIdentity> ProbeOpenPort(std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes = nullptr);

// The whole search: the remembered port (PortName) when present, then each
// of ports not yet probed, until an instrument answers or stop is requested.
// status receives "Поиск прибора на порте …" for each port probed, with the
// share of the ports gone through in percent. On a hit PortName
// is the port found; the port is closed at the end in every case.
DeviceSearchOutcome SearchDevice(const std::vector<std::string>& ports, std::stop_token stop,
                                 const std::function<void(const std::string&, int)>& status);

// Takes over a hit: DeviceModelName, the sizes, PortName, PortUsbAdapter and
// PortBaud. Returns the status text ("… найден").
std::string TakeOverIdentity(const DeviceIdentity& identity, const std::string& port);

// The ports of the list that can be opened now, for the port dialog.
std::vector<std::string> OpenablePorts(const std::vector<std::string>& ports);
