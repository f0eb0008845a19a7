#pragma once
// How a stored "Version2.0" record of each model is taken back: its record
// size, the dump byte its title names, how a further recording is found in
// its dump, the part kind of each recording, and what its whole conversion
// and its viewer's copy need. The models of the single-byte read and the
// older ones met only in files (ДОНК, ШУМОМЕР, КЕБ, ЛОФ).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "records/bytememorytable.h"

// What happens to the record once its blocks are taken.
enum class LoadedKind : uint8_t {
    Converted,      // ConvertDeviceRecord
    DepthRecorder,  // the depth-and-speed curves of the pulse counts
    ReaderImage,    // an infrared reader's memory, holding several tools
};

struct RecordLoadRow {
    std::string_view model;
    std::string_view latin;  // the Latin twin, alike in every way
    // DeviceRecordSize of its records; nothing leaves it as it was.
    std::optional<uint32_t> recordSize;
    // The dump byte of the title "Прибор %s №%d"; nothing keeps the path.
    std::optional<uint8_t> numberByte;
    // The further recordings; step 0 means the dump is never scanned. The
    // question looks from separator.start, the cutting from cutStart.
    SeparatorRule separator;
    // КЕБ: a pair of 0x11 eight apart counts only where the two records'
    // last bytes (o + 7 and o + 15) agree.
    bool pairEqualTail = false;
    uint8_t partKind = 0;
    LoadedKind kind = LoadedKind::Converted;
};

// The row of a model text (exact, or its Latin twin); null when the loader
// has none.
const RecordLoadRow* FindRecordLoadRow(std::string_view model);
std::span<const RecordLoadRow> RecordLoadRows();

// The first separator of the row at or after from (from, from + step, ...
// below length) in the first length bytes of dump.
std::optional<uint32_t> FindLoadSeparator(const RecordLoadRow& row, std::span<const uint8_t> dump,
                                          uint32_t length, uint32_t from);
