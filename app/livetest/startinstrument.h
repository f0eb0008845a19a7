#pragma once
// "Запуск прибора" of the live-test windows, once the window's polling has
// ended: the memory clear when the user asks for it (TCLEARMEMORYYESNO, then
// 2 and 2 on the command line, the outcome on the main status line for two
// seconds and, unless the memory was cleared, in a warning the engineer
// closes), then the schedule dialog of the model.

#include <string_view>

#include "link/deviceexchanges.h"

// The clear's waits with what the model's own exchanges tell: a final 0 is
// confirmed by the read that begins its memory read (the same command, the
// length in the same bytes), where it has one; and whether it answers 'V'
// with its name.
ClearTiming ClearTimingOf(std::string_view model, ClearTiming timing);

// finalMs: the wait for the clear's final answer.
void ClearMemoryAndShowSchedule(int finalMs);

// The command protocol's line (8N1) with the handshake on, the port opened
// when closed; whether it is open.
bool OpenLiveTestCommandPort();
