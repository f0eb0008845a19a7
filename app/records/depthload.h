#pragma once
// Depth tables: depth in metres against time in minutes, from a depth
// recorder's record or from a text file of another depth-measuring system,
// loaded as the depth curve "Глубина&" + owner prefix of the calling view.
//
// Sources, told apart by the file itself:
//   a "Version2.0" record of ПРИВЯЗЧИК, ЗЫВ, БИХ or BIH: the pulse scale
//     block and the dump, a sample every 2 seconds (an empty dump is told
//     as for any record with no measurement);
//   a text file whose own extension is ".dp" (any case): rows of hours,
//     minutes, seconds and four numbers, the last the depth; the first row at
//     0, later rows after it, a clock going back passing midnight;
//   ".dep" (any case): rows of depth, hours, minutes, seconds; time of day;
//   any other text: rows "%f %f %*f" of seconds and depth.
// A row whose numbers do not all read is skipped.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class DATAFLOAT;

enum class DepthTableKind : uint8_t { Recorder, Dp, Dep, Generic };

struct DepthTable {
    DepthTableKind kind = DepthTableKind::Generic;
    std::vector<float> records;  // (minutes, metres) pairs
    size_t skippedRows = 0;
    // Why the file gives no depth table; empty when it does.
    std::string fault;
    size_t Points() const { return records.size() / 2; }
};

DepthTable ParseDepthTable(const std::filesystem::path& path, std::string_view bytes);
DepthTable ParseDpText(std::string_view text);
DepthTable ParseDepText(std::string_view text);
DepthTable ParseGenericDepthText(std::string_view text);

// Reads the file (never creating it) and makes the depth curve of the owner
// from it, replacing an old one; the curve is drawn on the surface named
// ownerPrefix. On a fault nothing changes and the fault is returned;
// otherwise the curve, with a note in note when rows were skipped, and the
// kind of table it came from in kind, when given.
DATAFLOAT* LoadDepthCurve(const std::filesystem::path& path, const std::string& ownerPrefix,
                          std::string& fault, std::string& note, DepthTableKind* kind = nullptr);
