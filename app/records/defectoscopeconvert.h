#pragma once
// The defectoscope records turned into the defectoscope viewer's curves: the
// frames' walk (defectoscoperecords.h) and ФЕЛ-НМ-АД's program over its
// stream (felnmadrecords.h) run where the conversion runs, the viewers are
// made and filled on the progress channel's window thread.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/coil.h"
#include "base/instrumentcolumns.h"
#include "base/windowthread.h"
#include "grafon/data.h"
#include "grafon/planshet.h"
#include "records/devicerecord.h"

class DATAFLOAT;
class DATAFLOATDIM;
class DefectoscopeViewer;
class RecordViewerWindow;

// A walk's probe rows {minute, channels...} made ready in time order away
// from the window's thread, for a multi-channel series of that many
// channels and that channel step, with what the series keeps about them
// (DATAFLOATDIM::SummariseRows). indices, when given (one a row), replace
// the rows' own.
PreparedRecords PrepareVectors(std::span<const float> records, size_t channels, float step = 1.0f,
                               std::span<const float> indices = {});
// On the window's thread: the series takes the rows made ready whole,
// without a pass over them (true); a series of another channel count takes
// the walk's rows one by one, cut or filled with unset channels, and is
// sorted (false).
bool TakeVectors(DATAFLOATDIM& curve, PreparedRecords&& rows, std::span<const float> records,
                 size_t channels);

// The points of the viewer's drawn channel curves, made from the rows
// prepared for the coils before the coils take them, so that the first
// drawing reads them where they lie instead of reading every row of the
// coils on the window's thread.
class ChannelPointsAhead {
  public:
    // On the window's thread: which curve shows which channel of which coil.
    void Find(RecordViewerWindow& viewer);
    // Off it: the points, from the rows made for each coil (null: none).
    void Prepare(const PreparedRecords* big, const PreparedRecords* small);
    // On the window's thread, right after the coils took those rows whole
    // (a coil that did not keeps its curves drawing from its rows).
    void Give(bool bigTaken, bool smallTaken);

  private:
    struct Wanted {
        DATAFLOAT* curve;
        Coil coil;
        int channel;
        std::vector<POSITIONPHYS> points;
    };
    std::vector<Wanted> wanted_;
    DefectoscopeViewer* viewer_ = nullptr;
};

// Fills the viewer the conversion made: "Время", the codes and calibrated
// temperature and pressure, "БД", "МД" and H; then the curves are fitted,
// the empty calibrated ones deleted, and the viewer becomes the active
// defectoscope viewer. report gets a frame's offset now and then.
void ConvertDefectoscopeRecord(const DeviceRecord& record, RecordViewerWindow& viewer,
                               DefectoscopeFrames frames, uint32_t skipRecords,
                               size_t pressureCount, long double startMinutes,
                               WindowChannel& channel,
                               const std::function<void(size_t offset)>& report);

// ФЕЛ-НМ-АД: one defectoscope viewer per task and scenario that produced
// data, each filled, fitted and shown; the last becomes the active one.
// Returns what the user is told (a program pointing outside the point
// tables, a record ending inside a cycle, no viewer to show it in), empty
// when there is nothing to tell.
std::string ConvertFelNmAdRecord(const DeviceRecord& record, size_t pressureCount,
                                 long double startMinutes, WindowChannel& channel);
