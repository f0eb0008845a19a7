#pragma once
// "Чтение из прибора": the whole read-out of the current instrument's memory,
// as the main window runs it: its buttons, the progress windows, the record
// dialog's choice of the place and the messages. The exchanges, the record
// file and the texts are the read-out's own (records/memoryreadout.h).

class TZULTMAIN;

// The five Modbus-generation instruments and the dielectric meter are read
// here into a "Version3.0" record file; any other type goes to the record
// dialog's read-device mode; an empty type does nothing. The main window's
// buttons are off while it runs, so no second read-out can start inside it.
void ReadDeviceMemory(TZULTMAIN& window);
