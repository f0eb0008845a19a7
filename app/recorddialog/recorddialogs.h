#pragma once
// The record dialog as other subsystems call it, without its form header.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class DATAFLOAT;
class QWidget;
struct DeviceMemoryRead;

struct RecordPlace {
    bool chosen = false;  // false after "Закрыть"
    std::string path;     // the place as the dialog returned it (no ".dev" added)
    // The files at the place the user has already agreed to replace (the
    // record file asked about, the file picked with "Обзор"): not asked
    // about again.
    std::vector<std::string> agreed;
    bool Agreed(const std::string& file) const {
        return std::find(agreed.begin(), agreed.end(), file) != agreed.end();
    }
};

// Mode 0: the user chooses where a record goes; proposedName fills the
// record-name field.
RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName);
// The same with an area and a borehole proposed as well.
RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName,
                              const std::string& area, const std::string& borehole);

// Mode 1 with RecordSource 1: the dialog keeps the memory read of the
// current instrument (read before, so that the user chooses a place only for
// a memory that is there) at the place chosen. Returns the path result,
// empty after "Закрыть".
std::string ReadRecordFromDevice(QWidget* parent, DeviceMemoryRead& read);

// Mode 19 (captioned "Сохранение данных в файл"): the DAT export, in the
// layout of model, of the calling window's plans from element firstElement
// up to stopElement (not written) of indexCurve (null: the plot plan's time
// or depth curve). A closed dialog writes nothing, and the dialog tells what
// it wrote or why it did not. True when the file was written.
struct DatExportRequest {
    std::string model{};
    std::string recordName{};
    std::string plotPlan{};
    std::string decayPlan{};
    uint32_t firstElement = 0;
    uint32_t stopElement = 0;
    DATAFLOAT* indexCurve = nullptr;
};
bool ExportDatThroughDialog(QWidget* parent, const DatExportRequest& request);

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
