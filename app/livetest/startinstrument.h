#pragma once
// "Запуск прибора" of the live-test windows, once the window's polling has
// ended: the memory clear when the user asks for it (TCLEARMEMORYYESNO, then
// 2 and 2 on the command line, the outcome on the main status line for two
// seconds), then the schedule dialog of the model.

// finalMs: the wait for the clear's final answer.
void ClearMemoryAndShowSchedule(int finalMs);

// The command protocol's line (8N1) with the handshake on, the port opened
// when closed; whether it is open.
bool OpenLiveTestCommandPort();
