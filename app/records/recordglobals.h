#pragma once
// Process-wide state of record reading, saving and conversion: the record in
// hand (its dump and the blocks read with it), where the record dialog placed
// it, and how the dialog is to be used. Everything here is touched on the
// user-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/recordfile2.h"

class TSAVEDATSETUP;

// What the record dialog does after choosing a place (see recordmodes.h).
// Callers set it before the dialog is created; TSAVEDATSETUP's constructor
// takes the mode as an argument and stores it here, so the dialog's start-up
// always sees the mode of this use.
extern uint8_t DialogMode;
inline constexpr uint8_t kRecordModePlace = 0;       // choose a place only
inline constexpr uint8_t kRecordModeReadDevice = 1;  // read the instrument's memory
inline constexpr uint8_t kRecordModeLoadFile = 2;    // load a record or data file
inline constexpr uint8_t kRecordModeTextExport = 3;  // text export of the record
inline constexpr uint8_t kRecordModeExcerpt = 4;     // excerpt into a new record
inline constexpr uint8_t kRecordModeLasExport = 8;   // LAS 2.0 export of the record
inline constexpr uint8_t kRecordModeDatExport = 19;  // DAT export of a window's plans
inline constexpr uint8_t kRecordModeDepthLoad = 7;   // load a depth table

// Where the record comes from: 1 an instrument, 2 a file.
inline constexpr uint8_t kRecordFromDevice = 1;
inline constexpr uint8_t kRecordFromFile = 2;
extern uint8_t RecordSource;

// The raw memory dump of the record and its length. The length is kept apart
// from the vector because the converters work on a stretch of the dump (one
// recording of a split memory) as well as on the whole of it.
extern std::vector<uint8_t> RecordDump;
extern uint32_t RecordDumpLength;
// The viewer caption ("Прибор %s №%d" and its variants).
extern std::string RecordTitle;
extern uint32_t RecordSerialNumber;
// The calibration table kept in the older instruments (command 17).
extern std::array<uint8_t, 256> DeviceCalibrationBlock;
extern std::array<uint8_t, 8> RecordPeriodBlock;
// Eight counts of 24 bits and the gamma flags byte.
extern std::array<uint8_t, 25> RecordCountBlock;
extern uint8_t RecordCountExtraByte;
extern std::array<uint8_t, 14> DefectoscopeSetupBlock;
// The head of a "Version2.0" file of the record in hand: its model and
// blocks from the globals above, written now, with no information text.
Version2Head RecordHeadInHand();
// Start of a dated record, in minutes of C time.
extern long double RecordStartMinutes;
extern std::array<uint8_t, 56> RecordScheduleBlock;
// The excerpt values of the ДОНК-5.2 records.
extern uint32_t ExcerptIntervalBytes;
extern uint32_t ExcerptInterval;
extern uint32_t ExcerptIntervalLength;
extern uint32_t ExcerptSecond;
extern long double ExcerptStartMinutes;
// Accumulated by the flowmeter conversion.
extern uint32_t FlowmeterTimeTotal;

// The place the record dialog took (UTF-8, at most kRecordNameMaxChars
// characters each) and the instrument number as text ("№%d").
extern std::string RecordArea;
extern std::string RecordBorehole;
extern std::string RecordName;
extern std::string RecordNumberText;

// "%d%s%d %d_%d_%d" of the local time the last record dialog was created.
extern std::string DateStamp;

// The export range of the DAT and text exports: the first element number to
// export, and the element number at which the export stops (not written).
extern uint32_t ExportRangeEnd;
extern uint32_t ExportRangeBegin;

// The record dialog that is current, and the outer one kept while a nested
// dialog of one recording of a split memory is shown.
extern TSAVEDATSETUP* SAVEDATSETUP;
extern TSAVEDATSETUP* OuterRecordDialog;
