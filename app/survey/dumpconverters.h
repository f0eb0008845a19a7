#pragma once
// Turns the memory dump of a read-out into survey windows: the walks below
// (records/modbusdump.h, records/verondump.h, records/dielectricdump.h) give
// the runs, and the converters open one survey window per run and fill its
// curves. The read-out calls them by device type once they are registered.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "records/modbusdump.h"
#include "survey/dumpwindows.h"

class QWidget;

// caption is the record's path (with or without ".dev"). Each window is
// titled as the viewers of the other records are: "Прибор %s №%d" of its
// model and the instrument's number, " от " and the time the record file was
// written when it is there ("Прибор КЕБ6 №41 от 17.12.2026 11:14"), and
// for the walked tools " (%u)" of the run's number.
//
// The dump of a tool is only read; one modeless survey window is opened per
// run. The device number argument is not used: the numbers come from the
// headers.
// The walk runs behind the progress window of parent (none: a window of its
// own); the windows are built after it.
void ConvertLof3SDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t deviceNumber);
void ConvertLof3TDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t deviceNumber);
void ConvertKeb6Dump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                     uint16_t deviceNumber);
void ConvertKeb7Dump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                     uint16_t deviceNumber);

// The dump and the 1024-byte image (empty or short: the missing bytes are
// absent tables; bytes past 1024 are not looked at) are only read. One modeless survey window is
// opened per run, each with its calibration tables under its calibration prefix. The device number argument
// is not used: the number comes from the dump.
void ConvertVeronDump(QWidget* parent, std::span<const uint8_t> dump, const std::string& caption,
                      uint16_t deviceNumber, std::span<const uint8_t> image);
// Opens one modeless survey window, titled by the meter and the record, and
// fills it. When the
// meter has no calibration file, or it cannot be read, the user is told so
// (parent's message) and the readings are the plain ratios. The dump is only
// read.
void ConvertDielectricDump(QWidget* parent, std::span<const uint8_t> dump,
                           const std::string& caption, uint16_t deviceNumber);

// Makes the read-out call, for every type the instrument table gives a
// converter, that converter (these four, ВЕРОН's and the dielectric meter's).
// parent gives the window the conversions answer to when they run (the main
// window while it exists); without it they have none.
void RegisterDumpConverters(std::function<QWidget*()> parent = {});
