#pragma once
// The defectoscope records turned into the defectoscope viewer's curves: the
// frames' walk (defectoscoperecords.h) and ФЕЛ-НМ-АД's program over its
// stream (felnmadrecords.h) run where the conversion runs, the viewers are
// made and filled on the progress channel's window thread.

#include <cstdint>
#include <functional>
#include <string>

#include "base/instrumentcolumns.h"
#include "link/progresschannel.h"
#include "records/devicerecord.h"

class RecordViewerWindow;

// Fills the viewer the conversion made: "Время", the codes and calibrated
// temperature and pressure, "БД", "МД" and H; then the curves are fitted,
// the empty calibrated ones deleted, and the viewer becomes the active
// defectoscope viewer. report gets a frame's offset now and then.
void ConvertDefectoscopeRecord(const DeviceRecord& record, RecordViewerWindow& viewer,
                               DefectoscopeFrames frames, uint32_t skipRecords,
                               size_t pressureCount, long double startMinutes,
                               ProgressChannel& channel,
                               const std::function<void(size_t offset)>& report);

// ФЕЛ-НМ-АД: one defectoscope viewer per task and scenario that produced
// data, each filled, fitted and shown; the last becomes the active one.
// Returns what the user is told (a program pointing outside the point
// tables, a record ending inside a cycle, no viewer to show it in), empty
// when there is nothing to tell.
std::string ConvertFelNmAdRecord(const DeviceRecord& record, size_t pressureCount,
                                 long double startMinutes, ProgressChannel& channel);
