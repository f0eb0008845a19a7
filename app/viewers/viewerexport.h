#pragma once
// Taking a viewer's curves out of the program: "Сохранить" and "Экспорт".
//
// "Сохранить" runs the export choice when the view holds a depth curve; a
// view zoomed to a dragged window saves that window's pressure as text;
// otherwise it saves the record's raw bytes, one excerpt per stretch between
// consecutive marks of the time curve (the whole record without two marks).
// "Экспорт" asks LAS or AGL: LAS once per stretch of the view's index curve,
// AGL of the curves ticked in the list, each into a data file of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CurveViewer;
class DATAFLOAT;

// A stretch of the index between two consecutive marks, its end cut to the
// curve's last index; the curve's whole range when it has fewer than two
// marks.
struct ViewerStretch {
    float begin = 0;
    float end = 0;
    bool marked = false;
};
std::vector<ViewerStretch> ViewerStretches(DATAFLOAT& index);

// "%s%s(%s)" of the model, the number text and the date stamp; the depth
// recorders ПРИВЯЗЧИК, ЗЫВ and БИХ give "БИХ" for their model, BIH "BIH";
// ':' becomes '_'. A viewer's LAS export proposes it with the number its
// record's own name carries (a record "ГОЗ№42(…)" gives "ГОЗ№42(" and the
// date stamp of now), else with none.
std::string DefaultExportName(const std::string& model, const std::string& dateStamp,
                              const std::string& numberText = {});

// "№42" of a record name "ГОЗ№42(…)" of the model ГОЗ: the number sign and
// the digits right after the model's name; empty when the name carries none.
std::string RecordNameNumber(std::string_view recordName, std::string_view model);

// Whether the viewer's time curve is gone or its indices are no longer those
// its ConvertedTimeDigest was taken of (false when none was taken).
bool TimeCurveEdited(CurveViewer& viewer);

void SaveViewerCurves(CurveViewer& viewer);
// wholeRange: LAS in one pass over the index curve's whole range, marks
// playing no part (the converted-curves viewer).
void ExportViewerCurves(CurveViewer& viewer, bool wholeRange = false);
// Each export alone, as the choice runs it.
void ExportViewerLas(CurveViewer& viewer, bool wholeRange = false);
void ExportViewerAgl(CurveViewer& viewer);
