#pragma once
// Text files of curves loaded straight into a viewer, without conversion:
// LAS files into a new converted-curves viewer (one curve per column, the
// first the index), and the depth recorder's ".bih" texts of seconds, depth
// and speed into a new depth-and-speed viewer. The reader takes every LAS
// file the LAS export writes, and others of its kind.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/windowthread.h"
#include "records/devicerecord.h"

enum class LasIndexKind { None, Time, Depth };

// The header of a LAS file as the loader takes it.
struct LasColumns {
    LasIndexKind kind = LasIndexKind::None;
    // From the "NULL" line of the "~W" section.
    std::optional<float> nullValue;
    // The curve names (UTF-8) in column order: the first renamed "Время" or
    // "Глубина" by its kind, the others their mnemonics without the unit
    // (LasCurveName: the description where it is the exact name).
    std::vector<std::string> names;
    // Where the rows begin; npos when there is no "~C" or "~A" section.
    size_t dataStart = std::string_view::npos;
};
LasColumns ReadLasColumns(std::string_view file);

// The points of every column: (index, value), the index in minutes for the
// time kind. A value equal to the null value adds no point; a row the file
// does not hold whole adds none. progress(position) is called now and then.
using LasPoints = std::vector<std::vector<std::pair<float, float>>>;
LasPoints ReadLasRows(std::string_view file, const LasColumns& columns,
                      const std::function<void(size_t)>& progress = {});

// One ".bih" line: seconds, depth, speed.
struct DepthTextPoint {
    float minutes = 0;
    float depth = 0;
    float speed = 0;
};
std::vector<DepthTextPoint> ReadDepthText(std::string_view file);

// The loaders of "Чтение из файла", on the whole file as the record's dump:
// the viewer made for the record (captioned with its title) is filled and
// shown. False when no viewer of its kind is registered. The LAS rows are
// read where the caller runs, reporting "%zu(%zu)" of the bytes read and
// their percentage; the viewer and its curves are made and filled on the
// channel's window thread.
bool LoadLasFile(const DeviceRecord& file, WindowChannel& progress);
bool LoadDepthTextFile(const DeviceRecord& file, WindowChannel& progress);
