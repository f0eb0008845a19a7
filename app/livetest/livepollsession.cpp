/*
 * Opens the poll thread's line and formats its numbered status.
 */
#include "livetest/livepollsession.h"

bool OpenPollThreadPort() {
    // Must nest: Run already holds it after a lost link.
    PortLock lock = LockPort();
    if (!PortOpen()) return false;
    PortDcbText = LineFormatText(kLineFormat8N1, PortBaud);
    ComSetup(PortDcbText, uint8_t(PortUsbAdapter));
    return true;
}

std::string PollStatusNumbered(uint32_t number) {
    // Ten digits make 55 bytes in UTF-8.
    char text[64];
    std::snprintf(text, sizeof text, "Опрос каналов прибора №%u", number);
    return text;
}
