#pragma once
// Process-wide state of record reading, saving and conversion: the record in
// hand, and how the record dialog is to be used. Everything here is touched
// on the user-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/recordfile2.h"
#include "records/devicerecord.h"

// What the record dialog does after choosing a place (its modes). The
// dialog's constructor takes the mode as an argument and keeps it as its
// own; it also stores it here, as a nested part dialog stores its kind, so
// that this holds the mode of the dialog made last. Nothing in the program
// reads it back: the reads and loads beneath the dialog are handed what
// they need.
extern uint8_t DialogMode;
inline constexpr uint8_t kRecordModePlace = 0;       // choose a place only
inline constexpr uint8_t kRecordModeReadDevice = 1;  // read the instrument's memory
inline constexpr uint8_t kRecordModeLoadFile = 2;    // load a record or data file
inline constexpr uint8_t kRecordModeTextExport = 3;  // text export of the record
inline constexpr uint8_t kRecordModeExcerpt = 4;     // excerpt into a new record
inline constexpr uint8_t kRecordModeLasExport = 8;   // LAS 2.0 export of the record
inline constexpr uint8_t kRecordModeDatExport = 19;  // DAT export of a window's plans
inline constexpr uint8_t kRecordModeDepthLoad = 7;   // load a depth table

// Where the record comes from: 1 an instrument, 2 a file. Process-wide as
// part of the record in hand.
inline constexpr uint8_t kRecordFromDevice = 1;
inline constexpr uint8_t kRecordFromFile = 2;
extern uint8_t RecordSource;

// The record in hand: the one the memory reads, the file load and the
// record dialog work on. Only they set it; everything else is handed a
// record. Process-wide: the one record the program holds at a time.
extern DeviceRecord RecordInHand;
// The model, or the record size, of the record in hand and of the
// instrument (DeviceModelName, DeviceRecordSize), which the reads and loads
// set together.
void SetModelInHand(const std::string& model);
void SetRecordSizeInHand(uint32_t size);

// The instrument number as text ("№%d"), as the record dialog proposes it;
// process-wide as part of the record in hand.
extern std::string RecordNumberText;

// "%d%s%d %d_%d_%d" of the local time the last record dialog was created;
// process-wide as part of the record in hand, whose later exports name
// their files by it.
extern std::string DateStamp;
