#pragma once
// Turning the memory dump of the record in hand into calibrated curves shown
// in the viewer of the model's family.
//
// One conversion: the tables of the previous conversion go, the calibration
// tables of this record are built (devreadtables.h), the family's viewer is
// made through the viewer registry and told the instrument number, the
// records that precede the dump move the time axis and the start, the
// model's walk fills the viewer's curves, which are then fitted, and the
// viewer is shown. The progress shows in the record dialog when one is
// current, else in the progress window.

#include <cstdint>
#include <optional>
#include <string>

#include "records/viewerregistry.h"

// The family of viewer a model's records open in; nothing for ФЕЛ-НМ-АД,
// whose records are shown by their own converter.
std::optional<ViewerFamily> ViewerFamilyOf(const std::string& model);

// The byte of the dump's header that holds the instrument number; 0 when the
// dump is too short to hold it.
unsigned RecordInstrumentNumber(const std::string& model);

// Told when the family of the record's model has no viewer; the record is
// not converted and its file stays as written.
inline constexpr const char* kNoViewerText = "Нет окна просмотра \"%s\": запись не преобразована";

// skipRecords: the measurement records of the whole recording before this
// dump (an excerpt's start); startMinutes: the record's start in minutes of
// C time for the models whose records carry one, else 0. Returns the viewer
// made (it deletes itself when closed), or null for ФЕЛ-НМ-АД and when no
// viewer of the family is registered.
RecordViewerWindow* ConvertDeviceRecord(unsigned skipRecords, long double startMinutes);
