#pragma once
// The port for one Modbus exchange: held under the port lock, used as found
// when open (the survey's), else opened 8E1 for the exchange and closed again.

#include "link/comport.h"

class ModbusPortUse {
  public:
    ModbusPortUse() : lock_(LockPort()) {
        if (PortHandle.IsOpen()) {
            ready_ = true;
            return;
        }
        ready_ = PortOpenLazily(kLineFormat8E1, 0);
        if (ready_)
            openedHere_ = true;
        else
            PortClose();  // a failed opening leaves the port marked closed
    }
    ~ModbusPortUse() {
        if (openedHere_) PortClose();
    }
    ModbusPortUse(const ModbusPortUse&) = delete;
    ModbusPortUse& operator=(const ModbusPortUse&) = delete;
    bool Ready() const { return ready_; }

  private:
    PortLock lock_;
    bool ready_ = false;
    bool openedHere_ = false;
};
