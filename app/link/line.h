#pragma once
// The line an exchange talks over, and the clock it keeps time by, as one
// object the exchange is given. The program gives the exchanges SerialLine():
// the one serial port (comport.h) and the steady clock. Tests give them an
// in-memory line whose clock is virtual, on which the simulated instruments
// and the line's faults run, so that a verdict never depends on how busy the
// machine is and a whole table of faults runs in moments.
//
// The routines keep the semantics of the port routines they stand for. An
// exchange holds the port lock (LockPort) across its steps whichever line it
// is given.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class Line {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~Line() = default;

    // The line's time. Waits are measured on it, never on another clock.
    virtual Clock::time_point Now() = 0;
    // Lets ms pass on the line's clock (what arrives meanwhile stays to be read).
    virtual void Sleep(int ms) = 0;

    // ComWrite: count bytes, waiting until they have left the port, for at
    // most timeoutMs (0: bounded by the port layer); the bytes that went out.
    virtual int Write(const void* data, size_t count, int timeoutMs) = 0;
    // ComRead: up to count bytes, returning when they have all arrived or
    // timeoutMs have passed; the number read.
    virtual int Read(void* buffer, size_t count, int timeoutMs) = 0;
    // ComPurge: drops what waits in both directions.
    virtual void Purge() = 0;

    // The port's life, for the exchanges that open and close it themselves
    // (the device search): PortOpen on PortName, PortClose (every byte
    // written has reached the line first), ComSetup, and whether it is open.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int Setup(const std::string& lineFormat, uint8_t handshake) = 0;
    virtual bool IsOpen() = 0;
};

// The program's serial port (PortName, PortHandle) and the steady clock.
Line& SerialLine();
