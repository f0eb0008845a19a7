#pragma once
// The port for one single-byte exchange of the defectoscope set-up windows:
// it must be closed on entry (an open port belongs to someone else), is
// opened 8N1 with the given handshake and closed again; a failed opening
// leaves it closed, so the next try opens it afresh. The lock is held for the
// whole exchange.

#include <cstddef>
#include <cstdint>

#include "link/comport.h"

class ProgressChannel;

class DefectoscopePort {
  public:
    explicit DefectoscopePort(uint8_t handshake);
    ~DefectoscopePort();
    DefectoscopePort(const DefectoscopePort&) = delete;
    DefectoscopePort& operator=(const DefectoscopePort&) = delete;
    bool Ready() const { return ready_; }

  private:
    PortLock lock_;
    bool ready_ = false;
};

// Writes the bytes within timeoutMs; false when not all went out.
bool DefectoscopeSend(const void* data, size_t count, int timeoutMs);
// Reads exactly count bytes within timeoutMs, hearing a break within a
// slice; the number that came.
size_t DefectoscopeReceive(uint8_t* buffer, size_t count, int timeoutMs,
                           const ProgressChannel* progress);
// A real pause (the port layer's ComPause does not wait).
void DefectoscopePause(int ms);

enum class DefectoscopeExchangeResult {
    Done,
    NoPort,  // the port is someone else's or could not be opened: nothing was sent
    Failed,  // silence, a short or refused answer, a read-back that differs, a break
};

// The status text of a result that is not Done.
const char* DefectoscopeFailureText(DefectoscopeExchangeResult result);
