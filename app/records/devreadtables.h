#pragma once
// The calibration tables of one record conversion: float series named
// "<sensor>&KOLIBR_DEV_READ" under the library's root, read either from the
// instrument's ".klb" calibration file or from the 256-byte table read with
// the record, and the pressure tables among them listed in PressureTableList.

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/devicerecord.h"

// Deletes every float series whose name holds "&KOLIBR_DEV_READ". The
// live-test windows' "&KOLIBR" series stay. Returns how many went.
size_t DeleteDevReadTables();

// Whether the tables come from the calibration file: always for ФЕЛ-НМ-АД,
// when the in-device table is empty (byte 0 is 0x00 or 0xFF), and when the
// command line holds "/noklbdev".
bool CalibrationFromKlb(const std::string& model, uint8_t firstTableByte,
                        const std::string& options);

// Builds the tables of the record (its model and DeviceCalibrationBlock, and
// CommandLineOptions) for the instrument number,
// sorts the pressure tables and returns how many entries of
// PressureTableList they take. KlbRawTemperatureFlag is set when the pressure
// keys are raw codes. The calibration file is only read: a missing one gives
// no tables.
size_t BuildDevReadTables(const DeviceRecord& record, unsigned instrumentNumber);
