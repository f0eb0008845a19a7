#pragma once
// "Сохранить" and "Экспорт" of the defectoscope viewer. The save is the
// shared one (viewers/viewerexport) with this viewer's rules: excerpts of
// the viewer's own record (its dump, setup block and calibration copy, never
// those of the record read last), refused with the export offered once the
// time curve is no longer the one the conversion made; a view with a depth
// curve exports instead, and a view with neither a depth nor a time curve is
// told to export. "Экспорт" asks LAS, AGL, DAT or TXT ("Экспортировать . .
// . "): LAS and AGL are the shared exports (the multi-channel series listed
// too, AGL time curves sampled at their span over their element count, data
// files named by this viewer class's own clock); DAT and TXT go through the
// record dialog, one file per pair of neighbouring marks of the depth curve
// (else of the time curve) or, without marks, over the range every series
// with data shares (DAT) or the whole index curve (TXT).

#include <cstdint>
#include <string>
#include <vector>

#include "records/defectoscopeviewer.h"
#include "viewers/vieweroptions.h"

class CurveViewer;
class DATAFLOAT;

// The AGL name clock of the defectoscope viewers: seconds added to the clock
// when a data file is named, 60 more per file; 0 when the program starts.
// Shared by all the open defectoscope windows, so that their files never get
// the same name.
extern uint16_t DefectoscopeAglNameClockOffset;

ViewerSaveOptions DefectoscopeSaveOptions();

// "%s№%d(%s)" of model, number and date stamp, ':' made '_'.
std::string DefectoscopeRecordName(const std::string& model, int number, const std::string& stamp);
// The DAT record name: for the ФЕЛ-НМ-АД models the coils' current and gain
// after the number ("(%d%d%d%d)", or only the used coil's "(%d%d)" when the
// other's current is 2), else DefectoscopeRecordName.
std::string DefectoscopeDatRecordName(const std::string& model, int number, const CoilModes& coils,
                                      const std::string& stamp);

// Elements of the index curve a DAT or text file is written over: first
// written, stop not written.
struct ElementRange {
    uint32_t first = 0;
    uint32_t stop = 0;
};
// The DAT passes over x (the depth curve, else the time curve) of viewer:
// one per pair of neighbouring marks of x; without two marks one over the
// range the viewer's own series with data share (channel curves and "NULL"
// objects aside), from the element after the one at the latest start.
std::vector<ElementRange> DefectoscopeDatRanges(CurveViewer& viewer, DATAFLOAT& x);
// The text passes: per pair of neighbouring marks, else the whole curve.
std::vector<ElementRange> DefectoscopeTextRanges(DATAFLOAT& x);

void SaveDefectoscope(CurveViewer& viewer);
void ExportDefectoscope(CurveViewer& viewer);
