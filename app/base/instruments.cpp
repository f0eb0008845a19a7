#include "base/instruments.h"

#include "link/comport.h"

const char* LineFormatOf(InstrumentLink link) {
    return link == InstrumentLink::Modbus ? kLineFormat8E1 : kLineFormat8N1;
}
