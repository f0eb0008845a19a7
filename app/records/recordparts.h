#pragma once
// One recording of a split memory (or record file) saved as a record of its
// own: the nested record dialog that asks where, and what the dialog then
// writes and converts by part kind.

#include <cstdint>
#include <optional>

// The part kinds (DialogMode values) of the record dialog: the table's column.
#include "base/instrumentcolumns.h"

class QWidget;

// Told when a part of kind 5 or 6 belongs to another model: nothing is saved.
inline constexpr const char* kPartOfOtherModelText =
    "Часть записи для прибора %s не сохраняется как запись прибора %s";

// The nested dialog of one part: the first RecordDumpLength bytes of
// RecordDump. Sets DialogMode to kind, keeps the current dialog (SAVEDATSETUP)
// in OuterRecordDialog, makes the nested dialog current while it is shown,
// puts back the first calibration byte its start-up clears (so a part file
// holds the table the instrument gave), and restores SAVEDATSETUP. "Закрыть"
// saves nothing; the caller goes on with the next part either way.
void ShowPartDialog(uint8_t kind, QWidget* parent);
