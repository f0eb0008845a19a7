#pragma once
// Turns a memory dump of the Modbus pressure-temperature tools (ЛОФ3-С,
// ЛОФ3-Т, КЕБ6, КЕБ7) into curves: the walk (records/modbusdump.h) gives the
// runs, and the converters open one survey window per run and fill its
// curves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/calibrationimage.h"
#include "records/modbusdump.h"
#include "survey/dumpwindows.h"

class TZULTMAIN;

// The dump of a tool is only read; one modeless survey window is opened per
// run, captioned "%s (%u)" of the caption base and the run's number. The
// device number argument is not used: the numbers come from the headers.
// The walk runs behind the progress window; the windows are built after it.
void ConvertLof3SDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t deviceNumber);
void ConvertLof3TDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t deviceNumber);
void ConvertKeb6Dump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                     const std::string& caption, uint16_t deviceNumber);
void ConvertKeb7Dump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                     const std::string& caption, uint16_t deviceNumber);

// The dump and the 1024-byte image (null or short: the missing bytes are
// absent tables) are only read. One modeless survey window is opened per run,
// captioned "%s (%u)" of the caption base and the run's number, each with its
// calibration tables under its calibration prefix. The device number argument
// is not used: the number comes from the dump.
void ConvertVeronDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                      const std::string& caption, uint16_t deviceNumber, const uint8_t* image,
                      size_t imageLength = kCalibrationImageSize);
// Opens one modeless survey window captioned caption and fills it. When the
// meter has no calibration file, or it cannot be read, the user is told so
// and the readings are the plain ratios. The dump is only read.
void ConvertDielectricDump(TZULTMAIN* main, const uint8_t* dump, uint32_t length,
                           const std::string& caption, uint16_t deviceNumber);

// Makes the read-out call, for every type the instrument table gives a
// converter, that converter (these four, ВЕРОН's and the dielectric meter's).
void RegisterDumpConverters();
