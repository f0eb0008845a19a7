#pragma once
// The record dialog as other subsystems call it, without its form header.

#include <string>

class QWidget;

struct RecordPlace {
    bool chosen = false;  // false after "Закрыть"
    std::string path;     // the place as the dialog returned it (no ".dev" added)
};

// Mode 0: the user chooses where a record goes; proposedName fills the
// record-name field.
RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName);
// The same with an area and a borehole proposed as well.
RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName,
                              const std::string& area, const std::string& borehole);

// Mode 1 with RecordSource 1: the dialog reads the current instrument's
// memory over the single-byte protocol.
void ReadRecordFromDevice(QWidget* parent);

// Mode 19 (captioned "Сохранение данных в файл"): the DAT export of the
// calling window's plans from element firstElement up to stopElement (not
// written). The result is not examined: a closed dialog writes nothing.
void ExportDatThroughDialog(QWidget* parent, const std::string& recordName,
                            const std::string& plotPlan, const std::string& decayPlan,
                            uint32_t firstElement, uint32_t stopElement);

// Mode 2 with RecordSource 2 (captioned "Чтение данных из файла"): the user
// picks a stored record; the dialog shows what it converts itself. Returns
// the path result, empty after "Закрыть".
std::string LoadRecordThroughDialog(QWidget* parent);

// Mode 7 (captioned "Загрузка глубины"): the user chooses a depth record or
// depth text, from which the dialog makes the depth curve "Глубина&" +
// ownerPrefix against the caller's time axis; an old curve of that name is
// replaced only once the new one is made. The dialog is the current record
// dialog while it is shown. True when a depth curve was loaded.
bool LoadDepthTable(QWidget* parent, const std::string& ownerPrefix);
