#pragma once
// The text export of a view's curves (record dialog, mode 3), one row per
// line ending in CR LF, in one of four layouts chosen by the model:
// - ФЕЛ-ОРП, ФЕЛ-ОРП1: row number, index, P, T, TP, 27 БД and 27 МД values
//   (the 27th БД value printed is the 26th channel's);
// - ФЕЛ-А, ФЕЛ-НМ-АС: row number, index, T, TP, 100 БД and 50 МД values;
//   the defectoscope rows go by element number over [firstElement,
//   stopElement);
// - the pressure gauges: seconds from the range start and the pressure,
//   every STEP seconds of the range;
// - ЛОФ-И2: the same after the sample's local date and time.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/instrumentcolumns.h"  // TextLayout: a column of the instrument table

class DATAFLOAT;

TextLayout TextLayoutOf(const std::string& model);

struct TextExportInput {
    std::string model;
    // Defectoscopes: the view's prefix and the element range.
    std::string prefix;
    uint32_t firstElement = 0;
    uint32_t stopElement = 0;  // not written
    // Gauges: the range in seconds, the STEP text and the pressure curve.
    double rangeBegin = 0;
    double rangeEnd = 0;
    std::string stepText;
    DATAFLOAT* pressure = nullptr;
};

// Writes the rows to sink (false from it stops the export); progress gets
// 0..100. The error is for the user; a refused export writes nothing.
struct TextExportResult {
    std::string error;
    size_t rows = 0;
};
using TextSink = std::function<bool(std::string_view)>;
TextExportResult WriteTextRows(const TextExportInput& input, const TextSink& sink,
                               const std::function<void(int)>& progress = {});

// ".txt" added unless the name holds ".txt" or ".TXT".
std::string TextExportFileName(const std::string& path);

// The text file: written beside its place and renamed over it, so a refused
// or failed export leaves an older file as it was.
TextExportResult WriteTextExport(const TextExportInput& input, const std::filesystem::path& file,
                                 const std::function<void(int)>& progress = {});
