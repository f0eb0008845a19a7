#pragma once
// The DAT export of a defectoscope view or of a ВЕРОН survey: one frame of
// little-endian floats per element of the view's index curve ("Глубина&…"
// when the view is indexed by depth, else "Время&…"), laid out by the model:
//   ФЕЛ-НМ-АД: the 10 bytes "FEL-NM-AD\0", then 400-byte frames [x, IB,
//     БД 51, H, IS, МД 42, P, T, TP], 1.0 for a curve the view lacks;
//   ФЕЛ-А: 614-byte frames [u16 0, T, TP, БД 100, МД 50, x], 0 for a missing
//     T or TP; ФЕЛ-НМ-АС the same with H in place of БД's first channel;
//   ФЕЛ-ОРП, ФЕЛ-ОРП1: 232-byte frames [P, T, TP, БД 27, МД 27, x] with БД
//     27 := БД 26 and БД 1 ↔ МД 24, БД 2 ↔ МД 26 exchanged (in a copy; the
//     view keeps its values);
//   ВЕРОН: 232-byte frames of the survey's curves found by the parts of
//     their names, zeros for what is missing.
// x is the index of the element; every value is the curve's value at x. The
// file carries no model name: the loader tells the kinds apart by their
// shape only.
//
// The curves are found on the view's thread (PlanDatExport); the file is
// written beside its place and renamed over it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class DATA;
class DATAFLOAT;

struct DatExportInput {
    std::string model;        // the viewed record's model
    std::string ownerPrefix;  // the name part the view's curves share
    std::string curveFilter;  // ВЕРОН: a second name part whose curves are taken too
    uint32_t first = 0;       // the first element written
    uint32_t stop = 0;        // the element writing stops at
    // The curve whose elements are written; null: the view's time or depth
    // curve (PickExportIndex of ownerPrefix).
    DATAFLOAT* index = nullptr;
};

enum class DatLayout : uint8_t { None, FelNmAd, FelA, FelNmAs, Orp, Veron };

struct DatExportPlan {
    std::string error;  // for the user; empty when the export can run
    DatLayout layout = DatLayout::None;
    DATAFLOAT* index = nullptr;
    uint32_t first = 0;
    uint32_t stop = 0;
    // The defectoscope roles.
    DATA* tp = nullptr;
    DATA* p = nullptr;
    DATA* t = nullptr;
    DATA* h = nullptr;
    DATA* big = nullptr;
    DATA* small = nullptr;
    DATA* ib = nullptr;
    DATA* is = nullptr;
    // ВЕРОН: the curve of each of the 13 roles in frame order, or null.
    std::vector<DATA*> veron;
};

// On the view's thread: the index curve and the roles' curves. A range that
// holds no element is refused: no empty file is written.
DatExportPlan PlanDatExport(const DatExportInput& input);

// ".dat" added unless the name holds it.
std::string DatExportFileName(const std::string& path);

size_t DatFrameBytes(DatLayout layout);

struct DatExportResult {
    std::string error;  // empty when written
    bool stopped = false;
    size_t frames = 0;
};
// Writes the file. progress gets 0..100 and returns false to stop; a stopped
// or failed export leaves an older file of that name as it was.
DatExportResult WriteDatExport(const DatExportPlan& plan, const std::filesystem::path& file,
                               const std::function<bool(int)>& progress = {});
