#pragma once
// "Поиск прибора": finds the port an instrument is plugged into and
// identifies the instrument, first on the port remembered in orvik.ini, then
// on every serial device, with the single-byte identification ladder of the
// older instruments, the depth instruments' wake-up and the Modbus
// identification of the newer ones. The probes of one port are one decision
// table (devicesearchtable.h), which devicesearch.cpp runs: each verdict is
// a row, and names the evidence it rests on.
// An instrument is named only by evidence one fault of the line cannot forge:
// two answers to 'V' naming the same model, a reply's length given twice to
// the same probe (or a clock reading that is a valid time), the depth
// recorder's name, the depth linker's answer to two wake-ups; where an
// answer is neither silence nor the one awaited, the probe is asked again.
// Before each byte and frame it sends, the search lets the line fall silent,
// so that the rest of an earlier answer is not read as the next one. No
// Modbus frame goes to a port where a single-byte instrument proved itself,
// since it takes the frames' bytes for commands. A frame answered with a
// single byte (no Modbus tool does that; a single-byte instrument echoing the
// frame's closing 0x02, the first half of its memory clear, does, and so may
// the line) is followed by a 'V', which drops such a clear, and sent once
// more; a second single byte ends the frames. An instrument is named by its
// silences only where three answers to 'V' were silent. A port where an
// instrument answered and none was named, one that refused a frame with a
// byte, one whose every Modbus answer came spoilt, and one that answered
// every probe with what no instrument says (a line at another rate, told
// first) are told of.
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

class Line;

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
    // An answer is read until the line has been quiet this long after its
    // first byte (never past the probe's wait), not to the end of the wait.
    int answerQuietMs = 50;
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
    // The rows of the probes' table (devicesearchtable.h, by their place in
    // it) the search took, in order over every port it probed.
    std::vector<uint16_t> route;
};

// The probes on the open port, in order, ending at the first hit. Leaves the
// port open or closed; the caller closes it. notes receives what the user is
// to be told of the port (a line that echoes, an instrument left unnamed).
// The probes go over line: the serial port (SerialLine()) in the program,
// which is also what the forms without a line use.
std::optional<DeviceIdentity> ProbeOpenPort(std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes = nullptr);
std::optional<DeviceIdentity> ProbeOpenPort(Line& line, std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes = nullptr);

// The whole search: the remembered port (PortName) when present, then each
// of ports not yet probed, until an instrument answers or stop is requested.
// status receives "Поиск прибора на порте …" for each port probed, with the
// share of the ports gone through in percent. On a hit PortName
// is the port found; the port is closed at the end in every case.
// A line other than the serial port opens "PortName" as it is told, and
// has no device to check at each opening.
DeviceSearchOutcome SearchDevice(const std::vector<std::string>& ports, std::stop_token stop,
                                 const std::function<void(const std::string&, int)>& status);
DeviceSearchOutcome SearchDevice(Line& line, const std::vector<std::string>& ports,
                                 std::stop_token stop,
                                 const std::function<void(const std::string&, int)>& status);

// Takes over a hit: DeviceModelName, the sizes, PortName, PortUsbAdapter and
// PortBaud. Returns the status text ("… найден").
std::string TakeOverIdentity(const DeviceIdentity& identity, const std::string& port);

// The ports of the list that can be opened now, for the port dialog.
std::vector<std::string> OpenablePorts(const std::vector<std::string>& ports);
