#pragma once
// One recording of a split memory (or record file) saved as a record of its
// own: what the nested record dialog writes and converts by part kind once
// the user has chosen where.

#include <cstdint>
#include <string>

// The part kinds (DialogMode values) of the record dialog: the table's column.
#include "base/instrumentcolumns.h"
#include "records/devicerecord.h"
#include "records/recordhost.h"

// Told when a part of kind 5 or 6 belongs to another model: nothing is saved.
inline constexpr const char* kPartOfOtherModelText =
    "Часть записи для прибора %s не сохраняется как запись прибора %s";

struct PartSaveOptions {
    uint8_t kind = 0;  // the part kind (DialogMode of the nested dialog)
    std::string path;  // the place chosen
};

struct PartSaveResult {
    // "filenew&" and the record file written (the place as chosen when a
    // part of another model is refused).
    std::string path;
    // The part as the save leaves it, to be the record in hand: the title,
    // start, blocks and record size it took for the conversion, what the
    // conversion changed, and its dump as converted (a ЛОФ-И or ЛОФ-И2 part
    // without its head).
    DeviceRecord record;
};

// Writes the part (the first RecordDumpLength bytes of the record's dump) as
// a "Version2.0" record at the place, titles and converts it and hands the
// viewer made its copy. A part of kind 5 or 6 of another model is refused
// with a message. Messages and the conversion go through host.
PartSaveResult SaveRecordPart(const DeviceRecord& part, const PartSaveOptions& options,
                              RecordHost& host);
